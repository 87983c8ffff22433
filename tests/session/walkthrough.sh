#!/bin/sh
# A user's session with the real program, from the first start to a disc that
# plays: three tracks and a menu, edited, saved under a typed name, built
# (stopped once, then to the end), reopened from the recent list after a
# restart and saved to the same bytes; the disc read back by independent
# checkers. Steps whose windows are not built yet are reported as waiting.
# Usage: walkthrough.sh <thornquaile> <output folder>
# The checkers come from the environment: TQ_IFO_CHECKER, TQ_NAV_REPLAY.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
projects=$HOME/projects
mkdir -p "$media" "$projects"

# Three tracks as a user brings them: PAL 4:3 with MPEG audio, PAL 16:9 with
# AC-3, an elementary video stream with a 48 kHz WAVE file; a menu whose
# moving background takes a few seconds to encode (long enough to stop).
video="-c:v mpeg2video -g 12 -bf 2 -b:v 4M -maxrate 9M -bufsize 1835k"
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=8 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=8 \
  $video -g 6 -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/one.mpg" &
a=$!
ff -f lavfi -i smptebars=size=720x576:rate=25:duration=4 -f lavfi -i sine=frequency=550:sample_rate=48000:duration=4 \
  $video -aspect 16:9 -ac 2 -c:a ac3 -b:a 192k -f vob "$media/two.mpg" &
b=$!
ff -f lavfi -i testsrc2=size=720x576:rate=25:duration=4 $video -aspect 4:3 -f mpeg2video "$media/three.m2v" &
c=$!
ff -f lavfi -i sine=frequency=660:sample_rate=48000:duration=4 -ac 2 -c:a pcm_s16le "$media/three.wav" &
d=$!
ff -f lavfi -i color=c=orange:s=160x90 -frames:v 1 "$media/picture.png" &
e=$!
for job in $a $b $c $d $e; do wait $job || fail "ffmpeg could not make the media"; done
printf '1\r\n00:00:00,500 --> 00:00:01,200\r\nOne\r\n\r\n2\r\n00:00:01,500 --> 00:00:02,000\r\nTwo\r\n\r\n3\r\n00:00:02,500 --> 00:00:03,000\r\nThree\r\n\r\n' \
  >"$media/three.srt"
# The project the wizard would make (until it is built): a description the
# user opens with File > Open.
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <name>Session</name>
  <menus>
    <menu>
      <name>Main</name>
      <bkgnd size="720,576">one.mpg</bkgnd>
      <buttons>
        <button>
          <name>Play</name>
          <pos>80,80,240,170</pos>
          <visual>picture.png</visual>
          <target type="3" index0="0"/>
        </button>
      </buttons>
    </menu>
  </menus>
  <tracks>
    <track><name>One</name><video>one.mpg</video><audio>one.mpg</audio><end type="1" index0="0"/></track>
    <track><name>Two</name><video>two.mpg</video><audio>two.mpg</audio><end type="1" index0="0"/></track>
    <track><name>Three</name><video>three.m2v</video><audio>three.wav</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
  <title type="1" index0="0"/>
</dvd>
XML

# Closes the tip of the day shown at start-up (exactly one).
close_tip() {
  tip=$(wait_window "^Tip of the day$") || fail "no tip of the day at start-up"
  [ "$(named '^Tip of the day$' | wc -l)" = 1 ] || fail "more than one tip"
  geometry "$tip"
  TX=$X
  TY=$Y
  xdotool windowactivate --sync "$tip" 2>/dev/null || true
  [ -n "${1:-}" ] && { shot tip; expect_pixel $((TX + 30)) $((TY + 150)) "132,130,132" "tip strip"; }
  xdotool key Escape
  wait_gone "^Tip of the day$" || fail "the tip did not close"
}

step 1 "first start"
start
close_tip shot
focus_main
shot
expect_pixel $((MX + 30)) $((MY + 13)) "255,255,255" "menu bar"
expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "tool bar: Build enabled"
expect_pixel $((MX + 220)) $((MY + 300)) "128,128,128" "view strip"
expect_pixel $((MX + 100)) $((MY + 200)) "255,255,255" "project pane: the tree's body"
expect_pixel $((MX + 100)) $((MY + 450)) "246,246,246" "properties pane body"
expect_pixel $((MX + 400)) $((MY + 560)) "230,230,230" "the menu editor's scroll bar above the status bar: no job list"
expect_pixel $((MX + 792)) $((MY + 587)) "255,221,221" "status bar: the gauge beyond the single-layer mark"

step 2 "wizard"
waiting 2 "wizard" "the project wizard is not built yet; the project comes from a description opened with File > Open"
keys ctrl+o
file_dialog "^Open$" "$media/disc.xml"
wait_window "^disc.xml - Thornquaile$" >/dev/null || fail "the description did not open"
focus_main
shot
expect_pixel $((MX + 60)) $((MY + 155)) "255,255,255" "tree: the tracks listed"

step 3 "menu editor"
focus_main
# The asset explorer: Home, then its folder "media" opened from the list.
xdotool mousemove $((MX + 611)) $((MY + 178)) click 1
sleep 0.5
xdotool mousemove $((MX + 640)) $((MY + 105)) click 1
sleep 0.3
xdotool mousemove $((MX + 680)) $((MY + 119)) click 1
sleep 0.8
xdotool mousemove $((MX + 661)) $((MY + 379)) click --repeat 2 --delay 80 1
sleep 1
shot explorer
# The picture (third file by name) dragged onto the menu: the drop strip's
# first choice makes a button showing it where the mouse lets go.
snap
cp "$TQ_WORK/screen.png" "$TQ_WORK/no-button.png"
drag_to_strip $((MX + 670)) $((MY + 413)) $((MX + 430)) $((MY + 490)) 0
expect_pixel "$tx" "$ty" "255,165,0" "the dropped picture is a button"
canvas="310x400+$((MX + 250))+$((MY + 135))"
n=$(changed_pixels "$TQ_WORK/no-button.png" "$TQ_WORK/screen.png" "$canvas")
[ "$n" -gt 2000 ] 2>/dev/null || fail "the drop changed only $n pixels of the canvas"
shot dropped
# A second button from the canvas's context menu, placed by the editor where
# there is room (the saved project is read back for it in step 6).
click_popup $((MX + 270)) $((MY + 520)) 3
xdotool key Down Return
sleep 1
shot new-button
# The dropped button moved with the mouse; undo puts it back, redo moves it again.
cp "$TQ_WORK/screen.png" "$TQ_WORK/before-move.png"
drag $((tx - 40)) $((ty - 15)) $((tx - 40)) $((ty - 75))
snap
cp "$TQ_WORK/screen.png" "$TQ_WORK/after-move.png"
n=$(changed_pixels "$TQ_WORK/before-move.png" "$TQ_WORK/after-move.png" "$canvas")
[ "$n" -gt 500 ] 2>/dev/null || fail "the drag moved nothing ($n pixels)"
ok "moved by a drag ($n pixels)"
shot moved
waiting 3 "button target" "the button pane's target combo is not driven yet: the new button keeps no target"
# (the selection's handles may differ: a few hundred pixels)
canvas_like() {
  keys "$1"
  sleep 1
  snap
  n=$(changed_pixels "$2" "$TQ_WORK/screen.png" "$canvas")
  [ "$n" -lt 2000 ] 2>/dev/null || fail "$1 left the canvas $n pixels away from $(basename "$2" .png)"
  ok "$1: the canvas as $(basename "$2" .png)"
}
canvas_like ctrl+z "$TQ_WORK/before-move.png"
shot undo
canvas_like ctrl+y "$TQ_WORK/after-move.png"
shot redo

step 4 "track editor"
# Track One in the tree, then its editor.
xdotool mousemove $((MX + 74)) $((MY + 159)) click 1
sleep 0.5
xdotool mousemove $((MX + 354)) $((MY + 71)) click 1
sleep 1.5
shot editor
snap
cp "$TQ_WORK/screen.png" "$TQ_WORK/no-mark.png"
# A click in the upper half of the scale adds a mark on the nearest key
# picture (every sixth); the properties show the mark.
xdotool mousemove $((MX + 470)) $((MY + 361)) click 1
sleep 1
snap
cp "$TQ_WORK/screen.png" "$TQ_WORK/mark.png"
position="140x22+$((MX + 60))+$((MY + 455))"
n=$(changed_pixels "$TQ_WORK/no-mark.png" "$TQ_WORK/mark.png" "230x260+$((MX))+$((MY + 315))")
[ "$n" -gt 200 ] 2>/dev/null || fail "the properties did not change to the new mark ($n pixels)"
shot mark
# The mark dragged six pictures on: the position shown changes.
drag $((MX + 470)) $((MY + 360)) $((MX + 530)) $((MY + 360))
sleep 1
snap
n=$(changed_pixels "$TQ_WORK/mark.png" "$TQ_WORK/screen.png" "$position")
[ "$n" -gt 20 ] 2>/dev/null || fail "the mark's position in the properties did not change ($n pixels)"
ok "the properties show the moved mark's time ($n pixels)"
shot mark-moved
# Subtitles from a file through the subtitle row's menu.
click_popup $((MX + 500)) $((MY + 522)) 3
xdotool key Down Return
file_dialog "^Open$" "$media/three.srt"
expect_pixel_not $((MX + 545)) $((MY + 522)) "$(pixel $((MX + 545)) $((MY + 522)))" "a subtitle on the row"
shot subtitles

step 5 "DVD map"
waiting 5 "DVD map" "the DVD map tab is not driven yet: the new button's link is not looked for"
# A play list of tracks Three and One, dragged from the track list.
menu Project Down Down Down Return
sleep 0.5
xdotool mousemove $((MX + 435)) $((MY + 71)) click 1
sleep 1
drag $((MX + 475)) $((MY + 177)) $((MX + 313)) $((MY + 250)) 20
drag $((MX + 470)) $((MY + 142)) $((MX + 313)) $((MY + 300)) 20
expect_pixel_not $((MX + 242)) $((MY + 159)) "255,255,255" "two entries in the play list"
shot play-list

step 6 "save as"
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/Session Disc.tqp"
wait_window "^Session Disc.tqp - Thornquaile$" >/dev/null || fail "the title bar does not name the saved project"
[ -s "$projects/Session Disc.tqp" ] || fail "no project file"
cp "$projects/Session Disc.tqp" "$TQ_WORK/saved.tqp"
shot
if [ -n "${TQ_MENU_READER:-}" ]; then
  # The menu as saved: the description's button, the dropped one moved 60
  # pixels up (undone, then redone) and the new one.
  items=$("$TQ_MENU_READER" "$projects/Session Disc.tqp") || fail "the saved project does not read back"
  [ "$(echo "$items" | grep -c '^0 button ')" = 3 ] || fail "the saved menu holds: $items"
  ok "three buttons in the saved menu"
fi

step 7 "build"
output=$HOME/Documents/Thornquaile
focus_main
snap
cp "$TQ_WORK/screen.png" "$TQ_WORK/before-build.png"
keys F7
# The job list takes the lower part of the editors; Build is off while it runs.
expect_pixel_not $((MX + 400)) $((MY + 560)) "230,230,230" "the job list shows"
expect_pixel $((MX + 448)) $((MY + 42)) "212,212,212" "Build is off during the build"
shot running
xdotool mousemove $((MX + 540)) $((MY + 42)) click 1
expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "stopped: Build enabled again"
shot stopped
disc=$(find "$output" -maxdepth 2 -name VIDEO_TS 2>/dev/null | head -n 1)
[ -z "$disc" ] || fail "a stopped first build left a disc: $disc"
parts=$(find "$HOME" -name '*.part' | head -n 3)
[ -z "$parts" ] || fail "a stopped build left: $parts"
ok "stopped: no disc, no .part file"
keys F7
expect_pixel $((MX + 448)) $((MY + 42)) "212,212,212" "Build is off during the second build"
for i in $(seq 1800); do
  disc=$(find "$output" -maxdepth 2 -name VIDEO_TS 2>/dev/null | head -n 1)
  [ -n "$disc" ] && break
  sleep 0.1
done
[ -n "$disc" ] || fail "the second build wrote no disc"
expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "built: Build enabled again"
disc=$(dirname "$disc")
shot built
ok "disc in $disc"

step 8 "restart"
quit
start
close_tip
menu File 1
wait_window "^Session Disc.tqp - Thornquaile$" >/dev/null || fail "File > 1 did not reopen the project"
before=$(stat -c %y "$projects/Session Disc.tqp")
keys ctrl+s
for i in $(seq 100); do
  [ "$(stat -c %y "$projects/Session Disc.tqp")" != "$before" ] && break
  sleep 0.1
done
[ "$(stat -c %y "$projects/Session Disc.tqp")" != "$before" ] || fail "Save wrote nothing"
cmp "$projects/Session Disc.tqp" "$TQ_WORK/saved.tqp" || fail "the project's bytes changed"
ok "reopened from the recent list, saved to the same bytes"
shot

step 9 "checkers"
if [ -n "${TQ_IFO_CHECKER:-}" ]; then
  checked=$("$TQ_IFO_CHECKER" "$disc" 2>/dev/null) || fail "the table reader refused the disc: $checked"
  [ "$(echo "$checked" | tail -n 1)" = OK ] || fail "the table reader: $checked"
  ok "the table reader reads every table"
fi
listing=$(lsdvd -x "$disc" 2>/dev/null || true)
titles=$(echo "$listing" | grep -c '^Title: ' || true)
[ "$titles" = 3 ] || fail "lsdvd lists $titles titles: $listing"
# The mark added in the track editor is a chapter of title 1, whose
# subtitles came from the file.
echo "$listing" | grep -q '^Title: 01, .*Chapters: 02' || fail "title 1 has not two chapters: $listing"
title1=$(echo "$listing" | sed -n '/^Title: 01/,/^Title: 02/p')
echo "$title1" | grep -q 'Subtitle: 01' || fail "title 1 has no subtitles: $title1"
echo "$listing" | grep -q '^Title: 02, .*Aspect ratio: 16/9' || echo "$listing" | sed -n '/^Title: 02/,/^Title: 03/p' |
  grep -q 'Aspect ratio: 16/9' || fail "title 2 is not 16:9"
ok "lsdvd: 3 titles, two chapters and subtitles in title 1, title 2 wide"
for vob in "$disc"/VIDEO_TS/*.VOB; do
  said=$(ffmpeg -nostdin -v error -i "$vob" -f null - 2>&1)
  [ -z "$said" ] || fail "the decoder on $(basename "$vob"): $said"
done
ok "the decoder is silent on every VOB"
if [ -n "${TQ_NAV_REPLAY:-}" ]; then
  replay() {
    "$TQ_NAV_REPLAY" "$disc" "$@" 2>/dev/null | grep -E '^(FP|VMGM|VTSM|VTS|selected|refused|stop|limit|error)' |
      sed 's/ pgc.*//' | tr '\n' ';'
  }
  got=$(replay activate)
  want="VMGM title 0 chapter 0;VTS title 1 chapter 1;VTS title 1 chapter 2;VMGM title 0 chapter 0;"
  [ "$got" = "$want" ] || fail "first play, menu, its button, track 1: $got"
  ok "replay: first play -> menu -> button -> title 1, both chapters -> menu"
  waiting 9 "replay of the new button and the play list" "the new button has no target yet (step 3) and nothing leads to the play list"
fi

step 10 "exit"
# Maximised through the window manager's menu (Alt+Space, Maximize): the
# bars and panes follow the new size (the status bar's gauge at the bottom).
keys alt+space
sleep 0.5
xdotool key x
sleep 1
focus_main
[ "$MW" -gt 1000 ] || fail "the window was not maximised (${MW}x$MH)"
expect_pixel $((MX + MW - 8)) $((MY + MH - 13)) "255,221,221" "maximised: the gauge at the bottom right"
shot maximised
quit
expect_no_crash_report
parts=$(find "$HOME" -name '*.part' | head -n 3)
[ -z "$parts" ] || fail "left behind: $parts"
ok "exit 0, no crash report, no .part file"
echo "walkthrough passed"
