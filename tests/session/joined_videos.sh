#!/bin/sh
# A PAL video with an NTSC one joined on (the NTSC part's groups of pictures
# 18 long, legal for NTSC only) chosen for a track's video row in the real
# program: only the PAL part is used, and the one message says so, naming
# where and how the picture changes, not that its groups of pictures are too
# long (what the unused part has); chosen again, and as a copy of its own
# (indexed anew), it says the same.
# Usage: joined_videos.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$TQ_WORK/m
mkdir -p "$media"
make_pal_video "$media/one.mpg" 2 || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" one
ff -f lavfi -i testsrc=size=720x576:rate=25 -frames:v 50 -aspect 4:3 -c:v mpeg2video -b:v 4M -maxrate 9M \
  -bufsize 1835k -g 12 -bf 2 -an -f vob "$TQ_WORK/pal.mpg" || fail "ffmpeg could not make the PAL part"
ff -f lavfi -i smptebars=size=720x480:rate=30000/1001 -frames:v 60 -aspect 4:3 -c:v mpeg2video -b:v 4M \
  -maxrate 9M -bufsize 1835k -g 18 -bf 2 -an -f vob "$TQ_WORK/ntsc.mpg" || fail "ffmpeg could not make the NTSC part"
cat "$TQ_WORK/pal.mpg" "$TQ_WORK/ntsc.mpg" >"$media/joined.mpg"
cp "$media/joined.mpg" "$media/copy.mpg"

step 1 "a joined video chosen for the video row"
start "$media/disc.xml"
close_tip
focus_main
show_tab Track editor
rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
video=$(echo "$rows" | head -n 1)
for choice in joined.mpg:first joined.mpg:again copy.mpg:copy; do
  file=${choice%%:*}
  # The row's menu: "Choose a file..." first.
  click_popup $((MX + MW * 5 / 8)) "$video" 3
  xdotool key Down Return
  file_dialog "^Open$" "$media/$file"
  expect_message "$file chosen (${choice#*:})" "$file" "changes its picture" "only its first 50 frames"
  focus_main
done
shot
