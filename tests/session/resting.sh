#!/bin/sh
# The program rests while the user does, in the real program. With the
# pointer resting on the menu editor's canvas it wakes (its threads'
# voluntary context switches, read from /proc as the idle bench reads them)
# under 3 times a second: nothing polls the pointer. A motion menu's preview
# played for a second and stopped lets go of its video within 12 s with no
# input at all (the file is gone from /proc/PID/fd): the idle decoder is
# closed by a timer, not by the next input.
# Usage: resting.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

make_one_track_disc
video=$HOME/media/one.mpg

# How many of the program's open files are the video.
video_opened() {
  n=0
  for fd in /proc/"$pid"/fd/*; do
    [ "$(readlink "$fd" 2>/dev/null)" = "$video" ] && n=$((n + 1))
  done
  echo "$n"
}

step 1 "pointer resting on the canvas"
start "$HOME/media/disc.xml"
close_tip
maximise
focus_main
snap_steady "${MW}x$MH+$MX+$MY"
find_picture
# Onto the menu in a hand's steps, away from its button, then at rest.
# shellcheck disable=SC2046
set -- $(on_menu 500 400)
for i in 1 2 3 4 5 6; do
  xdotool mousemove $(($1 - 60 + 10 * i)) $(($2 - 30 + 5 * i))
  sleep 0.05
done
sleep 3
shot
rate=$(wakeups_per_second "$pid" 8)
awk -v r="$rate" 'BEGIN { exit !(r < 3) }' ||
  fail "with the pointer resting on the canvas the program wakes $rate times a second"
ok "with the pointer resting on the canvas the program wakes $rate times a second"

step 2 "a stopped preview"
pane_areas
find_header
play
# Stop lies beside Play; Play shows its colour again once nothing plays.
xdotool mousemove $((PLAYX + 25)) "$PLAYY" click 1
for try in $(seq 50); do
  snap
  [ "$(pixel "$PLAYX" "$PLAYY")" = "$idle" ] && break
  sleep 0.2
done
[ "$(pixel "$PLAYX" "$PLAYY")" = "$idle" ] || fail "Stop did not stop the preview"
# At rest over the window's title, which the window manager draws: no
# tool tip, no window of the program under the pointer.
xdotool mousemove $((MX + MW / 2)) $((MY - 8))
stopped=$(date +%s)
shot stopped
[ "$(video_opened)" -gt 0 ] || fail "the video is not open after the preview: no test"
while [ "$(video_opened)" != 0 ] && [ $(($(date +%s) - stopped)) -lt 12 ]; do
  sleep 0.1
done
[ "$(video_opened)" = 0 ] || fail "the video is still open $(($(date +%s) - stopped)) s after Stop, with no input"
ok "the video was let go $(($(date +%s) - stopped)) s after Stop, with no input"

close_program
expect_no_crash_report
echo "resting passed"
