#!/usr/bin/env bash
# The faults real listeners met, each with its command line: output names that
# ffmpeg would read as URLs or options, a symlink to an earlier render, numbers
# that overflow or are not plain decimal, pathological sample rates and
# channel counts, errors a user cannot act on, the messages of ffmpeg and
# libpng, and the memory of a two-hour file (streamed, not decoded whole).
# Usage: listener_test.sh GLIMMERAX PEAK_RSS
set -uo pipefail
glimmerax=$1
peak_rss=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy
unset DISPLAY WAYLAND_DISPLAY GLIMMERAX_ROOT
pack=$(dirname "$glimmerax")/Glimmerax

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/log" ] && sed 's/^/  glimmerax: /' "$work/log" >&2
  exit 1
}

# Runs glimmerax in the work folder with stderr to the log; sets `status`.
run() {
  (cd "$work/out" && env ${gx_env:-} "$glimmerax" "$@") 2>"$work/log"
  status=$?
}

# A WAV header of 16-bit PCM and as many zero frames, made sparse: hours of
# silence that take no disk. wav FILE RATE CHANNELS SECONDS
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
wav() {
  local file=$1 rate=$2 channels=$3 seconds=$4
  local data=$((rate * channels * 2 * seconds))
  printf "RIFF$(le32 $((36 + data)))WAVEfmt $(le32 16)$(le16 1)$(le16 "$channels")$(le32 "$rate")$(le32 $((rate * channels * 2)))$(le16 $((channels * 2)))$(le16 16)data$(le32 "$data")" >"$file"
  truncate -s $((44 + data)) "$file"
}

mkdir -p "$work/out" "$work/tmp"
# No temporary copy of the music anywhere: TMPDIR stays empty.
export TMPDIR="$work/tmp"
wav "$work/minute.wav" 44100 2 60
wav "$work/twohours.wav" 44100 2 7200
wav "$work/onehz.wav" 1 1 600
wav "$work/ten.wav" 44100 2 10
: >"$work/empty.mp3"
echo "this is not sound at all" >"$work/text.mp3"

# --- errors: one line naming the option, file or folder at fault, status 2 ------------
# STATUS | pattern on stderr | arguments
cases=(
  "2|--start needs a time in seconds, a decimal number|render --demo -o x.mp4 --start 1e20"
  "2|--seconds needs a length in seconds, a decimal number|render --demo -o x.mp4 --seconds 1e18"
  "2|--seconds 0.001: shorter than one frame|render --demo -o x.mp4 --seconds 0.001"
  "2|--seconds needs a length|render --demo -o x.mp4 --seconds 0x10"
  "2|--start needs a time|render --demo -o x.mp4 --start 0x10"
  "2|option --quiet takes no value|render --demo -o x.mp4 --quiet=1"
  "2|--start 100: past the end of the sound (60.0 s long)|render $work/minute.wav -o x.mp4 --start 100"
  "2|onehz.wav: sample rate 1 Hz is not supported (8000 to 768000 Hz)|render $work/onehz.wav -o x.mp4"
  "2|onehz.wav: sample rate 1 Hz is not supported|play $work/onehz.wav"
  "2|empty.mp3: is empty, not an audio file|play $work/empty.mp3"
  "2|text.mp3: not an audio file|render $work/text.mp3 -o x.mp4"
  "2|video.mkv: unknown kind of output '.mkv'|render --demo -o video.mkv --seconds 1"
  "2|GLIMMERAX_ROOT=/nonexistent: no such folder|render --demo -o x.mp4 --seconds 1"
  "2|--root /nonexistent: no such folder|render --demo -o x.mp4 --seconds 1 --root /nonexistent"
  "2|GLIMMERAX_ROOT=/nonexistent: no such folder|play --demo"
  "2|--press needs KEY or KEY@SECONDS|render --demo -o x.mp4 --press F1@0x10"
  "2|--press needs KEY or KEY@SECONDS|render --demo -o x.mp4 --press F1@1e3"
  "2|--start 9.99: less than one frame of sound from there to the end (10.0 s long)|render $work/ten.wav -o x.mp4 --start 9.99"
  "2|-o -: a render cannot go to standard output|render --demo -o -"
  "2|-o .mp4: the file needs a name before .mp4|render --demo -o .mp4"
  "2|--size 642x482: narrower than the 4:3 picture (at least 644x482)|render --demo -o x.mp4 --size 642x482"
  "2|/sys/x.mp4: cannot be written: |render --demo -o /sys/x.mp4"
)
for c in "${cases[@]}"; do
  IFS='|' read -r want pattern args <<<"$c"
  gx_env=
  case $pattern in GLIMMERAX_ROOT=*) gx_env=GLIMMERAX_ROOT=/nonexistent ;; esac
  # shellcheck disable=SC2086  # the arguments hold no spaces
  run $args
  [ "$status" = "$want" ] || fail "$args: exit status $status, not $want"
  grep -qF -- "$pattern" "$work/log" || fail "$args: no '$pattern' in: $(cat "$work/log")"
  [ "$(grep -c . "$work/log")" = 1 ] || fail "$args: not one line: $(cat "$work/log")"
  [ -z "$(ls "$work/out")" ] || fail "$args: left $(ls "$work/out")"
done
gx_env=
echo "ok: ${#cases[@]} refusals, each one line naming its option, file or folder, leaving nothing"

# --- output names that look like URLs or options are files of that name -----------------
for name in file:z.mp4 10:30.mp4 take:2.mp4 tcp:x.mp4 -x.mp4; do
  run render --demo -o "$name" --seconds 0.5 -q
  [ "$status" = 0 ] || fail "-o $name: exit status $status"
  [ ! -s "$work/log" ] || fail "-o $name printed: $(cat "$work/log")"
  [ "$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "file:$work/out/$name")" = 30 ] ||
    fail "-o $name: not a video of 30 frames"
  [ "$(ls "$work/out")" = "$name" ] || fail "-o $name left: $(ls "$work/out")"
  rm -f -- "$work/out/$name"
done
echo "ok: file:z.mp4, 10:30.mp4, take:2.mp4, tcp:x.mp4 and -x.mp4 are videos of those names, nothing else left"

# --- a symlink, a file, a foreign folder are kept ------------------------------------------
run render --demo -o old --seconds 0.1 -q
[ "$status" = 0 ] || fail "render to old: $status"
ln -s old "$work/out/link"
echo keep >"$work/out/file"
mkdir "$work/out/mine" && echo keep >"$work/out/mine/notes.txt"
mkdir "$work/out/tricky" && mkdir "$work/out/tricky/000000.png"
ln -s ../file "$work/out/link.mp4"
for target in link file mine tricky link.mp4; do
  run render --demo -o "$target" --seconds 0.1 -q
  [ "$status" = 2 ] || fail "-o $target: exit status $status, not 2"
  [ "$(grep -c . "$work/log")" = 1 ] || fail "-o $target: not one line: $(cat "$work/log")"
done
[ "$(ls "$work/out/old" | wc -l)" = 6 ] || fail "the frames behind the link were touched: $(ls "$work/out/old")"
[ -L "$work/out/link" ] && [ -L "$work/out/link.mp4" ] || fail "a link was replaced"
[ "$(cat "$work/out/file")" = keep ] && [ -f "$work/out/mine/notes.txt" ] && [ -d "$work/out/tricky/000000.png" ] ||
  fail "a file or folder was touched"
ls "$work/out" | grep -q tmp && fail "temporary files left: $(ls "$work/out")"
run render --demo -o old --seconds 0.2 -q
[ "$status" = 0 ] && [ "$(ls "$work/out/old" | wc -l)" = 12 ] || fail "an earlier render's own folder is not replaced"
rm -rf "${work:?}"/out/*
echo "ok: a symlink, a file and foreign folders are kept with status 2; our own frames are replaced"

# --- a folder that is there is written into, never replaced ------------------------------
# Its inode, mode and group stay, and the shell standing in it is not left in a
# deleted folder. Refusals come before rendering (a day of show would never end).
mkdir "$work/out/e3"
chmod 2770 "$work/out/e3"
chgrp nogroup "$work/out/e3" 2>/dev/null || true
before=$(stat -c '%i %a %G' "$work/out/e3")
for how in '"$PWD"' . '"$PWD/"'; do
  (cd "$work/out/e3" && eval "exec \"\$glimmerax\" render --demo -o $how --seconds 0.1 -q") 2>"$work/log"
  [ $? = 0 ] || fail "-o $how in a folder: $(cat "$work/log")"
  [ "$(stat -c '%i %a %G' "$work/out/e3")" = "$before" ] || fail "-o $how: the folder became $(stat -c '%i %a %G' "$work/out/e3"), not $before"
  [ "$(ls "$work/out/e3" | wc -l)" = 6 ] || fail "-o $how: $(ls "$work/out/e3")"
done
mkdir "$work/out/user" && echo mine >"$work/out/user/000000.png"
cp -r "$work/out/e3" "$work/out/later" && echo mine >"$work/out/later/000099.png"
for target in user later; do
  run render --demo -o "$target" --seconds 86400 -q
  [ "$status" = 2 ] && grep -q "holds other files than frames of an earlier render" "$work/log" ||
    fail "-o $target: status $status, $(cat "$work/log")"
done
[ "$(cat "$work/out/user/000000.png")" = mine ] && [ "$(cat "$work/out/later/000099.png")" = mine ] &&
  [ "$(ls "$work/out/later" | wc -l)" = 7 ] || fail "a user's frame-named file was touched"
rm -rf "${work:?}"/out/*
echo "ok: an existing folder keeps its inode, mode and group; a user's 000000.png or 000099.png is kept"

# --- art errors say where the player looked, and under which root ----------------------
mkdir -p "$work/bare/gfx"
# damage NAME FILE HOW: a copy of the pack in $work/NAME with FILE garbled or cut to HOW bytes
damage() {
  cp -r "$pack" "$work/$1"
  case $3 in
    garbage) echo garbage >"$work/$1/gfx/$2" ;;
    *) truncate -s "$3" "$work/$1/gfx/$2" ;;
  esac
}
damage damaged floor7.tga garbage
damage wall18 wall.tga 18
damage wall1000 wall.tga 1000
damage ginny ginny.kvx 1000
damage snork Snork/tris.md2 100
art=(
  "--root $work/bare|glimmerax: conchars.tga is missing from $work/bare/gfx (--root $work/bare)"
  "--root $pack/gfx|looks like the gfx folder itself: give the folder that holds it, --root $(cd "$pack" && pwd -P)"
  "--root $work/damaged|glimmerax: $work/damaged/gfx/floor7.tga is damaged or not of a kind the plug-in reads (--root $work/damaged)"
  "--root $work/wall18|TGA LOAD: Wall 'c:/Glimmerax/gfx/wall.tga' could not be loaded.|glimmerax: $work/wall18/gfx/wall.tga is damaged or not of a kind the plug-in reads"
  "--root $work/wall1000|TGA LOAD: Wall 'c:/Glimmerax/gfx/wall.tga' could not be loaded.|glimmerax: $work/wall1000/gfx/wall.tga is damaged"
  "--root $work/ginny|SpawnGinny: Cannot load file c:/Glimmerax/gfx/ginny.kvx!|glimmerax: $work/ginny/gfx/ginny.kvx is damaged or not of a kind the plug-in reads ("
  "--root $work/snork|SpawnSnork: Error reading Alis md2|glimmerax: $work/snork/gfx/Snork/tris.md2 is damaged"
)
for c in "${art[@]}"; do
  IFS='|' read -r root pattern also <<<"$c"
  # shellcheck disable=SC2086
  run render --demo -o x.mp4 --seconds 0.1 -q $root
  [ "$status" = 1 ] || fail "$root: exit status $status, not 1"
  grep -q "^Plug-In: ERROR: " "$work/log" || fail "$root: no report of the plug-in"
  grep -qF -- "$pattern" "$work/log" || fail "$root: no '$pattern' in: $(cat "$work/log")"
  [ -z "$also" ] || grep -qF -- "$also" "$work/log" || fail "$root: no '$also' in: $(cat "$work/log")"
  [ -z "$(ls "$work/out")" ] || fail "$root: left $(ls "$work/out")"
done
echo "ok: a missing, garbled or cut art file is named by where it was looked for and the root; a gfx root gets a hint"

# An art file that cannot be read says so. Root reads every file: as root the
# player runs in a user namespace of its own, where it is nobody.
as_other=
[ "$(id -u)" = 0 ] && as_other="unshare -U"
if [ -z "$as_other" ] || $as_other true 2>/dev/null; then
  cp -r "$pack" "$work/locked"
  chmod 000 "$work/locked/gfx/floor7.tga"
  chmod 711 "$work"
  mkdir -m 777 "$work/open"
  $as_other "$glimmerax" render --demo -o "$work/open/x.mp4" --seconds 0.1 -q --root "$work/locked" 2>"$work/log"
  status=$?
  [ "$status" = 1 ] && grep -qF "glimmerax: $work/locked/gfx/floor7.tga cannot be read: Permission denied" "$work/log" ||
    fail "an unreadable floor7.tga: status $status"
  [ -z "$(ls "$work/open")" ] || fail "an unreadable floor7.tga left: $(ls "$work/open")"
  echo "ok: an art file that cannot be read says Permission denied"
else
  echo "skipped: an unreadable art file (root, and no user namespaces here)"
fi

# --- more than two channels reach the video: the centre is mixed in, not dropped ----------
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=80:sample_rate=48000:duration=2" \
  -af "volume=4,pan=5.1|FL=0*c0|FR=0*c0|FC=c0|LFE=0*c0|BL=0*c0|BR=0*c0" -c:a pcm_s16le "$work/centre.wav" ||
  fail "could not make the 5.1 fixture"
run render "$work/centre.wav" -o centre.mp4 -q
[ "$status" = 0 ] || fail "render of a 5.1 file: exit status $status"
[ "$(ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 "$work/out/centre.mp4")" = 2 ] ||
  fail "the 5.1 file's video has no stereo sound"
volume=$(ffmpeg -hide_banner -i "$work/out/centre.mp4" -map 0:a -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(-*[0-9.]*\) dB.*/\1/p')
awk -v v="$volume" 'BEGIN { exit !(v > -12 && v < -6) }' || fail "the centre channel is not mixed in at -3 dB (max volume $volume dB)"
rm -f "$work/out/centre.mp4"
echo "ok: a 5.1 file whose sound is all in the centre renders with stereo sound at $volume dB"

# --- ffmpeg's and libpng's messages folded into one line of ours ---------------------------
# A full disk: files are limited to a few hundred kB, as a full disk would cut them.
(
  ulimit -f 400
  trap '' XFSZ
  run render --demo -o full.mp4 --seconds 20 -q
  echo "$status" >"$work/status"
)
status=$(cat "$work/status")
[ "$status" = 2 ] || fail "full disk, MP4: exit status $status, not 2"
[ "$(grep -c . "$work/log")" = 1 ] || fail "full disk, MP4: not one line: $(cat "$work/log")"
grep -q "^glimmerax: full.mp4: ffmpeg failed (exit status [0-9]*): .*File too large" "$work/log" ||
  fail "full disk, MP4: no ffmpeg reason in: $(cat "$work/log")"
(
  ulimit -f 40
  trap '' XFSZ
  run render --demo -o fullpng --seconds 5 -q
  echo "$status" >"$work/status"
)
status=$(cat "$work/status")
[ "$status" = 2 ] || fail "full disk, PNG: exit status $status, not 2"
[ "$(grep -c . "$work/log")" = 1 ] || fail "full disk, PNG: not one line: $(cat "$work/log")"
grep -q "^glimmerax: fullpng: cannot write .*\.png: File too large" "$work/log" ||
  fail "full disk, PNG: no reason in: $(cat "$work/log")"
[ -z "$(ls "$work/out")" ] || fail "a full disk left: $(ls "$work/out")"
# Ctrl+C of an MP4 render: our line alone.
(cd "$work/out" && exec "$glimmerax" render --demo -o cut.mp4 -q) 2>"$work/log" &
pid=$!
# Frames are being encoded: a picture beside the output (of the render or of
# a job of it; not the music) has grown.
encoding() { find "$work/out" -mindepth 2 -type f -size +0c ! -name 'music*' | grep -q .; }
for _ in $(seq 1200); do encoding && break; sleep 0.1; done
encoding || fail "Ctrl+C: the render wrote no frames in 120 s"
kill -INT "$pid"
wait "$pid"
status=$?
[ "$status" = 130 ] || fail "Ctrl+C: exit status $status, not 130"
[ "$(grep -c . "$work/log")" = 1 ] && grep -q "^glimmerax: interrupted; nothing written" "$work/log" ||
  fail "Ctrl+C printed more than our line: $(cat "$work/log")"
[ -z "$(ls -A "$work/out")" ] || fail "Ctrl+C left: $(ls -A "$work/out")"
echo "ok: a full disk (MP4 and PNG) and Ctrl+C end with one line of ours, ffmpeg's reason in it"

# --- memory: a two-hour file costs what a one-minute file does ---------------------------
peak() {  # peak NAME ARGS...: the peak resident kB of a run
  local name=$1
  shift
  (cd "$work/out" && "$peak_rss" "$work/$name.rss" "$glimmerax" "$@") 2>"$work/log" || fail "$*: $(cat "$work/log")"
  cat "$work/$name.rss"
}
minute_png=$(peak minute_png render "$work/minute.wav" -o m --seconds 1 -q)
hours_png=$(peak hours_png render "$work/twohours.wav" -o h --seconds 1 -q)
minute_mp4=$(peak minute_mp4 render "$work/minute.wav" -o m.mp4 --seconds 1 -q)
hours_mp4=$(peak hours_mp4 render "$work/twohours.wav" -o h.mp4 --seconds 1 -q)
hours_late=$(peak hours_late render "$work/twohours.wav" -o late.mp4 --start 7000 --seconds 1 -q)
[ "$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$work/out/late.mp4" | cut -c1)" = 1 ] ||
  fail "the late MP4 has no second of sound"
[ -z "$(ls "$work/tmp")" ] || fail "temporary files in TMPDIR: $(ls "$work/tmp")"
limit=30000  # kB above the one-minute file
for pair in "$minute_png $hours_png PNG" "$minute_mp4 $hours_mp4 MP4" "$minute_mp4 $hours_late MP4-from-7000s"; do
  read -r small big what <<<"$pair"
  [ $((big - small)) -lt $limit ] || fail "$what: a two-hour WAV took $big kB, a one-minute WAV $small kB"
done
echo "ok: peak memory, render --seconds 1: PNG ${minute_png} kB (1 min) vs ${hours_png} kB (2 h);" \
  "MP4 ${minute_mp4} kB vs ${hours_mp4} kB, from 7000 s ${hours_late} kB"
