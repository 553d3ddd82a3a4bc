#!/usr/bin/env bash
# The title clip must be one a standard video tool reads as stated: one msrle video stream,
# 353 x 353, pal8, 15 fps, 53 frames, every frame decoding without error.
set -euo pipefail
cd "$(dirname "$0")/../.."
clip=resources/clip/1038.avi
[ -f "$clip" ] || { echo "clip.sh: $clip is missing"; exit 1; }

probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=nw=1:nk=1 "$clip"; }

streams=$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$clip" | tr '\n' ' ')
[ "$streams" = "video " ] || { echo "clip.sh: streams are '$streams', want one video stream"; exit 1; }

fail=0
check() {
  if [ "$2" != "$3" ]; then echo "clip.sh: $1 is '$2', want '$3'"; fail=1; fi
}
check codec "$(probe v:0 stream=codec_name)" msrle
check width "$(probe v:0 stream=width)" 353
check height "$(probe v:0 stream=height)" 353
check pixel-format "$(probe v:0 stream=pix_fmt)" pal8
check frame-rate "$(probe v:0 stream=r_frame_rate)" 15/1
check frames "$(probe v:0 stream=nb_frames)" 53
check decoded-frames "$(ffprobe -v error -count_frames -select_streams v:0 \
  -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$clip")" 53

errors=$(ffmpeg -nostdin -v error -i "$clip" -f null - 2>&1 || echo "ffmpeg failed")
[ -z "$errors" ] || { echo "clip.sh: ffmpeg reports: $errors"; fail=1; }
[ "$fail" = 0 ] && echo "clip.sh: $clip is as stated"
exit "$fail"
