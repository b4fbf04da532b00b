#!/usr/bin/env bash
# render --jobs: a run split across processes draws the pictures of a
# one-process run, frame for frame, at the joins and between them; PNG
# folders hold the same files, an MP4 the same number of frames, the same
# length and the same sound, its pictures within the encoder's noise of the
# one-process MP4 (each segment is encoded on its own, from a key frame);
# the console (F4, which stops the colour clear), --fps 30 and frames with
# bars split as well; nothing temporary is left.
# Usage: jobs_test.sh GLIMMERAX
set -uo pipefail
source "$(dirname "$0")/setup.sh" "$1"

# Every file of folder $1 the same as in $2, and as many.
same_frames() {
  [ "$(ls "$1" | wc -l)" = "$3" ] || fail "$1 holds $(ls "$1" | wc -l) files, not $3"
  [ "$(ls "$2" | wc -l)" = "$3" ] || fail "$2 holds $(ls "$2" | wc -l) files, not $3"
  for f in "$2"/*.png; do
    cmp -s "$f" "$1/$(basename "$f")" || fail "$(basename "$f") of $1 differs from $2"
  done
}

# --- PNG folders: 3 s in three processes, joins at about 1 s and 2 s -----------
run render --demo -o "$work/one" --seconds 3 --jobs 1 -q
[ "$status" = 0 ] || fail "--jobs 1: exit status $status"
run render --demo -o "$work/three" --seconds 3 --jobs 3
[ "$status" = 0 ] || fail "--jobs 3: exit status $status"
same_frames "$work/three" "$work/one" 180
echo "ok: --jobs 3 writes the 180 frames of a one-process render"

# --- F4 (no colour clear from then on), --fps 30, frames with bars ------------------
for jobs in 1 3; do
  run render --demo -o "$work/console$jobs" --seconds 3 --fps 30 --size 720x480 --press F4@1.2 --jobs $jobs -q
  [ "$status" = 0 ] || fail "--press F4@1.2 --jobs $jobs: exit status $status"
done
same_frames "$work/console3" "$work/console1" 90
cmp -s "$work/console1/000050.png" "$work/console1/000051.png" && fail "the console run's frames do not move"
echo "ok: --jobs 3 with the console from 1.2 s, 30 fps and 720x480 frames: the one-process frames"

# --- MP4 -----------------------------------------------------------------------
run render --demo -o "$work/one.mp4" --seconds 3 --jobs 1 -q
[ "$status" = 0 ] || fail "one.mp4: exit status $status"
run render --demo -o "$work/three.mp4" --seconds 3 --jobs 3 -q
[ "$status" = 0 ] || fail "three.mp4 --jobs 3: exit status $status"
streams() { ffprobe -v error -count_frames -show_entries stream=codec_type,codec_name,nb_read_frames,duration -of csv=p=0 "$1"; }
[ "$(streams "$work/three.mp4")" = "$(streams "$work/one.mp4")" ] ||
  fail "streams differ: $(streams "$work/three.mp4" | paste -sd' ') against $(streams "$work/one.mp4" | paste -sd' ')"
three=$(streams "$work/three.mp4")
grep -qx "h264,video,3.000000,180" <<<"$three" || fail "video is not 180 frames, 3 s: $three"
sound() { ffmpeg -v error -i "$1" -map 0:a -f md5 -; }
[ "$(sound "$work/three.mp4")" = "$(sound "$work/one.mp4")" ] || fail "the sound differs from the one-process render's"
# Each frame against the same frame of the one-process MP4: the picture, up to the encoder's noise.
ffmpeg -v error -i "$work/three.mp4" -i "$work/one.mp4" -lavfi "[0:v][1:v]psnr=stats_file=$work/psnr.txt" -f null - ||
  fail "cannot compare the MP4s"
[ "$(wc -l <"$work/psnr.txt")" = 180 ] || fail "compared $(wc -l <"$work/psnr.txt") frames, not 180"
low=$(sed -n 's/.*psnr_avg:\([0-9.inf]*\).*/\1/p' "$work/psnr.txt" | sort -g | head -1)
awk -v d="$low" 'BEGIN { exit !(d == "inf" || d >= 38) }' || fail "a frame is $low dB from the one-process render's"
ls "$work" | grep -qE "jobs-|tmp-" && fail "temporary files left: $(ls "$work")"
echo "ok: three.mp4 has the streams and the sound of one.mp4, every frame at least $low dB from it"

# --- Usage ---------------------------------------------------------------------
run render --demo -o "$work/x.mp4" --seconds 1 --jobs 0
[ "$status" = 2 ] || fail "--jobs 0: exit status $status, not 2"
grep -q -- "--jobs needs a number of processes" "$work/log" || fail "--jobs 0: $(cat "$work/log")"
echo "ok: --jobs 0 refused"
