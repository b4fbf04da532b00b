#!/usr/bin/env bash
# The demo's trace on the automatic level holds the aims: at least 70 % of
# its kicks make a fresh hit within 2 frames, the level is above 0.5 in 15 to
# 50 % of the frames, and never for more than 1 s. The fixed scale, for
# comparison, misses them (59 % of the frames above 0.5). About 5 s of CPU:
# the show runs undrawn but its last frame.
set -euo pipefail
glimmerax=$1 figures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$glimmerax" render --demo --from 230 -o "$work/out" --trace "$work/trace.tsv" -q
test "$(head -1 "$work/trace.tsv")" = "$(printf 'time\tbass\tlevel\thit\tstanza')"
# A line per Render call: the demo's 230 s and the written frames at 60 a second.
test "$(($(wc -l < "$work/trace.tsv") - 1))" -ge 13800
"$figures" trace demo "$work/trace.tsv" --check
