#!/usr/bin/env bash
# By hand: a long headless run whose memory must stay flat. Renders the demo
# looping (or FILE, looping) for SECONDS of show to an MP4 in a temporary
# folder, samples the renderer's resident memory every ten seconds, and fails
# when the last samples stand more than 20 MB above the first ones.
# Usage: soak.sh GLIMMERAX [SECONDS [FILE]]   (default 3600 s of the demo)
set -uo pipefail
glimmerax=$1
seconds=${2:-3600}
source_args=(--demo)
[ $# -ge 3 ] && source_args=("$3")
growth_limit_kb=20000

work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
export XDG_CONFIG_HOME="$work/config"

"$glimmerax" render "${source_args[@]}" --loop --seconds "$seconds" --fps 30 -o "$work/soak.mp4" -q 2>"$work/log" &
pid=$!
samples=()
echo "elapsed  resident kB"
while kill -0 "$pid" 2>/dev/null; do
  sleep 10
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null) || break
  [ -n "$rss" ] || break
  samples+=("$rss")
  printf '%6ss  %s\n' $((${#samples[@]} * 10)) "$rss"
done
wait "$pid"
status=$?
pid=
[ "$status" = 0 ] || { echo "FAIL: the render ended with $status: $(cat "$work/log")" >&2; exit 1; }
n=${#samples[@]}
[ "$n" -ge 4 ] || { echo "ok: too short to judge ($n samples)"; exit 0; }
quarter=$((n / 4))
early=$(printf '%s\n' "${samples[@]:0:quarter}" | sort -n | tail -1)
late=$(printf '%s\n' "${samples[@]:n-quarter}" | sort -n | tail -1)
echo "peak of the first quarter $early kB, of the last quarter $late kB"
[ $((late - early)) -lt $growth_limit_kb ] || { echo "FAIL: memory grew by $((late - early)) kB" >&2; exit 1; }
echo "ok: memory stayed flat over $seconds s of show"
