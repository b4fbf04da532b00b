#!/usr/bin/env bash
# The corpus's figures from the trace, on the automatic level and the fixed
# scale: corpus.sh GLIMMERAX KICK_FIGURES [ROOT]. The tracks are those of
# tracks.tsv under ROOT (default /usr/share), from the packages scripts/setup
# installs; exits 77 when none of them is there. Each run is undrawn but the
# last frame, a few seconds of CPU per track.
set -euo pipefail
glimmerax=$1 figures=$2 root=${3:-/usr/share}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
found=0
printf '| kind | track | package | scale | figures |\n|---|---|---|---|---|\n'
while IFS=$'\t' read -r kind package file licence; do
  [[ $kind == \#* ]] && continue
  track=$root/$file
  if [ ! -f "$track" ]; then
    echo "corpus: $track missing (package $package)" >&2
    continue
  fi
  found=$((found + 1))
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$track")
  from=$(awk -v l="$length" 'BEGIN { printf "%.2f", l - 0.5 }')
  for scale in auto fixed; do
    rm -rf "$work/out"
    "$glimmerax" render "$track" --from "$from" -o "$work/out" --trace "$work/trace.tsv" --beat $scale -q
    printf '| %s | %s | %s | %s | %s |\n' "$kind" "$(basename "$(dirname "$file")")/$(basename "$file")" "$package" \
      $scale "$("$figures" trace "$track" "$work/trace.tsv")"
  done
done < "$here/tracks.tsv"
if [ $found = 0 ]; then
  echo "corpus: no track of tests/corpus/tracks.tsv is installed (scripts/setup installs their packages)" >&2
  exit 77
fi
