#!/usr/bin/env bash
# The window mode under Xvfb: the window appears, the plug-in's keys reach its
# window procedure (F7 dims the picture, Esc ends the run), closing the window
# ends the run, and the settings keep the window's position.
# Usage: window_test.sh GLIMMERAX XPROBE
set -uo pipefail
glimmerax=$1
xprobe=$2
title="Quorvane - Glimmerax"

work=$(mktemp -d)
xvfb_pid=
player_pid=
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/player.log" ] && sed 's/^/  player: /' "$work/player.log" >&2
  exit 1
}

# An X server of our own, used once it accepts connections.
. "$(dirname "$0")/../../scripts/xvfb.sh"
xvfb_start 1024x768x24 "$work/xvfb.log" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$xvfb_display"
export SDL_AUDIODRIVER=dummy GLIMMERAX_NO_DIALOGS=1 XDG_CONFIG_HOME="$work/config"

# Ten seconds of silence: the picture keeps still, and the beat level stays low.
ffmpeg -hide_banner -loglevel error -f lavfi -i anullsrc=r=44100:cl=stereo -t 10 "$work/silence.wav" ||
  fail "could not make the silent fixture"

start_player() {
  "$glimmerax" play "$@" >"$work/player.log" 2>&1 &
  player_pid=$!
  size=$("$xprobe" wait "$title" 60) || fail "no window"
}

# Nothing here waits a set time for the player: each step waits for what it
# needs to see, within bounds made for a loaded machine.

# Runs the command until it succeeds, every fifth of a second for at most
# $1 seconds; non-zero when it never does.
eventually() {
  local bound=$1 started=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - started)) -lt "$bound" ] || return 1
    sleep 0.2
  done
}

# Prints the mean brightness of the window (or of X Y W H of it) once it
# holds still for a second (the fade-in is over), or after a minute.
settled_light() {
  local before now
  before=$("$xprobe" light "$title" "$@")
  for _ in $(seq 60); do
    sleep 1
    now=$("$xprobe" light "$title" "$@")
    awk -v a="$before" -v b="$now" 'BEGIN { exit !(b > 0 && (a - b) * (a - b) < (0.02 * b) * (0.02 * b)) }' && break
    before=$now
  done
  echo "$now"
}

# Waits up to a minute for the player to end; sets `status` to its exit status.
wait_player() {
  status=timeout
  for _ in $(seq 600); do
    if ! kill -0 "$player_pid" 2>/dev/null; then
      wait "$player_pid"
      status=$?
      player_pid=
      return
    fi
    sleep 0.1
  done
}

# --- keys: F7 dims the picture by the beat level, Esc ends the run ---------
start_player "$work/silence.wav"
[ "$size" = "640x480" ] || fail "window is $size, not 640x480"
before=$(settled_light)
awk -v b="$before" 'BEGIN { exit !(b > 0.1) }' || fail "nothing drawn (mean brightness $before)"
dims() { dimmed=$("$xprobe" light "$title") && awk -v b="$before" -v d="$dimmed" 'BEGIN { exit !(d < b * 0.5) }'; }
undims() { after=$("$xprobe" light "$title") && awk -v b="$before" -v a="$after" 'BEGIN { exit !(a > b * 0.8) }'; }
"$xprobe" key "$title" F7
eventually 60 dims || fail "F7 did not dim: $before -> $dimmed"
"$xprobe" key "$title" F7
eventually 60 undims || fail "F7 again did not undim: $before -> $after"
read -r x y < <("$xprobe" pos "$title")
"$xprobe" key "$title" Escape
wait_player
[ "$status" = 0 ] || fail "Esc: exit status $status, not 0"
ini="$work/config/glimmerax/plugin.ini"
grep -q "^Screen_x=$x" "$ini" && grep -q "^Screen_y=$y" "$ini" || fail "plugin.ini does not hold $x $y: $(cat "$ini")"
echo "ok: window 640x480, F7 dims ($before -> $dimmed -> $after), Esc ends with 0, settings at $x $y"

# --- a display that is not there -------------------------------------------
"$glimmerax" play --demo --display 3 >"$work/player.log" 2>&1
status=$?
[ "$status" = 2 ] || fail "--display 3: exit status $status, not 2"
grep -q "display 3: not found" "$work/player.log" || fail "--display 3: $(cat "$work/player.log")"
echo "ok: a missing display ends with 2"

# --- resizing keeps the picture's aspect ------------------------------------
# Resized wider, the picture keeps its aspect: 640 x 480 centred, black bars
# beside; the left one shows once the player has drawn the new shape.
pillarboxed() {
  size=$("$xprobe" size "$title") || return 1
  left=$("$xprobe" light "$title" 0 0 180 480)
  right=$("$xprobe" light "$title" 820 0 180 480)
  middle=$("$xprobe" light "$title" 180 0 640 480)
  [ "$size" = 1000x480 ] && awk -v l="$left" -v r="$right" -v m="$middle" 'BEGIN { exit !(l == 0 && r == 0 && m > 0.1) }'
}
# Resized taller: bars above and below.
letterboxed() {
  size=$("$xprobe" size "$title") || return 1
  top=$("$xprobe" light "$title" 0 0 640 100)
  bottom=$("$xprobe" light "$title" 0 580 640 100)
  middle=$("$xprobe" light "$title" 0 100 640 480)
  [ "$size" = 640x680 ] && awk -v t="$top" -v b="$bottom" -v m="$middle" 'BEGIN { exit !(t == 0 && b == 0 && m > 0.1) }'
}
# Resizes the window to W x H and waits for PRED. The resize is sent again
# (by way of one pixel wider) every 5 s while PRED fails: SDL may apply a size
# of its own after ours (the window's first placement, a full-screen toggle
# still pending), and a size it never hears of would never be drawn.
resize_until() {  # W H PRED
  local w=$1 h=$2 pred=$3 started=$SECONDS sent=-5
  until "$pred"; do
    [ $((SECONDS - started)) -lt 60 ] || return 1
    if [ $((SECONDS - sent)) -ge 5 ]; then
      "$xprobe" resize "$title" $((w + 1)) "$h"
      "$xprobe" resize "$title" "$w" "$h"
      sent=$SECONDS
    fi
    sleep 0.2
  done
}
start_player --demo
resize_until 1000 480 pillarboxed || fail "1000 x 480: the window is $size, bars $left $right, picture $middle"
resize_until 640 680 letterboxed || fail "640 x 680: the window is $size, bars $top $bottom, picture $middle"
echo "ok: the picture keeps its aspect in a resized window"

# --- the player's own keys stay with the player; the run goes on -----------
# The player takes its events in order: once it has drawn the resize that
# follows the keys, it has handled them.
"$xprobe" key "$title" F11
"$xprobe" key "$title" Return alt
resize_until 1000 480 pillarboxed || fail "after F11 / Alt+Enter the run does not draw a resize: the window is $size, bars $left $right, picture $middle"
kill -0 "$player_pid" 2>/dev/null || fail "the run ended after F11 / Alt+Enter"
# --- closing the window ends the run ----------------------------------------
"$xprobe" close "$title"
wait_player
[ "$status" = 0 ] || fail "close: exit status $status, not 0"
echo "ok: closing the window ends with 0"

# --- Ctrl+C, SIGTERM and SIGHUP end a play run with 130, as they end a render ----
for sig in INT TERM HUP; do
  start_player --demo
  kill -"$sig" "$player_pid"
  wait_player
  [ "$status" = 130 ] || fail "SIG$sig: exit status $status, not 130"
done
echo "ok: Ctrl+C, SIGTERM and SIGHUP end a play run with 130"

# --- live capture: SDL's disk driver captures from a file ---------------------
# On the fixed scale a loud 50 Hz tone keeps the beat level up, so F7 hardly
# dims; silence lets it dim. (The automatic level keeps a steady tone under
# the threshold.)
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=50:sample_rate=44100:duration=30" -af volume=7 \
  -ac 2 -f s16le "$work/bass.raw"
ffmpeg -hide_banner -loglevel error -f lavfi -i anullsrc=r=44100:cl=stereo -t 30 -f s16le "$work/quiet.raw"
# Each the same way: the fade-in over, F7, then (once the player has drawn a
# resize that follows the key, so has handled it) the dimmed picture held still.
declare -A light
for input in bass quiet; do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILEIN="$work/$input.raw" start_player --capture --beat fixed
  settled_light >/dev/null
  "$xprobe" key "$title" F7
  resize_until 1000 480 pillarboxed || fail "capture of $input: no resize drawn after F7 (the window is $size, bars $left $right, picture $middle)"
  light[$input]=$(settled_light 180 0 640 480)
  "$xprobe" key "$title" Escape
  wait_player
  [ "$status" = 0 ] || fail "capture of $input: exit status $status, not 0"
done
awk -v b="${light[bass]}" -v q="${light[quiet]}" 'BEGIN { exit !(b > 2 * q) }' ||
  fail "the captured sound does not reach the plug-in: F7 with bass ${light[bass]}, with silence ${light[quiet]}"
echo "ok: captured sound drives the beat level (F7 brightness ${light[bass]} with bass, ${light[quiet]} with silence)"

# --- a file ends the run ----------------------------------------------------
ffmpeg -hide_banner -loglevel error -f lavfi -i anullsrc=r=22050:cl=mono -t 1.5 "$work/short.wav"
start_player "$work/short.wav"
wait_player
[ "$status" = 0 ] || fail "end of file: exit status $status, not 0"
echo "ok: the end of the file ends with 0"

# --- a missing gfx pack: the plug-in's own fatal report, then a clean end ---
# SDL draws its message box with the X server's core fonts (Debian's xfonts-base);
# without them the report goes to stderr only.
mkdir "$work/empty-root"
if xlsfonts -fn '-*-*-medium-r-normal--*-120-*' >/dev/null 2>&1; then
  GLIMMERAX_NO_DIALOGS=0 "$glimmerax" play --demo --root "$work/empty-root" >"$work/player.log" 2>&1 &
  player_pid=$!
  "$xprobe" wait "Plug-In: ERROR" 60 >/dev/null || fail "no fatal report box"
  "$xprobe" close "Plug-In: ERROR"
  shown="the box and "
else
  echo "note: no X core fonts (xfonts-base), so no message box; checking stderr only"
  "$glimmerax" play --demo --root "$work/empty-root" >"$work/player.log" 2>&1 &
  player_pid=$!
  shown=""
fi
wait_player
[ "$status" = 1 ] || fail "missing gfx: exit status $status, not 1"
grep -Eq "^Plug-In: ERROR: .*(could not be loaded|Error reading Alias md2)" "$work/player.log" ||
  fail "the report is not on stderr"
echo "ok: a missing gfx pack shows ${shown}the report on stderr and ends with 1"

# --- Ctrl+C ends the run while the plug-in's error box is up ---------------------
if [ -n "$shown" ]; then
  GLIMMERAX_NO_DIALOGS=0 "$glimmerax" play --demo --root "$work/empty-root" >"$work/player.log" 2>&1 &
  player_pid=$!
  "$xprobe" wait "Plug-In: ERROR" 60 >/dev/null || fail "no fatal report box"
  kill -INT "$player_pid"
  wait_player
  [ "$status" = 1 ] || fail "Ctrl+C at the error box: exit status $status, not 1"
  grep -q "^glimmerax: conchars.tga is missing: there is no folder $work/empty-root/gfx (--root $work/empty-root)" \
    "$work/player.log" || fail "Ctrl+C at the error box: no line of ours"
  echo "ok: Ctrl+C at the error box ends the run with 1 and the player's line"
fi

# --- play streams: a two-hour file costs what a one-minute file does -----------------
# Silent WAVs made sparse: a header, then zeros that take no disk.
sparse_wav() {  # sparse_wav FILE SECONDS: 44100 Hz stereo
  local data=$((44100 * 4 * $2))
  le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
  printf "RIFF$(le32 $((36 + data)))WAVEfmt $(le32 16)\\x01\\x00\\x02\\x00$(le32 44100)$(le32 176400)\\x04\\x00\\x10\\x00data$(le32 "$data")" >"$1"
  truncate -s $((44 + data)) "$1"
}
sparse_wav "$work/minute.wav" 60
sparse_wav "$work/twohours.wav" 7200
declare -A peak
for input in minute twohours; do
  start_player "$work/$input.wav"
  settled_light >/dev/null  # playing, the fade-in over
  peak[$input]=$(awk '/^VmHWM:/ { print $2 }' "/proc/$player_pid/status")
  "$xprobe" key "$title" Escape
  wait_player
  [ "$status" = 0 ] || fail "play $input.wav: exit status $status"
done
[ $((peak[twohours] - peak[minute])) -lt 30000 ] ||
  fail "play: a two-hour WAV took ${peak[twohours]} kB, a one-minute WAV ${peak[minute]} kB"
echo "ok: peak memory of play: ${peak[minute]} kB for 1 min, ${peak[twohours]} kB for 2 h"
