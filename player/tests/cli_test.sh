#!/usr/bin/env bash
# glimmerax's command line without a display: help, version, devices, and the
# exit status 2 with one line for bad usage and for input that cannot be used.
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
