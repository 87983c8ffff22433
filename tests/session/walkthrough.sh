#!/bin/sh
# A user's session with the real program, from the first start to a disc that
# plays: three tracks and their menus from the wizard, edited, saved under a
# typed name, built (stopped once, then to the end), reopened from the recent
# list after a restart and saved to the same bytes; the disc read back by
# independent checkers.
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
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=8 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=8 \
  $video -g 6 -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/one.mpg" &
a=$!
ff -f lavfi -i smptebars=size=720x576:rate=25:duration=4 -f lavfi -i sine=frequency=550:sample_rate=48000:duration=4 \
  $video -aspect 16:9 -ac 2 -c:a ac3 -b:a 192k -f vob "$media/two.mpg" &
b=$!
ff -f lavfi -i testsrc2=size=720x576:rate=25:duration=4 $video -g 6 -aspect 4:3 -f mpeg2video "$media/three.m2v" &
c=$!
ff -f lavfi -i sine=frequency=660:sample_rate=48000:duration=4 -ac 2 -c:a pcm_s16le "$media/three.wav" &
d=$!
ff -f lavfi -i color=c=orange:s=160x90 -frames:v 1 "$media/picture.png" &
e=$!
for job in $a $b $c $d $e; do wait $job || fail "ffmpeg could not make the media"; done
printf '1\r\n00:00:00,500 --> 00:00:01,200\r\nOne\r\n\r\n2\r\n00:00:01,500 --> 00:00:02,000\r\nTwo\r\n\r\n3\r\n00:00:02,500 --> 00:00:03,000\r\nThree\r\n\r\n' \
  >"$media/three.srt"

step 1 "first start"
start
close_tip shot
focus_main
shot
# The title names the new project as the project tree does.
[ -n "$(named '^Untitled - Thornquaile$')" ] || fail "the title bar does not name the new project Untitled"
expect_pixel $((MX + 30)) $((MY + 13)) "255,255,255" "menu bar"
expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "tool bar: Build enabled"
expect_pixel $((MX + 220)) $((MY + 300)) "128,128,128" "view strip"
expect_pixel $((MX + 100)) $((MY + 200)) "255,255,255" "project pane: the tree's body"
# Places below the tree follow the properties pane's caption, places at the
# bottom and the right follow the window's edges.
PY=$(properties_top) || fail "no properties pane under the tree"
expect_pixel $((MX + 100)) $((PY + 145)) "246,246,246" "properties pane body"
expect_pixel $((MX + 400)) $((MY + MH - 40)) "$scroll_bar" "the menu editor's scroll bar above the status bar: no job list"
expect_pixel $((MX + MW - 8)) $((MY + MH - 13)) "255,221,221" "status bar: the gauge beyond the single-layer mark"

step 2 "wizard"
# A new project from the wizard: the three videos, one chapter each (the
# track editor adds the second), a menu template; Finish.
wizard_open
shot
# One at a time, so the tracks come in this order: names typed together come
# back in the file list's order (three before two) once the dialog has
# listed the folder, in the typed order before.
for video in one.mpg two.mpg three.m2v; do wizard_add "$media" "$video"; done
shot tracks
wizard_chapters_to_all 1
wizard_still_menus
shot template
wizard_page 4
shot finish
wizard_next
wait_gone "^Project wizard$" || fail "Finish left the wizard open"
focus_main
shot made
expect_pixel $((MX + 60)) $((MY + 155)) "255,255,255" "tree: the tracks listed"

step 3 "menu editor"
focus_main
# The asset explorer: Home, then its folder "media" opened from the list.
# The palette is docked at the window's right edge.
click_at $((MW - 187)) 178 0.5
click_at $((MW - 158)) 105 0.3
click_at $((MW - 118)) 119 0.8
# The palette's list, where the screen shows it (its place follows the
# window's height).
# shellcheck disable=SC2086
wait_word $((MX + MW - 220)) $MY 220 $MH media || fail "no folder media in the palette's list"
xdotool mousemove "$WX" "$WY" click --repeat 2 --delay 80 1
sleep 1
shot explorer
# The whole menu in view: the window maximised through the window manager's
# menu (Alt+Space, Maximize) while the menu is edited.
maximise
# The wizard's first menu (the disc starts with it), from the tree; the
# menu's top left on the screen. The menu is PAL as the videos are: its 576
# lines show one screen row each, 768 pixels wide at 4:3 (an NTSC menu
# shows at 720 x 540). Places below are on the screen, from that corner.
click_at 84 122 1
find_picture
OX=$CX0
OY=$CY0
canvas="$((CX1 - CX0 + 1))x$((CY1 - CY0 + 1))+$OX+$OY"
[ "$canvas" = "768x576+$OX+$OY" ] || fail "the menu shows as $canvas, not as a PAL menu at 4:3"
expect_pixel $((OX + 352)) $((OY + 500)) "255,255,255" "the wizard's menu: its Play All caption"
# The picture (second file by name) dragged onto the menu's free bottom left:
# the drop strip's first choice makes a button showing it where the mouse
# lets go.
snap
cp "$shot" "$TQ_WORK/no-button.png"
# shellcheck disable=SC2086
wait_word $((MX + MW - 220)) $MY 220 $MH 'picture*' || fail "no picture in the palette's list"
drag_to_strip "$WX" "$WY" $((OX + 48)) $((OY + 496)) 0
expect_pixel "$tx" "$ty" "255,165,0" "the dropped picture is a button"
n=$(changed_pixels "$TQ_WORK/no-button.png" "$shot" "$canvas")
[ "$n" -gt 10000 ] 2>/dev/null || fail "the drop changed only $n pixels of the menu"
shot dropped
# A second button from the canvas's context menu, placed by the editor where
# there is room: found as what changed on the menu.
xdotool mousemove $((OX + 32)) $((OY + 32)) click 1
snap_steady "$canvas"
cp "$shot" "$TQ_WORK/one-button.png"
click_popup $((OX + 32)) $((OY + 32)) 3
xdotool key Down Return
# The box of what changed, once the button is painted whole.
new_box() {
  convert "$TQ_WORK/one-button.png" "$shot" -compose difference -composite -crop "$canvas" +repage \
    -threshold 10% -trim -format '%w %h %X %Y\n' info: >"$TQ_WORK/new.txt" 2>/dev/null || true
  BW=0 BH=0 BX= BY=
  read -r BW BH BX BY <"$TQ_WORK/new.txt" || true
}
for try in $(seq 50); do
  sleep 0.3
  snap
  new_box
  [ "$BW" -gt 60 ] && [ "$BH" -gt 40 ] && break
done
snap_steady "$canvas"
shot new-button
new_box
[ -n "${BX:-}" ] || fail "no second button on the menu"
BX=${BX#+}
BY=${BY#+}
[ "$BW" -gt 60 ] && [ "$BH" -gt 40 ] || fail "the second button is ${BW}x$BH"
ok "a second button at $BX,$BY (${BW}x$BH)"
# It is dragged until its top left comes near the third title's label's
# bottom left (499, 277): a few pixels off, it snaps onto it.
cp "$shot" "$TQ_WORK/before-move.png"
drag $((OX + BX + BW / 2)) $((OY + BY + BH / 2)) $((OX + BX + BW / 2 + 503 - BX)) $((OY + BY + BH / 2 + 272 - BY)) 12
snap_steady "$canvas"
cp "$shot" "$TQ_WORK/after-move.png"
n=$(changed_pixels "$TQ_WORK/before-move.png" "$TQ_WORK/after-move.png" "$canvas")
[ "$n" -gt 500 ] 2>/dev/null || fail "the drag moved nothing ($n pixels)"
ok "moved by a drag ($n pixels)"
shot moved
# Its target through the button pane's target button: track two.
click_popup $((MX + 142)) $((MY + 575))
click_popup $((MX + 100)) $((MY + 637))
shot targets
xdotool mousemove $((MX + 215)) $((MY + 659)) click 1
jump="120x14+$((MX + 90))+$((MY + 568))"
wait_changed "$TQ_WORK/after-move.png" "$jump" 20 || fail "the target button still shows no target"
snap_steady "$jump"
cp "$shot" "$TQ_WORK/target.png"
ok "the target shown ($n pixels)"
shot target
# Undo takes back the target, then the move; redo brings both again. The
# project read back selects nothing: a click on the second button shows its
# target again. On the menu the selection's frame and handles differ (about
# 1,000 pixels); the button left at its other place differs by 1,700 or more
# (a redo lost would pass a bound of 2,000).
# The screen is taken again for up to about 15 s until it matches: a loaded
# machine or the sanitizer build repaints late.
like() {
  keys "$1"
  sleep 1
  [ -n "${5:-}" ] && { xdotool mousemove $((OX + 499 + BW / 2)) $((OY + 277 + BH / 2)) click 1; sleep 1; }
  for try in $(seq 50); do
    snap
    n=$(changed_pixels "$2" "$shot" "$3")
    [ "$n" -lt "$4" ] 2>/dev/null && { ok "$1: $3 as $(basename "$2" .png) ($n pixels apart)"; return 0; }
    sleep 0.3
  done
  fail "$1 left $3 $n pixels away from $(basename "$2" .png)"
}
like ctrl+z "$TQ_WORK/after-move.png" "$jump" 10 select
like ctrl+z "$TQ_WORK/before-move.png" "$canvas" 1400
shot undo
like ctrl+y "$TQ_WORK/after-move.png" "$canvas" 1400
like ctrl+y "$TQ_WORK/target.png" "$jump" 10 select
shot redo
restore
step 4 "track editor"
# Track three (the elementary stream) in the tree, then its editor.
click_at 80 231 0.5
click_at 354 71 1.5
shot editor
# The scale and the rows where the screen shows them: their places follow
# the editor's layout.
rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
scale=$(timeline_scale $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no scale"
audio=$(echo "$rows" | sed -n 2p)
subtitles=$(echo "$rows" | sed -n 3p)
[ -n "$subtitles" ] || fail "the track editor shows fewer than three rows: $(echo $rows)"
echo "scale at y $scale, rows at y $(echo $rows) (window at $MX,$MY)"
PY=$(properties_top) || fail "no properties pane under the tree"
snap
cp "$TQ_WORK/screen.png" "$TQ_WORK/no-mark.png"
# A click in the upper half of the scale adds a mark on the nearest key
# picture (every sixth); the properties show the mark.
xdotool mousemove $((MX + 470)) "$scale" click 1
sleep 1
snap
cp "$TQ_WORK/screen.png" "$TQ_WORK/mark.png"
position="140x22+$((MX + 60))+$((PY + 138))"
n=$(changed_pixels "$TQ_WORK/no-mark.png" "$TQ_WORK/mark.png" "230x260+$((MX))+$((PY - 2))")
[ "$n" -gt 200 ] 2>/dev/null || fail "the properties did not change to the new mark ($n pixels)"
# A mark the click added, not the start mark selected (a click halfway
# between two key pictures goes to the earlier one, and onto the start mark
# it merges with it).
expect_texts $((MX + 72)) $((PY + 46)) 110 20 7 "the new mark in the properties" "chapter 2"
shot mark
# The mark dragged six pictures on: the position shown changes.
drag $((MX + 470)) "$scale" $((MX + 530)) "$scale"
sleep 1
snap
n=$(changed_pixels "$TQ_WORK/mark.png" "$TQ_WORK/screen.png" "$position")
[ "$n" -gt 20 ] 2>/dev/null || fail "the mark's position in the properties did not change ($n pixels)"
ok "the properties show the moved mark's time ($n pixels)"
shot mark-moved
# Subtitles from a file through the subtitle row's menu, and the track's
# sound from the WAVE file through the audio row's.
row_file() {
  click_popup $((MX + 500)) "$1" 3
  xdotool key Down Return
  file_dialog "^Open$" "$media/$2"
  expect_pixel_not $((MX + 545)) "$1" "$(pixel $((MX + 545)) "$1")" "$2 on its row"
}
row_file "$subtitles" three.srt
row_file "$audio" three.wav
shot sound-and-subtitles

step 5 "DVD map"
# A play list of tracks Three and One, dragged from the track list.
menu Project Down Down Down Return
sleep 0.5
click_at 435 71 1
# The tracks' names in the track list, the editor's right half (its place
# follows the window's width), between the side panes.
tracks="$((MX + 222)) $MY $((MW - 424)) $((MH / 2))"
snap
# shellcheck disable=SC2086
three=$(word_at $tracks three) || fail "no track three in the track list"
# shellcheck disable=SC2086
one=$(word_at $tracks one) || fail "no track one in the track list"
drag ${three% *} ${three#* } $((MX + 313)) $((MY + 250)) 20
drag ${one% *} ${one#* } $((MX + 313)) $((MY + 300)) 20
expect_pixel_not $((MX + 242)) $((MY + 159)) "255,255,255" "two entries in the play list"
shot play-list
# The dropped button plays the new list: in the maximised menu editor, its
# target through the button pane.
maximise
click_at 84 122 0.5
click_at 265 71 1
xdotool mousemove $((OX + 160)) $((OY + 510)) click 1
sleep 1
click_popup $((MX + 142)) $((MY + 575))
click_popup $((MX + 110)) $((MY + 658))
shot list-target
click_at 215 679 0.5
# The DVD map: the first menu's node chosen, its link list names the
# second button's link to track two, drawn in the button links' colour.
click_at 511 71 1.5
click_at 301 268 1
snap
shot map
wait_texts $((MX + 874)) $((MY + 117)) 194 282 6 "the map's link list for the first menu" "button 5" "two"
links=$(convert "$shot" -crop "360x40+$((MX + 240))+$((MY + 305))" txt:- | grep -c '#899EDC' || true)
[ "$links" -gt 20 ] || fail "no button links drawn between the menus and the tracks ($links pixels)"
ok "button links drawn ($links pixels)"
restore

step 6 "save as"
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/Session Disc.tqp"
wait_window "^Session Disc.tqp - Thornquaile$" >/dev/null || fail "the title bar does not name the saved project"
[ -s "$projects/Session Disc.tqp" ] || fail "no project file"
cp "$projects/Session Disc.tqp" "$TQ_WORK/saved.tqp"
shot
if [ -n "${TQ_MENU_READER:-}" ]; then
  # The first menu as saved: the dropped button and, last, the second one,
  # its top left snapped onto another item's left edge and bottom edge.
  items=$("$TQ_MENU_READER" "$projects/Session Disc.tqp" | grep '^0 ') || fail "the saved project does not read back"
  new=$(echo "$items" | grep ' button ' | tail -n 1)
  echo "$items" | awk -v new="$new" 'BEGIN { split(new, b, " ") }
    $0 != new && $3 == b[3] { left = 1 } $0 != new && $6 == b[4] { top = 1 } END { exit !(left && top) }' ||
    fail "the second button ($new) did not snap: $items"
  [ "$(echo "$items" | grep -c ' button ')" = 6 ] || fail "the saved menu holds: $items"
  ok "the saved menu: the template's four buttons, the dropped one, the second snapped at ${new#0 button }"
fi

step 7 "build"
output=$HOME/Documents/Thornquaile
focus_main
snap
cp "$TQ_WORK/screen.png" "$TQ_WORK/before-build.png"
# The job list, docked at the bottom between the side panes, where it shows.
jobs="$((MW - 424))x190+$((MX + 222))+$((MY + MH - 224))"
keys F7
# This small project may build in about a second, less than two looks at the screen take: Stop is
# clicked again and again from the start (a click on the grey Stop does nothing) until the job list
# shows and Build is enabled again. The disc check below tells a stop from a build that ended first.
stopped=
for try in $(seq 100); do
  xdotool mousemove $((MX + 540)) $((MY + 42)) click 1 sleep 0.05 click 1
  import -window root "$shot"
  [ -n "$stopped" ] || ! near "$(pixel $((MX + 448)) $((MY + 42)))" "212,212,212" ||
    { stopped=running; cp "$shot" "$(step_file -running)"; }
  [ "$(changed_pixels "$TQ_WORK/before-build.png" "$shot" "$jobs")" -gt 500 ] || continue
  near "$(pixel $((MX + 448)) $((MY + 42)))" "170,190,230" && { stopped=done; break; }
done
[ "$stopped" = done ] || fail "the build did not end after Stop (job list / Build)"
ok "the job list shows; stopped: Build enabled again"
shot stopped
disc=$(find "$output" -maxdepth 2 -name VIDEO_TS 2>/dev/null | head -n 1)
[ -z "$disc" ] || fail "a stopped first build left a disc: $disc"
parts=$(find "$HOME" -name '*.part' | head -n 3)
[ -z "$parts" ] || fail "a stopped build left: $parts"
ok "stopped: no disc, no .part file"
keys F7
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
before=$(file_stamp "$projects/Session Disc.tqp")
keys ctrl+s
wait_replaced "$projects/Session Disc.tqp" "$before" || fail "Save wrote nothing"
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
# The mark added in the track editor is a chapter of title 3, whose
# subtitles and sound came from the files.
echo "$listing" | grep -q '^Title: 03, .*Chapters: 02' || fail "title 3 has not two chapters: $listing"
title3=$(echo "$listing" | sed -n '/^Title: 03/,$p')
echo "$title3" | grep -q 'Subtitle: 01' || fail "title 3 has no subtitles: $title3"
echo "$title3" | grep -q 'Audio: 1, .*Frequency: 48000' || fail "title 3 has no 48 kHz sound: $title3"
echo "$listing" | grep -q '^Title: 02, .*Aspect ratio: 16/9' || echo "$listing" | sed -n '/^Title: 02/,/^Title: 03/p' |
  grep -q 'Aspect ratio: 16/9' || fail "title 2 is not 16:9"
ok "lsdvd: 3 titles, title 2 wide, two chapters, subtitles and sound in title 3"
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
  # Buttons in the menu's order: the template's four (its first plays track
  # one), the dropped one fifth, the second one sixth.
  expect_replay() {
    got=$(replay "$@")
    case "$got" in
      $want) ok "replay: $what" ;;
      *) fail "replay, $what: $got" ;;
    esac
  }
  want="VMGM title 0 chapter 0;VTS title 1 chapter 1;VMGM title 0 chapter 0;"
  what="first play -> menu -> its first button -> title 1 -> menu"
  expect_replay activate
  want="VMGM title 0 chapter 0;selected 6;VTS title 2 chapter 1;VMGM title 0 chapter 0;"
  what="first play -> menu -> the second button -> title 2"
  expect_replay select 6 activate
  want="VMGM title 0 chapter 0;selected 5;VTS title 3 chapter 1;VTS title 3 chapter 2;VTS title 1 chapter 1;*"
  what="the dropped button -> the play list: title 3 (the mark a chapter), then title 1"
  expect_replay select 5 activate
fi

step 10 "exit"
# Maximised through the window manager's menu (Alt+Space, Maximize): the
# bars and panes follow the new size (the status bar's gauge at the bottom).
maximise
expect_pixel $((MX + MW - 8)) $((MY + MH - 13)) "255,221,221" "maximised: the gauge at the bottom right"
shot maximised
quit
expect_no_crash_report
parts=$(find "$HOME" -name '*.part' | head -n 3)
[ -z "$parts" ] || fail "left behind: $parts"
ok "exit 0, no crash report, no .part file"
echo "walkthrough passed"
