#!/bin/sh
# Drives the palette and progress dialogs on a virtual X server and checks
# the screenshots. Palette: a click on swatch 5, 255 typed into the red
# field, Enter (which must not close the dialog), then the screenshot: the
# swatch shows red on the selection background (136,136,136); OK returns
# the red entry. Progress: the bar filled to its job's 40 % with the
# percentage written over it.
# Usage: shell_dialogs_screen.sh <program> <work folder>
set -eu
program=$1
work=$2
rm -rf "$work"
mkdir -p "$work/palette" "$work/progress"

wait_for() {
  for i in $(seq 600); do [ -e "$1" ] && return 0; sleep 0.1; done
  echo "timed out waiting for $1"; return 1
}
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
is_rgb() { echo "$1" | grep -Eq "^srgb\\($2,$3,$4\\)$" || { [ "$2" = "$3" ] && [ "$3" = "$4" ] && echo "$1" | grep -Eq "^gray\\($2\\)$"; }; }

sh "$(dirname "$0")/../../fixtures/xvfb_run.sh" -s "-screen 0 1024x768x24" sh -c "
  set -e
  QT_QPA_PLATFORM=xcb '$program' palette '$work/palette' &
  for i in \$(seq 600); do [ -e '$work/palette/ready' ] && break; sleep 0.1; done
  set -- \$(cat '$work/palette/ready')
  xdotool mousemove \$1 \$2 click 1
  sleep 0.3
  xdotool mousemove \$3 \$4 click 1
  xdotool key ctrl+a type 255
  xdotool key Return
  sleep 0.5
  import -window root '$work/palette.png'
  xdotool mousemove \$5 \$6 click 1
  wait

  QT_QPA_PLATFORM=xcb '$program' progress '$work/progress' &
  for i in \$(seq 600); do [ -e '$work/progress/ready' ] && break; sleep 0.1; done
  sleep 0.5
  import -window root '$work/progress.png'
  touch '$work/progress/release'
  wait
"

wait_for "$work/palette/result"
set -- $(cat "$work/palette/ready")
fill=$(pixel "$work/palette.png" "$1" "$2")
margin=$(pixel "$work/palette.png" "$7" "$8")
result=$(cat "$work/palette/result")
echo "palette: swatch 5 fill $fill, margin $margin, result $result"
is_rgb "$fill" 255 0 0
is_rgb "$margin" 136 136 136
[ "$result" = "1 0000FF" ]

wait_for "$work/progress/result"
set -- $(cat "$work/progress/ready")
x=$1; y=$2; w=$3; h=$4
bar=$5; back=$6
# COLORREF is 0xBBGGRR.
rgb() { printf '%d %d %d' "0x$(echo "$1" | cut -c5-6)" "0x$(echo "$1" | cut -c3-4)" "0x$(echo "$1" | cut -c1-2)"; }
filled=$(pixel "$work/progress.png" $((x + w / 5)) $((y + 3)))
empty=$(pixel "$work/progress.png" $((x + w * 4 / 5)) $((y + 3)))
echo "progress: filled $filled, empty $empty, result $(cat "$work/progress/result")"
is_rgb "$filled" $(rgb "$bar")
is_rgb "$empty" $(rgb "$back")
# The percentage over the middle of the bar, in the bar's colour over the empty part.
set -- $(rgb "$bar")
convert "$work/progress.png" -crop "$((w / 8))x$((h - 4))+$((x + w * 45 / 100))+$((y + 2))" +repage txt: |
  grep -Eq "srgb\\($1,$2,$3\\)|#$(printf '%02X%02X%02X' "$1" "$2" "$3")"
[ "$(cat "$work/progress/result")" = "1" ]
echo ok
