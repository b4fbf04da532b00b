#!/usr/bin/env bash
# The corpus's picture figures: pictures.sh GLIMMERAX KICK_FIGURES [ROOT].
# For each track of tracks.tsv (and the demo), on both scales, renders 20 s of
# the show from 20 s at 320 x 240, the same of silence, scales them to
# 160 x 120 grey, and prints kick_figures picture's line. About a minute of
# CPU per track and scale.
set -euo pipefail
glimmerax=$1 figures=$2 root=${3:-/usr/share}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
grey() {  # grey NAME SOURCE-ARGS...
  local name=$1
  shift
  "$glimmerax" render "$@" --from 20 --seconds 20 --size 320x240 -o "$work/$name" -q </dev/null
  ffmpeg -nostdin -v error -y -framerate 60 -i "$work/$name/%06d.png" -vf scale=160:120,format=gray \
    -f rawvideo "$work/$name.gray"
  rm -rf "${work:?}/$name"
}
ffmpeg -nostdin -v error -f lavfi -i anullsrc=r=44100:cl=stereo -t 40 -c:a pcm_s16le "$work/silence.wav"
grey silence "$work/silence.wav"
{
  grep -v '^#' "$here/tracks.tsv"
  printf 'the demo\t-\tdemo\t-\n'
} | while IFS=$'\t' read -r kind package file licence; do
  if [ "$file" = demo ]; then source=(--demo) sound=demo; else source=("$root/$file") sound=$root/$file; fi
  [ "$sound" = demo ] || [ -f "$sound" ] || { echo "pictures: $sound missing (package $package)" >&2; continue; }
  for scale in auto fixed; do
    grey track "${source[@]}" --beat $scale
    echo "$kind, $scale: $("$figures" picture "$sound" "$work/track.gray" "$work/silence.gray" 20)"
  done
done
