#!/usr/bin/env bash
# glimmerax's command line without a display: help, version, devices, and the
# exit status 2 with one line for bad usage and for input that cannot be used;
# the messages of renders with art, sound and outputs that cannot be used,
# each naming what is in the way, once.
# Usage: cli_test.sh GLIMMERAX
set -uo pipefail
glimmerax=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
unset DISPLAY WAYLAND_DISPLAY

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

check() {  # check STATUS STDOUT_PATTERN STDERR_PATTERN ARGS...
  local want=$1 out_pattern=$2 err_pattern=$3
  shift 3
  env SDL_AUDIODRIVER=dummy "$glimmerax" "$@" >"$work/out" 2>"$work/err"
  local status=$?
  [ "$status" = "$want" ] || fail "glimmerax $*: exit status $status, not $want ($(cat "$work/err"))"
  [ -z "$out_pattern" ] || grep -q -- "$out_pattern" "$work/out" || fail "glimmerax $*: no '$out_pattern' on stdout"
  if [ -n "$err_pattern" ]; then
    grep -q -- "$err_pattern" "$work/err" || fail "glimmerax $*: no '$err_pattern' in: $(cat "$work/err")"
    [ "$(grep -c . "$work/err")" = 1 ] || fail "glimmerax $*: more than one line on stderr: $(cat "$work/err")"
  fi
}

check 0 "glimmerax render" "" --help
check 0 "Usage" "" render --help
check 0 "^glimmerax [0-9]" "" --version
check 0 "Capture devices" "" devices
check 2 "" "unknown command 'dance'" dance
check 2 "" "unknown option '--loud'" play --loud
check 2 "" "choose one source" play --demo "$work/x.wav"
check 2 "" "does not belong" devices --demo
check 2 "" "missing.flac: cannot be read: No such file" play "$work/missing.flac"
echo "RIFF but not really" >"$work/fake.wav"
check 2 "" "fake.wav: not an audio file" play "$work/fake.wav"
check 2 "" "no such folder" play --root "$work/nowhere"
check 2 "" "cannot open a window" play --demo
check 2 "" "capture device 'No such device': not found" play --capture "No such device"
check 2 "" "capture device '7': not found" play --capture 7
echo "ok: help, version, devices; bad usage and unusable input end with 2 and one line"

# --- Messages --------------------------------------------------------------------
# A pack of links to the real one, with entries to replace.
pack=$(dirname "$(realpath "$glimmerax")")/Glimmerax/gfx
[ -d "$pack" ] || pack=$(realpath "$(dirname "$(realpath "$glimmerax")")/../share/glimmerax/gfx")
root() {
  rm -rf "$work/root" && mkdir -p "$work/root/gfx"
  for f in "$pack"/*; do ln -s "$f" "$work/root/gfx/"; done
  rm "$work/root/gfx/wall.tga"
}
ffmpeg -v error -f lavfi -i "sine=duration=0.01" "$work/click.wav" || fail "cannot make click.wav"
mkdir "$work/frames"
"$glimmerax" render --demo --seconds 0.1 -o "$work/frames" -q || fail "cannot render frames"
mkdir "$work/frames/.glimmerax-tmp-a1b2c3"
dead=99
while [ -e "/tmp/.X11-unix/X$dead" ] || [ -e "/tmp/.X$dead-lock" ]; do dead=$((dead - 1)); done
# the art's replacement (eval'd in the pack) | status | stderr pattern | arguments
messages=(
  "|2|option -o given twice|render --demo -o $work/a.mp4 -o $work/b.mp4"
  "|2|option --seconds given twice|render --demo --seconds 1 --seconds=2 -o $work/a.mp4"
  "|2|click.wav: less than one frame of sound (0.010 s long|render $work/click.wav -o $work/a.mp4"
  "mkdir wall.tga|1|gfx/wall.tga is a folder|render --demo --root $work/root --seconds 0.1 -o $work/a.mp4"
  "mkfifo wall.tga|1|gfx/wall.tga is a named pipe (FIFO), not a file|render --demo --root $work/root --seconds 0.1 -o $work/a.mp4"
  "ln -s wall.tga wall.tga|1|gfx/wall.tga cannot be opened: Too many levels of symbolic links|render --demo --root $work/root --seconds 0.1 -o $work/a.mp4"
  "|2|frames: folder holds other files than frames of an earlier render (.glimmerax-tmp-a1b2c3 is in the way|render --demo --seconds 0.1 -o $work/frames"
  "|2|display :$dead does not answer (DISPLAY=:$dead)|play --demo"
)
for c in "${messages[@]}"; do
  IFS='|' read -r art status pattern args <<<"$c"
  root
  [ -z "$art" ] || (cd "$work/root/gfx" && eval "$art") || fail "cannot set up: $art"
  # shellcheck disable=SC2086  # the arguments hold no spaces
  env -u XDG_RUNTIME_DIR DISPLAY=:$dead SDL_AUDIODRIVER=dummy "$glimmerax" $args >"$work/out" 2>"$work/err"
  got=$?
  [ "$got" = "$status" ] || fail "glimmerax $args: exit status $got, not $status ($(cat "$work/err"))"
  grep -qF -- "$pattern" "$work/err" || fail "glimmerax $args: no '$pattern' in: $(cat "$work/err")"
  # One line, ours; with the art's fault the plug-in's box line before it.
  [ "$(grep -c . "$work/err")" = "$([ -n "$art" ] && echo 2 || echo 1)" ] || fail "glimmerax $args: $(cat "$work/err")"
  grep -q -- "--start\|XDG_RUNTIME_DIR" "$work/err" && fail "$args: a stray line: $(cat "$work/err")"
  echo "ok: $pattern"
done
# A damaged pack in a split render: its lines once for the run, not once a job.
root
head -c 100 "$pack/wall.tga" >"$work/root/gfx/wall.tga"
"$glimmerax" render --demo --root "$work/root" --jobs 2 --seconds 1.2 -o "$work/a.mp4" 2>"$work/err"
status=$?
[ "$status" = 1 ] || fail "damaged pack, --jobs 2: exit status $status, not 1"
[ "$(grep -c . "$work/err")" = 2 ] && grep -q "wall.tga is damaged" "$work/err" ||
  fail "damaged pack, --jobs 2: not its two lines once: $(cat "$work/err")"
echo "ok: a damaged pack's lines once in a split render"
# --jobs above the processors: as many jobs as processors, and why.
"$glimmerax" render --demo --jobs 256 --seconds 1.2 -o "$work/a.mp4" 2>"$work/err" || fail "--jobs 256: exit status $?"
grep -q -- "--jobs 256: at most $(nproc) jobs, one for each processor" "$work/err" || fail "--jobs 256: $(cat "$work/err")"
echo "ok: --jobs 256 capped to the processors, with the reason"
