#!/usr/bin/env bash
# render --jobs: a run split across processes draws the pictures of a
# one-process run, frame for frame, at the joins and between them; PNG
# folders hold the same files, an MP4 the same number of frames, the same
# length and the same sound, its pictures within the encoder's noise of the
# one-process MP4 (each segment is encoded on its own, from a key frame);
# the console (F4, which stops the colour clear), --fps 30 and frames with
# bars split as well; nothing temporary is left. Interruptions, as a signal
# to the render or to one of its jobs, for each kind of output: the render
# and its jobs end at once, and nothing is left (after SIGKILL of the
# render, once the next render into the same place has run).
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

# --- One progress bar for the whole run, moving from the start -----------------------
script -qec "$(printf '%q ' "$glimmerax" render --demo -o "$work/bar.mp4" --seconds 3 --jobs 2)" /dev/null >"$work/log" 2>&1
percents=$(tr '\r' '\n' <"$work/log" | sed -n 's/^\[[#-]*\] *\([0-9]*\)%.*/\1/p' | uniq)
[ "$(grep -vcx 100 <<<"$percents")" -ge 3 ] && [ "$(tail -1 <<<"$percents")" = 100 ] && sort -nc <<<"$percents" ||
  fail "the bar of a split render: $(paste -sd' ' <<<"$percents")"
rm -f "$work/bar.mp4"
echo "ok: one bar for the split run: $(paste -sd' ' <<<"$percents")"

# --- Usage ---------------------------------------------------------------------
run render --demo -o "$work/x.mp4" --seconds 1 --jobs 0
[ "$status" = 2 ] || fail "--jobs 0: exit status $status, not 2"
grep -q -- "--jobs needs a number of processes" "$work/log" || fail "--jobs 0: $(cat "$work/log")"
echo "ok: --jobs 0 refused"

# --- Interruptions: signal x target x output kind -------------------------------
# Whether process $1 is running (not gone, not a zombie).
alive() { [ -e "/proc/$1" ] && ! awk '{ exit !($3 == "Z") }' "/proc/$1/stat" 2>/dev/null; }
# Waits, a bounded number of times, for the command "$@" to hold.
wait_for() {
  local i
  for ((i = 0; i < 1200; i++)); do "$@" && return 0; sleep 0.05; done
  return 1
}
jobs_of() { ps -o pid=,comm= --ppid "$1" | awk '$2 == "glimmerax-job" { print $1 }' | sort -n; }
two_jobs_writing() {
  [ "$(jobs_of "$pid" | wc -l)" = 2 ] && [ -n "$(find "$place" -type f \( -name '*.png' -o -name 'segment-*' \) -size +0 -print -quit 2>/dev/null)" ]
}
none_alive() { for p in "$@"; do alive "$p" && return 1; done; return 0; }
# signal | target | output | exit status (- when the render itself is killed)
interruptions=(
  "TERM|render|mp4|130"
  "INT|render|png|130"
  "HUP|render|mp4|130"
  "KILL|render|mp4|-"
  "KILL|render|png|-"
  "TERM|job|png|130"
  "KILL|job|png|1"
  "KILL|job|mp4|1"
)
for c in "${interruptions[@]}"; do
  IFS='|' read -r sig target kind want <<<"$c"
  row="SIG$sig to the $target, $kind"
  place="$work/int"
  rm -rf "$place" && mkdir "$place"
  out="$place/show"
  [ "$kind" = mp4 ] && out="$place/show.mp4"
  "$glimmerax" render --demo --loop --seconds 3600 --jobs 2 -o "$out" 2>"$work/log" &
  pid=$!
  wait_for two_jobs_writing || { kill -KILL "$pid"; fail "$row: no two jobs named glimmerax-job writing frames"; }
  mapfile -t jobs < <(jobs_of "$pid")
  if [ "$target" = render ]; then kill -"$sig" "$pid"; else kill -"$sig" "${jobs[0]}"; fi
  wait_for none_alive "$pid" || { kill -KILL "$pid" "${jobs[@]}"; fail "$row: the render goes on"; }
  { wait "$pid"; } 2>/dev/null
  status=$?
  wait_for none_alive "${jobs[@]}" || { kill -KILL "${jobs[@]}"; fail "$row: its jobs go on"; }
  if [ "$want" = - ]; then
    # What the killed render left goes with the next render into the same place.
    run render --demo --seconds 0.2 -o "$out" -q
    [ "$status" = 0 ] || fail "$row: the next render: exit status $status"
    [ "$(ls -A "$place")" = "$(basename "$out")" ] || fail "$row: left after the next render: $(ls -A "$place" | paste -sd' ')"
  else
    [ "$status" = "$want" ] || fail "$row: exit status $status, not $want"
    if [ "$want" = 130 ]; then
      [ "$(grep -c 'interrupted; nothing written' "$work/log")" = 1 ] || fail "$row: not one 'interrupted' line"
    else
      grep -q "ended by signal 9" "$work/log" || fail "$row: the killed job is not told"
    fi
    [ -z "$(ls -A "$place")" ] || fail "$row: left: $(find "$place" | head -5 | paste -sd' ')"
  fi
  echo "ok: $row"
done
rm -rf "$place"

# --- A full disk while the segments are joined: the one-process render's status and one line ------
# A file system one and a half times the MP4's size holds the segments but not their join.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  run render --demo --seconds 2 --jobs 2 -o "$work/full.mp4" -q
  [ "$status" = 0 ] || fail "full.mp4: exit status $status"
  size=$(($(stat -c %s "$work/full.mp4") * 3 / 2 / 1024))
  mkdir "$work/disk"
  unshare -m sh -c 'mount -t tmpfs -o size="$1"k tmpfs "$2" && shift 2 && "$@"; echo $? >"$0.status"; ls -A "$0" >"$0.left"' \
    "$work/disk" "$size" "$work/disk" "$glimmerax" render --demo --seconds 2 --jobs 2 -o "$work/disk/x.mp4" 2>"$work/log"
  [ "$(cat "$work/disk.status")" = 2 ] || fail "a full disk while joining: exit status $(cat "$work/disk.status"), not 2"
  [ "$(grep -c . "$work/log")" = 1 ] && grep -qF "$work/disk/x.mp4: cannot be written: No space left on device" "$work/log" || fail "a full disk while joining: not our one line"
  [ ! -s "$work/disk.left" ] || fail "a full disk while joining: left $(cat "$work/disk.left")"
  echo "ok: a full disk while joining: status 2, one line naming the output"
else
  echo "skip: a full disk while joining (needs root and a mount namespace)"
fi
