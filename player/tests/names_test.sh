#!/usr/bin/env bash
# Names and the environment of a render: output names that ffmpeg's own
# files could not hold, long sound paths, no HOME, a job's orders that the
# environment cannot give, and the settings file, which a render reads and
# never writes (one too large to be ours is left alone and said once).
# Usage: names_test.sh GLIMMERAX
set -uo pipefail
glimmerax=$(realpath "$1")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
ini="$XDG_CONFIG_HOME/glimmerax/plugin.ini"

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/log" ] && sed 's/^/  glimmerax: /' "$work/log" >&2
  exit 1
}

frames() { ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
has_sound() { [ "$(ffprobe -v error -select_streams a:0 -show_entries stream=codec_type -of csv=p=0 "$1")" = audio ]; }

# A sound file behind a path of more than 1100 characters.
long="$work"
while [ ${#long} -lt 1100 ]; do long="$long/$(printf 'd%.0s' {1..60})"; done
mkdir -p "$long"
ffmpeg -v error -f lavfi -i "sine=frequency=220:duration=0.5" -ac 2 "$long/tone.wav" || fail "cannot make the tone"

# Each case: its name, what it sets up, the render's arguments (eval'd), and what must hold after.
nl=$'\n' cr=$'\r'
case_newline() { out="$work/one${nl}two.mp4"; args=(--demo --seconds 1.2 --jobs 2 -o "$out"); }
check_newline() { [ "$(frames "$out")" = 72 ] && has_sound "$out"; }
case_return() { out="$work/one${cr}two.mp4"; args=(--demo --seconds 1.2 --jobs 2 -o "$out"); }
check_return() { [ "$(frames "$out")" = 72 ] && has_sound "$out"; }
case_long_path() { out="$work/tone.mp4"; args=("$long/tone.wav" --seconds 0.2 -o "$out"); }
check_long_path() { [ "$(frames "$out")" = 12 ]; }
case_no_home() {
  mkdir "$work/here"
  out="$work/here"
  args=(--demo --seconds 0.2 -o .)
  runner=(env -u HOME -u XDG_CONFIG_HOME -C "$work/here")
}
check_no_home() { [ ! -e "$work/here/.config" ] && [ "$(ls "$work/here" | wc -l)" = 12 ]; }
case_job_variable() {
  out="$work/whole.mp4"
  args=(--demo --seconds 1 -o "$out")
  runner=(env GLIMMERAX_JOB_SEGMENT=0,30,1)
}
check_job_variable() { [ "$(frames "$out")" = 60 ] && has_sound "$out"; }
case_settings_kept() {
  mkdir -p "${ini%/*}" && printf '[Glimmerax]\r\nScreen_x=123\r\nScreen_y=45\r\n' >"$ini" && cp "$ini" "$work/ini.before"
  out="$work/kept.mp4"
  args=(--demo --seconds 1.2 --jobs 2 -o "$out")
}
check_settings_kept() { cmp -s "$ini" "$work/ini.before"; }
case_settings_huge() {
  mkdir -p "${ini%/*}" && truncate -s 300M "$ini"
  out="$work/huge.mp4"
  args=(--demo --seconds 0.2 -o "$out")
}
check_settings_huge() {
  [ "$(grep -c 'larger than a settings file can be' "$work/log")" = 1 ] && [ "$(stat -c %s "$ini")" = 314572800 ] &&
    [ "$(du -k "$ini" | cut -f1)" -lt 1024 ]
}
case_settings_folder() {
  mkdir -p "$ini"
  out="$work/folder.mp4"
  args=(--demo --seconds 0.2 -o "$out")
}
check_settings_folder() { [ -z "$(ls -A "$ini")" ] && [ "$(ls -A "${ini%/*}")" = plugin.ini ]; }

cases=(newline return long_path no_home job_variable settings_kept settings_huge settings_folder)
for c in "${cases[@]}"; do
  rm -rf "$XDG_CONFIG_HOME"
  runner=()
  "case_$c"
  "${runner[@]}" "$glimmerax" render "${args[@]}" 2>"$work/log"
  status=$?
  [ "$status" = 0 ] || fail "$c: exit status $status"
  "check_$c" || fail "$c: not as it should be: $(ls -A "$work" "${ini%/*}" 2>/dev/null | paste -sd' ')"
  echo "ok: $c"
done
