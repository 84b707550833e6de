#!/usr/bin/env bash
# Our export of a 10 s take against ffmpeg command lines with filter graphs
# making the same picture with the same encoder settings, and against the
# encoder alone; every side held on the same cores the same way
# (bench/on_cores.sh) and run as interleaved pairs, the order turning at
# each pair, so that a busy minute of the machine hits all sides alike.
#   ours       ExportBench: "fps30", "p1080", "h264"
#   hevc       ExportBench: the same export as HEVC (libx265, our settings)
#   geq        the 2560x1440 segment zoomed by zoompan (1x to 2x over 0.5 s
#              from 1.5 s, held, back to 1x by 4.5 s, around the clicks) to
#              1920x1080, the 1440x1080 window scaled and padded in #121214,
#              the two concatenated; the camera cropped square, scaled,
#              masked round per pixel (geq alpha) and overlaid at the bottom
#              right; captions by drawtext on a box; amix of the two audio
#              tracks; libx264 preset medium CRF 18 profile high, AAC 192 kb/s
#              (no cursor highlight or ripples: ours draws them in addition)
#   mask       the same graph with the round mask made once as a still
#              picture and applied by alphamerge, as an ffmpeg user would
#   encoder    our file decoded beforehand to raw yuv420p, then encoded by
#              ffmpeg with the same libx264 settings: encoding alone
#   encoder-hevc  the same for our HEVC file, encoded by ffmpeg with our
#              libx265 settings
#   decode     ffmpeg decoding the take's sources (three videos, two sounds)
#              and doing nothing else: work every export has before it draws
#              anything, which the encoder side does not do
# Goals: the faster graph at least 1.2 x our wall time, ours at most
# 1.15 x the encoder alone; printed beside the min/median/max of the pairs.
# All sides keep both cores busy, so CPU seconds bound the wall time: an
# export that decodes and encodes and draws nothing would spend the decode
# and encoder sides' CPU together. That floor is printed beside the goals
# (as CPU ratios): a goal below it cannot be met by drawing faster, with
# ours ÷ that floor for each codec (at 1, our drawing, mixing and writing
# would cost nothing). Every side, HEVC included, runs once in each pair.
#
# Usage: bench/export_vs_ffmpeg.sh <release-build-dir> [cores, default 2,3] [pairs, default 3]
set -euo pipefail

build=${1:?usage: $0 <release-build-dir> [cores] [pairs]}
cores=${2:-2,3}
pairs=${3:-3}
bench="$build/bench/ExportBench"
[ -x "$bench" ] || { echo "no $bench: build the ExportBench target (Release) first" >&2; exit 1; }
for tool in ffmpeg bc; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }
done
on_cores="$(cd "$(dirname "$0")" && pwd)/on_cores.sh"
# Every process started from here on inherits the given cores.
taskset -cp "$cores" $$ >/dev/null

work=$(mktemp -d /tmp/rendivo-export-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
take="$work/take"

# Wall and CPU seconds (of the command and all its threads): "wall cpu".
timed() {
  "$on_cores" "$cores" /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/last.err" \
    || { cat "$work/last.err" >&2; exit 1; }
  awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$work/time"
}

# Writes the take (not timed) and a first export the encoder's input comes from.
"$on_cores" "$cores" "$bench" --take="$take" --out="$work/warm.mp4" --benchmark_filter='BM_Export/0' \
  >/dev/null 2>"$work/warm.err" || { cat "$work/warm.err" >&2; exit 1; }
ffmpeg -v error -y -i "$work/warm.mp4" -f rawvideo -pix_fmt yuv420p "$work/ours.yuv"
"$on_cores" "$cores" "$bench" --take="$take" --out="$work/warm-hevc.mp4" --benchmark_filter='BM_Export/1' \
  >/dev/null 2>"$work/warm.err" || { cat "$work/warm.err" >&2; exit 1; }
ffmpeg -v error -y -i "$work/warm-hevc.mp4" -f rawvideo -pix_fmt yuv420p "$work/ours-hevc.yuv"

cam=$take/camera.mov
# The zoom factor over time, and the window it keeps around the clicks.
zoom="if(between(it,1.5,4.5),1+min(1,min(it-1.5,4.5-it)/0.5),1)"
screen1="[0:v]trim=0:6,setpts=PTS-STARTPTS,zoompan=z='$zoom':x='min(max(iw*0.3-iw/zoom/2,0),iw-iw/zoom)':y='min(max(ih*0.4-ih/zoom/2,0),ih-ih/zoom)':d=1:s=1920x1080:fps=30[s1];"
screen2="[1:v]setpts=PTS-STARTPTS,scale=-2:1080,pad=1920:1080:(ow-iw)/2:0:color=0x121214,fps=30[s2];"
captions=""
for i in 1 2 3 4; do
  from=$(( (i - 1) * 3 ))
  to=$(echo "$from + 2.5" | bc)
  [ "$i" = 4 ] && to=10
  captions+="drawtext=text='Caption number $i':enable='between(t,$from,$to)':fontcolor=white:fontsize=39:box=1:boxcolor=black@0.6:x=(w-tw)/2:y=h-th-60,"
done
tail="[s1][s2]concat=n=2:v=1:a=0[screen];[screen][cam]overlay=W-w-40:H-h-40:shortest=1,${captions}format=yuv420p[v];[3:a][4:a]amix=inputs=2:normalize=0[a]"
geq_graph="$screen1$screen2[2:v]crop=ih:ih,scale=320:320,format=yuva420p,geq=lum='p(X,Y)':cb='p(X,Y)':cr='p(X,Y)':a='if(lte(hypot(X-160,Y-160),160),255,0)'[cam];$tail"
mask_graph="$screen1$screen2[2:v]crop=ih:ih,scale=320:320[face];[5:v]format=gray[round];[face][round]alphamerge[cam];$tail"
ffmpeg -v error -y -f lavfi -i "color=black:s=320x320,format=gray,geq=lum='if(lte(hypot(X-160,Y-160),160),255,0)'" \
  -frames:v 1 "$work/round.png"

x264=(-c:v libx264 -profile:v high -preset medium -crf 18 -colorspace bt709 -color_primaries bt709 -color_trc bt709)
# Our HEVC settings (FfmpegExportEncoder): preset fast, CRF 22, tagged hvc1.
x265=(-c:v libx265 -preset fast -crf 22 -x265-params log-level=error -tag:v hvc1
      -colorspace bt709 -color_primaries bt709 -color_trc bt709)
inputs=(-i "$take/screen.mov" -i "$take/screen-02.mov" -i "$cam" -i "$take/microphone.mov" -i "$take/systemAudio.mov")
run_side() {  # $1: side; prints "wall cpu"
  case $1 in
    ours) timed "$bench" --take="$take" --out="$work/ours.mp4" --benchmark_filter='BM_Export/0' ;;
    hevc) timed "$bench" --take="$take" --out="$work/ours-hevc.mp4" --benchmark_filter='BM_Export/1' ;;
    geq) timed ffmpeg -hide_banner -nostats -y "${inputs[@]}" -filter_complex "$geq_graph" -map '[v]' -map '[a]' \
           -t 10 "${x264[@]}" -c:a aac -b:a 192k -ar 48000 -ac 2 -movflags +faststart "$work/geq.mp4" ;;
    mask) timed ffmpeg -hide_banner -nostats -y "${inputs[@]}" -loop 1 -i "$work/round.png" \
           -filter_complex "$mask_graph" -map '[v]' -map '[a]' \
           -t 10 "${x264[@]}" -c:a aac -b:a 192k -ar 48000 -ac 2 -movflags +faststart "$work/mask.mp4" ;;
    encoder) timed ffmpeg -hide_banner -nostats -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 30 -i "$work/ours.yuv" \
           "${x264[@]}" -f mp4 "$work/encoder.mp4" ;;
    encoder-hevc) timed ffmpeg -hide_banner -nostats -y -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 30 \
           -i "$work/ours-hevc.yuv" "${x265[@]}" -f mp4 "$work/encoder-hevc.mp4" ;;
    decode) timed ffmpeg -hide_banner -nostats -y "${inputs[@]}" -map 0:v -map 1:v -map 2:v -map 3:a -map 4:a -f null - ;;
  esac
}

sides=(ours geq mask encoder decode hevc encoder-hevc)
declare -A wall cpu
for pair in $(seq "$pairs"); do
  # Turn the order at every pair: no side always runs first.
  shift_by=$(( (pair - 1) % ${#sides[@]} ))
  order=("${sides[@]:$shift_by}" "${sides[@]:0:$shift_by}")
  for side in "${order[@]}"; do
    read -r w c < <(run_side "$side")
    wall[$side]+="$w "
    cpu[$side]+="$c "
  done
  geq_over=$(echo "${wall[geq]}" | awk '{print $NF}')
  printf "pair %d: ours %s s, geq %s s, mask %s s, encoder %s s, decode %s s, hevc %s s, encoder-hevc %s s (wall)\n" \
    "$pair" "$(echo "${wall[ours]}" | awk '{print $NF}')" "$geq_over" \
    "$(echo "${wall[mask]}" | awk '{print $NF}')" "$(echo "${wall[encoder]}" | awk '{print $NF}')" \
    "$(echo "${wall[decode]}" | awk '{print $NF}')" "$(echo "${wall[hevc]}" | awk '{print $NF}')" \
    "$(echo "${wall[encoder-hevc]}" | awk '{print $NF}')"
done

# min/median/max of a list of numbers.
spread() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f/%.2f/%.2f", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
# Per-pair ratios a[i] / b[i].
ratios() { paste -d' ' <(echo "$1" | tr ' ' '\n' | grep .) <(echo "$2" | tr ' ' '\n' | grep .) | awk '{ printf "%.3f ", $1 / $2 }'; }
# Per pair, the faster of the two graphs.
faster=$(paste -d' ' <(echo "${wall[geq]}" | tr ' ' '\n' | grep .) <(echo "${wall[mask]}" | tr ' ' '\n' | grep .) \
         | awk '{ printf "%s ", ($1 < $2 ? $1 : $2) }')

echo "$pairs pairs on cores $cores, min/median/max:"
for side in "${sides[@]}"; do
  printf "  %-12s wall %s s  cpu %s s\n" "$side" "$(echo "${wall[$side]}" | spread)" "$(echo "${cpu[$side]}" | spread)"
done
printf "geq / ours          %s  (goal >= 1.2)\n" "$(ratios "${wall[geq]}" "${wall[ours]}" | spread)"
printf "mask / ours         %s  (goal >= 1.2)\n" "$(ratios "${wall[mask]}" "${wall[ours]}" | spread)"
printf "faster graph / ours %s  (goal >= 1.2)\n" "$(ratios "$faster" "${wall[ours]}" | spread)"
printf "ours / encoder      %s  (goal <= 1.15)\n" "$(ratios "${wall[ours]}" "${wall[encoder]}" | spread)"
printf "hevc / encoder-hevc %s  (wall; HEVC, the same comparison)\n" \
  "$(ratios "${wall[hevc]}" "${wall[encoder-hevc]}" | spread)"
printf "cpu ours - encoder  %s s\n" "$(paste -d' ' <(echo "${cpu[ours]}" | tr ' ' '\n' | grep .) \
  <(echo "${cpu[encoder]}" | tr ' ' '\n' | grep .) | awk '{ printf "%.2f ", $1 - $2 }' | spread)"
# Per pair, the CPU of decoding and encoding alone, and the faster graph's CPU.
floor=$(paste -d' ' <(echo "${cpu[encoder]}" | tr ' ' '\n' | grep .) <(echo "${cpu[decode]}" | tr ' ' '\n' | grep .) \
        | awk '{ printf "%.3f ", $1 + $2 }')
floor_hevc=$(paste -d' ' <(echo "${cpu[encoder-hevc]}" | tr ' ' '\n' | grep .) <(echo "${cpu[decode]}" | tr ' ' '\n' | grep .) \
        | awk '{ printf "%.3f ", $1 + $2 }')
faster_cpu=$(paste -d' ' <(echo "${wall[geq]}" | tr ' ' '\n' | grep .) <(echo "${wall[mask]}" | tr ' ' '\n' | grep .) \
             <(echo "${cpu[geq]}" | tr ' ' '\n' | grep .) <(echo "${cpu[mask]}" | tr ' ' '\n' | grep .) \
             | awk '{ printf "%s ", ($1 < $2 ? $3 : $4) }')
echo "floor (decode + encoder, cpu): what an export that drew nothing would reach"
printf "  (decode + encoder) / encoder   %s  (cpu; the goal ours / encoder <= 1.15 needs this below it)\n" \
  "$(ratios "$floor" "${cpu[encoder]}" | spread)"
printf "  faster graph / (decode + enc.) %s  (cpu; the goal faster graph / ours >= 1.2 needs this above it)\n" \
  "$(ratios "$faster_cpu" "$floor" | spread)"
printf "  ours - (decode + encoder)      %s s cpu: our drawing, mixing and writing\n" \
  "$(paste -d' ' <(echo "${cpu[ours]}" | tr ' ' '\n' | grep .) <(echo "$floor" | tr ' ' '\n' | grep .) \
     | awk '{ printf "%.2f ", $1 - $2 }' | spread)"
printf "  ours / (decode + encoder)      %s  (cpu; 1 would be drawing, mixing and writing for free)\n" \
  "$(ratios "${cpu[ours]}" "$floor" | spread)"
printf "  hevc / (decode + encoder-hevc) %s  (cpu; the same for HEVC)\n" "$(ratios "${cpu[hevc]}" "$floor_hevc" | spread)"
