#!/bin/sh
# Runs the kit showcase under a virtual X server, takes a screenshot of the
# root window and checks a few pixels: the caption strip of the left pane,
# the status bar (both colour 2001, RGB 221) and the left pane's body under
# the properties caption (colour 2000, RGB 246).
# Usage: kit_showcase.sh <showcase program> <output png>
set -eu
program=$1
out=$2
ready="$out.ready"
rm -f "$ready"
# The program says when its window is painted; the screenshot waits for that
# (up to a minute on a loaded machine) and one more second. The program must
# draw on the virtual X server, whatever platform the test run chose for Qt.
sh "$(dirname "$0")/../../fixtures/xvfb_run.sh" -s "-screen 0 1024x768x24" sh -c "
  QT_QPA_PLATFORM=xcb '$program' 10 '$ready' &
  for i in \$(seq 600); do [ -e '$ready' ] && break; sleep 0.1; done
  sleep 1
  import -window root '$out'
  wait
"
rm -f "$ready"
pixel() { convert "$out" -format "%[pixel:p{$1,$2}]" info:; }
is_grey() { echo "$1" | grep -Eq "^(gray\\($2\\)|srgb\\($2,$2,$2\\))$"; }
caption=$(pixel 100 5)
status=$(pixel 450 590)
body=$(pixel 150 400)
echo "caption $caption, status $status, pane body $body"
is_grey "$caption" 221 && is_grey "$status" 221 && is_grey "$body" 246
