#!/bin/sh
# Messages the program shows a user, in the real program: the question on
# closing during a build answers to its buttons' letters alone.
# Usage: messages.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 8 || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" one

step 1 "close during a build with Y"
start "$media/disc.xml"
close_tip
keys F7
expect_pixel $((MX + 448)) $((MY + 42)) "212,212,212" "the build runs"
keys alt+F4
box=$(wait_message) || fail "no question on closing during a build"
shot question
give_keyboard "$box" 20 20
xdotool key y
program_ends 60 Y
ok "Y: the build stopped, exit 0"
expect_no_crash_report
echo "messages passed"
