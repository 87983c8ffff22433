#!/bin/sh
# The main window's place in the real program: the first start (no placement
# kept) makes it four fifths of the screen's work area each way, centred; a
# place the user gave it comes back at the next start; one whose title bar
# the user left beyond the screen's top and right comes back whole on the
# screen.
# Usage: first_window.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

# The main window's whole frame (title bar and borders with it) into FX FY FW
# FH: its client area widened by the window manager's frame extents.
frame_geometry() {
  geometry "$main"
  extents=$(xprop -id "$main" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] || extents=0,0,0,0
  left=${extents%%,*}
  rest=${extents#*,}
  right=${rest%%,*}
  rest=${rest#*,}
  top=${rest%%,*}
  bottom=${rest#*,}
  FX=$((X - left))
  FY=$((Y - top))
  FW=$((WIDTH + left + right))
  FH=$((HEIGHT + top + bottom))
}

# Within $3 pixels: $1 and $2.
about() { [ $(($1 - $2)) -le "$3" ] && [ $(($2 - $1)) -le "$3" ]; }

# The work area of the screen: the root window's, less what panels keep
# (none under this window manager alone, the whole screen then).
work_area() {
  area=$(xprop -root _NET_WORKAREA | sed -n 's/.*= *//p' | cut -d, -f1-4 | tr -d ' ')
  AX=$(echo "$area" | cut -d, -f1)
  AY=$(echo "$area" | cut -d, -f2)
  AW=$(echo "$area" | cut -d, -f3)
  AH=$(echo "$area" | cut -d, -f4)
}

# Waits (up to 10 s) until the main window's frame is at $1,$2 with the size
# $3 x $4 (within 2 pixels); leaves the frame's geometry in FX FY FW FH.
wait_frame() {
  for i in $(seq 50); do
    frame_geometry
    about "$FX" "$1" 2 && about "$FY" "$2" 2 && about "$FW" "$3" 2 && about "$FH" "$4" 2 && return 0
    sleep 0.2
  done
  return 1
}

step 1 "first start"
start
close_tip
frame_geometry
work_area
shot
echo "frame ${FW}x$FH at $FX,$FY in the work area ${AW}x$AH at $AX,$AY"
about "$FW" $((AW * 4 / 5)) 4 && about "$FH" $((AH * 4 / 5)) 4 ||
  fail "the first window is ${FW}x$FH, not four fifths of ${AW}x$AH"
about $((FX + FW / 2)) $((AX + AW / 2)) 4 && about $((FY + FH / 2)) $((AY + AH / 2)) 4 ||
  fail "the first window at $FX,$FY is not centred in the work area"
ok "four fifths of the work area, centred"

step 2 "kept place"
# Moved and made smaller as a user would (the window manager's own move and
# resize of the client), then closed: the next start shows it there.
xdotool windowsize "$main" 900 640
xdotool windowmove "$main" 150 120
sleep 1
frame_geometry
want="$FX $FY $FW $FH"
echo "left at ${FW}x$FH $FX,$FY"
quit
start
close_tip
# shellcheck disable=SC2086
wait_frame $want || fail "the window came back at ${FW}x$FH $FX,$FY, not $want"
ok "the kept place: ${FW}x$FH at $FX,$FY"
shot

step 3 "title bar beyond the screen"
# Left with its title bar above the screen's top and its right part beyond
# the right edge: the next start shows it whole on the screen, its size kept.
width=$FW
height=$FH
xdotool windowmove "$main" $((AX + AW - width / 2)) -60
sleep 1
frame_geometry
echo "left at ${FW}x$FH $FX,$FY"
# Closed from the keyboard: the menu bar is beyond the screen's top.
keys alt+F4
code=0
wait "$pid" || code=$?
pid=
[ "$code" = 0 ] || fail "the program ended with $code"
start
close_tip
# shellcheck disable=SC2086
wait_frame $((AX + AW - width)) "$AY" "$width" "$height" ||
  fail "the window came back at ${FW}x$FH $FX,$FY, not whole on the screen"
ok "whole on the screen: ${FW}x$FH at $FX,$FY"
shot
quit
expect_no_crash_report
echo "first window passed"
