# Sourced by the scripts that give ffmpeg our movie writer's encoder settings
# (FfmpegMovieWriter, a track at the frame rate such as the screen's):
#   writer_codec_args <hevc|h264> <cores>
# sets the array codec_args to ffmpeg's options for that codec on that many
# cores. Frame threads: 60 % of the cores, at least three (or all of fewer),
# at most six; libx265 without its worker pool, libx264 without lookahead.
writer_codec_args() {
  local codec=$1 ncores=$2 threads
  threads=$(( (ncores * 6 + 9) / 10 ))
  (( threads >= (ncores < 3 ? ncores : 3) )) || threads=$(( ncores < 3 ? ncores : 3 ))
  (( threads <= 6 )) || threads=6
  if [ "$codec" = hevc ]; then
    codec_args=(-c:v libx265 -preset ultrafast -forced-idr 1 -x265-params
      "log-level=error:bframes=0:b-pyramid=0:open-gop=0:rc-lookahead=0:scenecut=0:pools=none:frame-threads=$threads:info=1:ctu=32:min-cu-size=16:rd=1:merange=16:no-deblock=1")
  else
    codec_args=(-c:v libx264 -preset veryfast -profile:v high -forced-idr 1 -threads "$threads"
      -x264-params "bframes=0:b-pyramid=none:scenecut=0:rc-lookahead=0:sync-lookahead=0:mbtree=0")
  fi
}
