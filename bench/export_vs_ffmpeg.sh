#!/usr/bin/env bash
# Our export of a 10 s take against one ffmpeg command line with a filter
# graph making the same picture with the same encoder settings, and against
# the encoder alone; everything pinned to two cores and measured in one run.
#   ours       ExportBench: "fps30", "p1080", "h264" (and once "hevc")
#   peer       the 2560x1440 segment cropped to the zoom window over the zoom's
#              time and scaled to 1920x1080, the 1440x1080 window scaled and
#              padded in #121214, the two concatenated; the camera cropped
#              square, scaled, masked round (geq alpha) and overlaid at the
#              bottom right; captions by drawtext on a box; amix of the two
#              audio tracks; libx264 preset medium CRF 18, AAC 192 kb/s
#              (no cursor highlight or ripples: ours draws them in addition)
#   encoder    our file decoded beforehand to raw yuv420p, then encoded by
#              ffmpeg with the same libx264 settings: encoding alone
# Goals: ours at most 1/1.2 of the peer's wall time and at most 1.15 x the
# encoder alone.
#
# Usage: bench/export_vs_ffmpeg.sh <release-build-dir>
set -euo pipefail

build=${1:?usage: $0 <release-build-dir>}
bench="$build/bench/ExportBench"
[ -x "$bench" ] || { echo "no $bench: build the ExportBench target (Release) first" >&2; exit 1; }
for tool in ffmpeg taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/rendivo-export-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
take="$work/take"
pin="taskset -c 0,1"

# Wall and CPU seconds of one command: "wall cpu".
timed() {
  local start end cpu0 cpu1 me=$BASHPID
  start=$(date +%s.%N)
  cpu0=$(awk '{print $14+$15+$16+$17}' /proc/$me/stat)
  "$@" >/dev/null 2>"$work/last.err" || { cat "$work/last.err" >&2; exit 1; }
  end=$(date +%s.%N)
  cpu1=$(awk '{print $14+$15+$16+$17}' /proc/$me/stat)
  echo "$(echo "$end - $start" | bc -l) $(echo "($cpu1 - $cpu0) / $(getconf CLK_TCK)" | bc -l)"
}

# Writes the take (not timed), then times ours.
$pin "$bench" --take="$take" --out="$work/warm.mp4" --benchmark_filter='BM_Export/0' >/dev/null
read -r ours_wall ours_cpu < <(timed $pin "$bench" --take="$take" --out="$work/ours.mp4" --benchmark_filter='BM_Export/0')
read -r hevc_wall hevc_cpu < <(timed $pin "$bench" --take="$take" --out="$work/ours-hevc.mp4" --benchmark_filter='BM_Export/1')

cam=$take/camera.mov
graph="[0:v]trim=0:6,setpts=PTS-STARTPTS,crop='if(between(t,1.5,4.5),1280,2560)':'if(between(t,1.5,4.5),720,1440)':'if(between(t,1.5,4.5),400,0)':'if(between(t,1.5,4.5),360,0)',scale=1920:1080,fps=30[s1];\
[1:v]setpts=PTS-STARTPTS,scale=-2:1080,pad=1920:1080:(ow-iw)/2:0:color=0x121214,fps=30[s2];\
[s1][s2]concat=n=2:v=1:a=0[screen];\
[2:v]crop=ih:ih,scale=320:320,format=yuva420p,geq=lum='p(X,Y)':cb='p(X,Y)':cr='p(X,Y)':a='if(lte(hypot(X-160,Y-160),160),255,0)'[cam];\
[screen][cam]overlay=W-w-40:H-h-40:shortest=1,\
drawtext=text='Caption number 1':enable='between(t,0,2.5)':fontcolor=white:fontsize=39:box=1:boxcolor=black@0.6:x=(w-tw)/2:y=h-th-60,\
drawtext=text='Caption number 2':enable='between(t,3,5.5)':fontcolor=white:fontsize=39:box=1:boxcolor=black@0.6:x=(w-tw)/2:y=h-th-60,\
drawtext=text='Caption number 3':enable='between(t,6,8.5)':fontcolor=white:fontsize=39:box=1:boxcolor=black@0.6:x=(w-tw)/2:y=h-th-60,\
drawtext=text='Caption number 4':enable='between(t,9,10)':fontcolor=white:fontsize=39:box=1:boxcolor=black@0.6:x=(w-tw)/2:y=h-th-60,\
format=yuv420p[v];\
[3:a][4:a]amix=inputs=2:normalize=0[a]"
read -r peer_wall peer_cpu < <(timed $pin ffmpeg -hide_banner -nostats -y \
  -i "$take/screen.mov" -i "$take/screen-02.mov" -i "$cam" -i "$take/microphone.mov" -i "$take/systemAudio.mov" \
  -filter_complex "$graph" -map '[v]' -map '[a]' -t 10 \
  -c:v libx264 -profile:v high -preset medium -crf 18 -colorspace bt709 -color_primaries bt709 -color_trc bt709 \
  -c:a aac -b:a 192k -ar 48000 -ac 2 -movflags +faststart "$work/peer.mp4")

ffmpeg -hide_banner -nostats -y -i "$work/ours.mp4" -f rawvideo -pix_fmt yuv420p "$work/ours.yuv" 2>/dev/null
read -r enc_wall enc_cpu < <(timed $pin ffmpeg -hide_banner -nostats -y \
  -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 30 -i "$work/ours.yuv" \
  -c:v libx264 -profile:v high -preset medium -crf 18 -f mp4 "$work/encoder.mp4")

printf "ours (h264)   wall %6.2f s  cpu %6.2f s\n" "$ours_wall" "$ours_cpu"
printf "ours (hevc)   wall %6.2f s  cpu %6.2f s\n" "$hevc_wall" "$hevc_cpu"
printf "peer ffmpeg   wall %6.2f s  cpu %6.2f s\n" "$peer_wall" "$peer_cpu"
printf "encoder alone wall %6.2f s  cpu %6.2f s\n" "$enc_wall" "$enc_cpu"
printf "peer / ours    %.2f (goal >= 1.2)\n" "$(echo "$peer_wall / $ours_wall" | bc -l)"
printf "ours / encoder %.2f (goal <= 1.15)\n" "$(echo "$ours_wall / $enc_wall" | bc -l)"
