#!/usr/bin/env bash
# The headless render, end to end: an MP4 of the demo checked with ffprobe
# (H.264 in yuv420p, AAC, the length asked for), PNG folders with seconds x fps
# frames, two renders of the same seconds giving the same frames, and the
# errors that leave nothing behind.
# Usage: render_test.sh GLIMMERAX
set -uo pipefail
source "$(dirname "$0")/setup.sh" "$1"

mkdir "$work/err"

# --- MP4 ---------------------------------------------------------------------
run render --demo -o "$work/out.mp4" --seconds 2
[ "$status" = 0 ] || fail "render to out.mp4: exit status $status"
[ -f "$work/out.mp4" ] || fail "no out.mp4"
probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=noprint_wrappers=1:nokey=1 "$work/out.mp4"; }
[ "$(probe v:0 stream=codec_name)" = h264 ] || fail "video is $(probe v:0 stream=codec_name), not h264"
[ "$(probe v:0 stream=pix_fmt)" = yuv420p ] || fail "pixels are $(probe v:0 stream=pix_fmt), not yuv420p"
[ "$(probe v:0 stream=width,height | paste -sd x)" = 640x480 ] || fail "picture is not 640x480"
[ "$(probe v:0 stream=nb_frames)" = 120 ] || fail "video has $(probe v:0 stream=nb_frames) frames, not 120"
[ "$(probe a:0 stream=codec_name)" = aac ] || fail "audio is $(probe a:0 stream=codec_name), not aac"
duration=$(probe v:0 format=duration)
awk -v d="$duration" 'BEGIN { exit !(d > 1.95 && d < 2.1) }' || fail "duration $duration, not 2 s"
audio=$(probe a:0 stream=duration)
awk -v d="$audio" 'BEGIN { exit !(d > 1.9 && d < 2.1) }' || fail "audio lasts $audio s, not 2"
# The music is in it: not silence.
volume=$(ffmpeg -hide_banner -i "$work/out.mp4" -map 0:a -af volumedetect -f null - 2>&1 | sed -n 's/.*max_volume: \(-*[0-9.]*\) dB.*/\1/p')
awk -v v="$volume" 'BEGIN { exit !(v > -20) }' || fail "the music is missing (max volume $volume dB)"
# stderr is a log file: the summary line alone, no progress bar.
[ "$(grep -c . "$work/log")" = 1 ] && grep -q "^glimmerax: wrote $work/out.mp4: 120 frames, 2.00 s of show in " "$work/log" ||
  fail "the log holds more or less than the summary: $(cat "$work/log")"
ls "$work" | grep -q tmp && fail "temporary files left: $(ls "$work")"
# On a terminal the progress bar is drawn.
script -qec "$(printf '%q ' "$glimmerax" render --demo -o "$work/tty.mp4" --seconds 0.5)" /dev/null >"$work/log" 2>&1
grep -q "100%" "$work/log" || fail "no progress bar on a terminal"
rm -f "$work/tty.mp4"
echo "ok: out.mp4 h264 yuv420p 640x480, 120 frames, aac, $duration s, max volume $volume dB; the bar only on a terminal"

# --- Esc ends the render: the picture and the music stop there, the summary says so ------
# OUTPUT | arguments | frames | summary's end | whether -q
esc_cases=(
  "esc.mp4|--seconds 3 --press Esc@1|61|1.02"
  "escpng|--seconds 1.5 --press Esc@0.5 -q|31|0.52"
  "escfrom.mp4|--seconds 3 --from 1 --press Esc@1.5 -q|31|1.52"
)
for c in "${esc_cases[@]}"; do
  IFS='|' read -r name args frames at <<<"$c"
  # shellcheck disable=SC2086  # the arguments hold no spaces
  run render --demo -o "$work/$name" $args
  [ "$status" = 0 ] || fail "$name: exit status $status"
  [ "$(grep -c . "$work/log")" = 1 ] && grep -q "^glimmerax: wrote $work/$name: $frames frames, .*, ended by the plug-in at $at s$" "$work/log" ||
    fail "$name: the summary does not tell where the plug-in ended: $(cat "$work/log")"
  case $name in
    *.mp4)
      v=$(ffprobe -v error -select_streams v:0 -show_entries stream=nb_frames -of csv=p=0 "$work/$name")
      vd=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$work/$name")
      ad=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$work/$name")
      [ "$v" = "$frames" ] || fail "$name: $v video frames, not $frames"
      awk -v a="$ad" -v v="$vd" 'BEGIN { d = a - v; exit !(d < 0.03 && d > -0.03) }' ||
        fail "$name: the music lasts $ad s, the picture $vd s"
      ;;
    *) [ "$(ls "$work/$name" | wc -l)" = "$frames" ] || fail "$name: $(ls "$work/$name" | wc -l) frames, not $frames" ;;
  esac
  rm -rf "${work:?}/$name"
done
# At 8000 Hz a packet of ffmpeg's audio reader is an eighth of a second: the
# picture must not wait for music held back, and the music still ends with it.
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=100:sample_rate=8000:duration=3" "$work/low.wav"
run render "$work/low.wav" -o "$work/low.mp4" --press Esc@1 -q
[ "$status" = 0 ] || fail "8000 Hz, Esc: exit status $status"
vd=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$work/low.mp4")
ad=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$work/low.mp4")
awk -v a="$ad" -v v="$vd" 'BEGIN { d = a - v; exit !(d < 0.13 && d > -0.13) }' || fail "8000 Hz: the music lasts $ad s, the picture $vd s"
rm -f "$work/low.mp4" "$work/low.wav"
run render --demo -o "$work/err/early.mp4" --from 1 --seconds 1 --press Esc@0.5
[ "$status" = 1 ] && grep -q "ended the show at 0.52 s, before the first frame to write; nothing written" "$work/log" ||
  fail "Esc before --from: status $status, $(cat "$work/log")"
[ -z "$(ls "$work/err")" ] || fail "Esc before --from left: $(ls "$work/err")"
echo "ok: Esc ends a render where it is pressed, music and picture alike, and the summary (even with -q) says where"

# --- PNG folders: frame count = seconds x fps ----------------------------------
run render --demo -o "$work/frames60" --seconds 2 -q
[ "$status" = 0 ] || fail "render to frames60: exit status $status"
[ ! -s "$work/log" ] || fail "-q printed: $(cat "$work/log")"
[ "$(ls "$work/frames60" | wc -l)" = 120 ] || fail "frames60 holds $(ls "$work/frames60" | wc -l) files, not 120"
[ -f "$work/frames60/000000.png" ] && [ -f "$work/frames60/000119.png" ] || fail "frames60 is not numbered 000000..000119"
[ "$(ffprobe -v error -show_entries stream=codec_name,width,height -of csv=p=0 "$work/frames60/000060.png")" = png,640,480 ] ||
  fail "000060.png is not a 640 x 480 PNG"
run render --demo -o "$work/frames30" --seconds 2 --fps 30 -q
[ "$status" = 0 ] || fail "render to frames30: exit status $status"
[ "$(ls "$work/frames30" | wc -l)" = 60 ] || fail "frames30 holds $(ls "$work/frames30" | wc -l) files, not 60"
# --fps 30 keeps every second frame of the same run.
cmp -s "$work/frames30/000010.png" "$work/frames60/000020.png" || fail "--fps 30 frame 10 is not frame 20 at 60"
echo "ok: 120 PNGs at 60 fps, 60 at 30 fps, the 30 fps frames are every second 60 fps frame"

# --- --size: the same picture, larger, and pillarboxed -------------------------------
# Frame 60 of a 1440x1080 MP4, scaled down, against frame 60 of the 640x480
# PNGs: the same picture within the encoder's and the rasteriser's loss
# (measured: about 49 dB; the neighbouring frame 43 dB, 40 frames on 24 dB).
psnr_of() {  # psnr_of VIDEO FILTER PNG: PSNR in dB of frame 60 of VIDEO through FILTER against PNG
  ffmpeg -hide_banner -i "$1" -i "$3" -filter_complex "[0:v]select=eq(n\,60),$2,scale=640:480:flags=area[a];[a][1:v]psnr" \
    -frames:v 1 -f null - 2>&1 | sed -n 's/.*average:\([0-9.]*\).*/\1/p'
}
size_of() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$1"; }
run render --demo -o "$work/hd.mp4" --seconds 1.1 --size 1440x1080 -q
[ "$status" = 0 ] || fail "--size 1440x1080: exit status $status"
[ "$(size_of "$work/hd.mp4")" = 1440x1080 ] || fail "--size 1440x1080 made $(size_of "$work/hd.mp4")"
db=$(psnr_of "$work/hd.mp4" null "$work/frames60/000060.png")
awk -v d="$db" 'BEGIN { exit !(d > 40) }' || fail "1440x1080 frame 60 is not the 640x480 picture (PSNR ${db:-none} dB)"
run render --demo -o "$work/wide.mp4" --seconds 1.1 --size 1920x1080 -q
[ "$status" = 0 ] || fail "--size 1920x1080: exit status $status"
[ "$(size_of "$work/wide.mp4")" = 1920x1080 ] || fail "--size 1920x1080 made $(size_of "$work/wide.mp4")"
wdb=$(psnr_of "$work/wide.mp4" "crop=1440:1080:240:0" "$work/frames60/000060.png")
awk -v d="$wdb" 'BEGIN { exit !(d > 40) }' || fail "1920x1080's middle is not the 640x480 picture (PSNR ${wdb:-none} dB)"
for bar in 0 1680; do
  ymax=$(ffmpeg -hide_banner -i "$work/wide.mp4" -vf "select=eq(n\,60),crop=240:1080:$bar:0,signalstats,metadata=print:key=lavfi.signalstats.YMAX" \
    -frames:v 1 -f null - 2>&1 | sed -n 's/.*YMAX=\([0-9]*\).*/\1/p')
  [ -n "$ymax" ] && [ "$ymax" -le 20 ] || fail "1920x1080: the bar at x=$bar is not black (brightest ${ymax:-none})"
done
echo "ok: --size 1440x1080 is the picture scaled ($db dB), 1920x1080 the same between black bars ($wdb dB)"

# --- --from: the show's first seconds drawn, not written ------------------------------
run render --demo -o "$work/from1" --from 1 --seconds 1 -q
[ "$status" = 0 ] || fail "--from 1: exit status $status"
[ "$(ls "$work/from1" | wc -l)" = 60 ] || fail "--from 1 --seconds 1 wrote $(ls "$work/from1" | wc -l) frames, not 60"
cmp -s "$work/from1/000000.png" "$work/frames60/000060.png" || fail "--from 1: the first frame is not frame 60 of a render from 0"
cmp -s "$work/from1/000059.png" "$work/frames60/000119.png" || fail "--from 1: the last frame is not frame 119 of a render from 0"
# The demo loops as long as --seconds asks, --loop or not (it is 230.3 s long).
run render --demo -o "$work/from.mp4" --start 229.5 --seconds 1.5 -q
[ "$status" = 0 ] || fail "--start 229.5: exit status $status"
fa=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$work/from.mp4")
awk -v d="$fa" 'BEGIN { exit !(d > 1.4 && d < 1.6) }' || fail "--start 229.5 --seconds 1.5: audio lasts $fa s, not 1.5"
fv=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$work/from.mp4")
[ "$fv" = 90 ] || fail "--start 229.5 --seconds 1.5: $fv frames, not 90"
[ ! -s "$work/log" ] || fail "--start 229.5 with -q printed: $(cat "$work/log")"
# A file ends at its end unless --loop, and the summary says so even with -q.
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=100:sample_rate=8000:duration=1" "$work/short.wav"
run render "$work/short.wav" -o "$work/short" --seconds 2 -q
[ "$status" = 0 ] || fail "a 1 s file, --seconds 2: exit status $status"
[ "$(ls "$work/short" | wc -l)" = 60 ] || fail "a 1 s file, --seconds 2: $(ls "$work/short" | wc -l) frames, not 60"
grep -q "^glimmerax: wrote $work/short: 60 frames, 1.00 s of show in .*, the end of the sound (--seconds asked for 2.00 s; --loop goes on)$" "$work/log" ||
  fail "a 1 s file, --seconds 2: the summary does not say the sound ended: $(cat "$work/log")"
rm -rf "$work/short" "$work/short.wav"
echo "ok: --from 1 writes frames 60 to 119 of the show, the demo loops past its end, a file's end is told"

# --- determinism: two renders of the same 3 seconds -----------------------------
run render --demo -o "$work/a" --seconds 3 --start 30 -q
[ "$status" = 0 ] || fail "render a: exit status $status"
run render --demo -o "$work/b" --seconds 3 --start 30 -q
[ "$status" = 0 ] || fail "render b: exit status $status"
[ "$(ls "$work/a" | wc -l)" = 180 ] || fail "a holds $(ls "$work/a" | wc -l) files, not 180"
diff -rq "$work/a" "$work/b" >/dev/null || fail "two renders of the same 3 seconds differ: $(diff -rq "$work/a" "$work/b" | head -3)"
distinct=$(md5sum "$work"/a/*.png | awk '{print $1}' | sort -u | wc -l)
[ "$distinct" -gt 1 ] || fail "all 180 frames are the same picture"
echo "ok: two renders of 3 s are the same frame for frame ($distinct distinct frames)"

# --- a file source ------------------------------------------------------------
ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=60:sample_rate=48000:duration=1.5" -ac 1 "$work/tone.flac"
run render "$work/tone.flac" -o "$work/tone" -q
[ "$status" = 0 ] || fail "render of tone.flac: exit status $status"
[ "$(ls "$work/tone" | wc -l)" = 90 ] || fail "1.5 s of tone.flac gave $(ls "$work/tone" | wc -l) frames, not 90"
echo "ok: a 1.5 s FLAC renders to 90 frames"

# --- errors: one line, status 2, nothing left under the output's name ------------
expect_error() {  # expect_error STATUS PATTERN ARGS...
  local want=$1 pattern=$2
  shift 2
  run "$@"
  [ "$status" = "$want" ] || fail "$*: exit status $status, not $want"
  grep -q -- "$pattern" "$work/log" || fail "$*: no '$pattern' in: $(cat "$work/log")"
  [ "$(grep -c . "$work/log")" = 1 ] || fail "$*: more than one line: $(cat "$work/log")"
}
expect_error 2 "missing.ogg: cannot be read" render "$work/missing.ogg" -o "$work/err/x.mp4"
echo "not sound" >"$work/bad.wav"
expect_error 2 "bad.wav: not an audio file" render "$work/bad.wav" -o "$work/err/x.mp4"
expect_error 2 "does not exist" render --demo -o "$work/no/such/folder/x.mp4" --seconds 1
expect_error 2 "past the end" render --demo -o "$work/err/x.mp4" --start 500
expect_error 2 "needs an output" render --demo
expect_error 2 "fps must be" render --demo -o "$work/err/x" --fps 24
expect_error 2 "needs WIDTHxHEIGHT" render --demo -o "$work/err/x.mp4" --size 1440
expect_error 2 "needs WIDTHxHEIGHT" render --demo -o "$work/err/x.mp4" --size 1440x
expect_error 2 "needs WIDTHxHEIGHT" render --demo -o "$work/err/x.mp4" --size 1440X1080
expect_error 2 "needs WIDTHxHEIGHT" render --demo -o "$work/err/x.mp4" --size -640x480
expect_error 2 "needs WIDTHxHEIGHT" render --demo -o "$work/err/x.mp4" --size 0x0
expect_error 2 "too small" render --demo -o "$work/err/x.mp4" --size 320x200
expect_error 2 "too large" render --demo -o "$work/err/x.mp4" --size 3842x2160
expect_error 2 "too large" render --demo -o "$work/err/x.mp4" --size 2880x2162
expect_error 2 "narrower than the 4:3 picture (at least 1440x1080)" render --demo -o "$work/err/x.mp4" --size 1080x1080
expect_error 2 "needs even numbers" render --demo -o "$work/err/x.mp4" --size 1441x1080
expect_error 2 "needs even numbers" render --demo -o "$work/err/x.mp4" --size 1442x1081
expect_error 2 "does not belong" play --demo --size 1440x1080
expect_error 2 "from 500: past the end of the sound" render --demo -o "$work/err/x.mp4" --from 500
expect_error 2 "from needs a time" render --demo -o "$work/err/x.mp4" --from 1e3
gx_env="PATH=$work/empty-path" expect_error 2 "ffmpeg not found" render --demo -o "$work/err/x.mp4" --seconds 1
[ -z "$(ls "$work/err")" ] || fail "errors left files: $(ls "$work/err")"
echo "ok: bad input and output end with status 2 and one line, leaving nothing"

# --- a missing gfx pack: the plug-in's fatal report, status 1, nothing written ----
mkdir "$work/empty-root"
run render --demo -o "$work/err/x.mp4" --seconds 1 --root "$work/empty-root"
[ "$status" = 1 ] || fail "missing gfx: exit status $status, not 1"
grep -q "^Plug-In: ERROR: " "$work/log" || fail "missing gfx: no fatal report in: $(cat "$work/log")"
[ -z "$(ls "$work/err")" ] || fail "the failed render left: $(ls "$work/err")"
echo "ok: a missing gfx pack ends with 1 and the plug-in's report, leaving nothing"

# --- Ctrl+C, SIGTERM and SIGHUP (a closed terminal): status 130, nothing left -----------
for sig in INT TERM HUP; do
  "$glimmerax" render --demo -o "$work/err/cut.mp4" -q 2>"$work/log" &
  pid=$!
  for _ in $(seq 100); do [ -n "$(ls "$work/err")" ] && break; sleep 0.1; done  # writing has begun
  sleep 0.3
  kill -"$sig" "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 130 ] || fail "SIG$sig during a render: exit status $status, not 130"
  [ -z "$(ls "$work/err")" ] || fail "SIG$sig left: $(ls "$work/err")"
done
echo "ok: Ctrl+C, SIGTERM and SIGHUP end a render with 130 and leave nothing"

# --- key presses in virtual time -----------------------------------------------
# frames60 is the same 2 s with no key pressed. F5 from the start hides the HUD
# in every frame; F1 at 1 s leaves the frames before it as they were.
run render --demo -o "$work/nohud" --seconds 2 -q --press F5
[ "$status" = 0 ] || fail "--press F5: exit status $status"
cmp -s "$work/nohud/000000.png" "$work/frames60/000000.png" && fail "--press F5: the first frame still shows the HUD"
cmp -s "$work/nohud/000090.png" "$work/frames60/000090.png" && fail "--press F5: frame 90 still shows the HUD"
run render --demo -o "$work/help" --seconds 2 -q --press F1@1
[ "$status" = 0 ] || fail "--press F1@1: exit status $status"
cmp -s "$work/help/000059.png" "$work/frames60/000059.png" || fail "--press F1@1: frame 59 changed before the press"
cmp -s "$work/help/000060.png" "$work/frames60/000060.png" && fail "--press F1@1: no help in frame 60"
cmp -s "$work/help/000119.png" "$work/frames60/000119.png" && fail "--press F1@1: no help in frame 119"
echo "ok: --press F5 hides the HUD from the first frame, --press F1@1 shows the help from frame 60 on"
