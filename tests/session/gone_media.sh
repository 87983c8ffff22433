#!/bin/sh
# Files of the project moved away while it is open, in the real program: the
# track's video while the play list shows its length, then the button's
# picture while the menu editor shows it. Each view draws the gone file as a
# fresh start of the same project draws it: the play list gives the track no
# length, and the canvas shows the button's frame without its picture, pixel
# for pixel as after the start. Both moved back while the project stays
# open, the canvas draws the picture and the play list gives the length
# again, as a fresh start with the files in place does. The video found gone
# by a build's start rather than by the program's own look, then moved back:
# the properties pane, the track editor and the play list show it again
# without the track chosen anew. Closing asks nothing (nothing was changed).
# Usage: gone_media.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
away=$HOME/away
mkdir -p "$media" "$away"
make_pal_video "$media/film.mpg" 6 || fail "ffmpeg could not make the video"
convert -size 720x576 xc:'#3060a0' "$media/bg.png"
convert -size 160x90 xc:orange "$media/thumb.png"
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus><menu><name>Main</name><bkgnd size="720,576">bg.png</bkgnd><buttons>
    <button><name>Play</name><pos>80,80,240,170</pos><visual>thumb.png</visual><target type="3" index0="0"/></button>
  </buttons></menu></menus>
  <tracks><track><name>Film</name><video>film.mpg</video><audio>film.mpg</audio><end type="1" index0="0"/></track></tracks>
  <first type="1" index0="0"/>
</dvd>
XML
project=$HOME/gone.tqp

# The menu's picture on the canvas, found afresh (find_picture), as the
# crop "WxH+X+Y" in `picture`.
menu_picture() {
  find_picture
  picture="$((CX1 - CX0 + 1))x$((CY1 - CY0 + 1))+$CX0+$CY0"
}

# The pointer at rest over the project tree, away from the canvas, so that
# no item shows the pointer over it.
rest_pointer() { xdotool mousemove $((MX + 40)) $((MY + 40)); }

# Moves the pointer a little (the program looks for changed files in a
# pause after input, at most once a second) until the crop "WxH+X+Y" $1
# differs from the picture $2; fails after about 20 s.
wiggle_until_changed() {
  for try in $(seq 40); do
    xdotool mousemove_relative -- $((try % 2 * 2 - 1)) 0
    sleep 0.5
    snap
    [ "$(changed_pixels "$2" "$shot" "$1")" -gt 0 ] 2>/dev/null && return 0
  done
  return 1
}

# Moves the pointer a little until the button's middle (bx, by) shows the
# picture's orange ($1 = shown) or not ($1 = gone); fails after about 20 s.
wiggle_until_picture() {
  for try in $(seq 40); do
    xdotool mousemove_relative -- $((try % 2 * 2 - 1)) 0
    sleep 0.5
    snap
    if near "$(pixel "$bx" "$by")" "255,165,0"; then
      [ "$1" = shown ] && return 0
    else
      [ "$1" = gone ] && return 0
    fi
  done
  return 1
}

start "$media/disc.xml"
close_tip
menu File Down Down Down Down Return
file_dialog "^Save" "$project"
wait_window "^gone.tqp - Thornquaile$" >/dev/null || fail "not saved as gone.tqp"
# Maximised, the canvas shows the whole menu. The panes are measured once
# the maximised window has settled (a loaded machine paints it in parts).
maximise
snap_steady "${MW}x$MH+$MX+$MY"
pane_areas

step 1 "the video gone while the play list shows"
click_words $middle Play lists
wait_word $middle 00:00:06 || fail "the play list does not give the video's length"
length="100x24+$((WX - 50))+$((WY - 12))"
cp "$shot" "$TQ_WORK/before.png"
mv "$media/film.mpg" "$away/"
wiggle_until_changed "$length" "$TQ_WORK/before.png" || { shot; fail "the play list keeps the gone video's length"; }
expect_words "$((WX - 50)) $((WY - 12)) 100 24" "the gone video's length" 00:00:00
shot
ok "the play list gives the gone video no length"

step 2 "the picture gone while the menu shows"
show_tab Menu editor
sleep 1
menu_picture
# shellcheck disable=SC2046
set -- $(on_menu 160 125)
expect_pixel "$1" "$2" "255,165,0" "the button's picture shows"
bx=$1
by=$2
mv "$media/thumb.png" "$away/"
rest_pointer
wiggle_until_picture gone || { shot; fail "the canvas keeps drawing the gone picture"; }
rest_pointer
snap_steady "$picture"
convert "$shot" -crop "$picture" +repage "$TQ_WORK/open.png"
shot
ok "the canvas no longer draws the gone picture"

step 3 "both files back"
mv "$away/thumb.png" "$away/film.mpg" "$media/"
wiggle_until_picture shown || { shot; fail "the canvas does not draw the picture that came back"; }
rest_pointer
shot canvas
ok "the canvas draws the picture that came back"
click_words $middle Play lists
wait_word $middle 00:00:06 || { shot; fail "the play list does not give the length of the video that came back"; }
shot playlist
ok "the play list gives the length of the video that came back"

step 4 "the video gone at the start of a build and back"
click_words $tree Film
show_tab Track editor
wait_word $props 720x576 || { shot; fail "the pane does not give the video's size"; }
# A button held on the pane's blank foot keeps the program's own look for
# changed files off, so the build's start is the first to find the video
# gone: the editor, the pane and the play list are told by the build alone.
wait_word $props Infinite || fail "no still time in the pane"
xdotool mousemove "$WX" $((WY + 40)) mousedown 1
mv "$media/film.mpg" "$away/"
xdotool key F7
wait_word $props No video || { xdotool mouseup 1; shot; fail "the pane gives the gone video's size"; }
xdotool mouseup 1
mv "$away/film.mpg" "$media/"
for try in $(seq 40); do
  xdotool mousemove_relative -- $((try % 2 * 2 - 1)) 0
  sleep 0.5
  snap
  word_at $props 720x576 >/dev/null && break
done
word_at $props 720x576 >/dev/null || { shot; fail "the pane says no video for the video that came back"; }
wait_word $middle "film.mpg*" || { shot; fail "the editor's video row is empty for the video that came back"; }
click_words $middle Play lists
wait_word $middle 00:00:06 || { shot; fail "the play list gives no length to the video that came back"; }
shot
ok "the pane, the editor and the play list show the video that came back"
# Away again, for the fresh start below; the canvas lets the picture go
# (where it is now that the job list takes the window's foot).
show_tab Menu editor
sleep 1
menu_picture
# shellcheck disable=SC2046
set -- $(on_menu 160 125)
bx=$1
by=$2
mv "$media/thumb.png" "$media/film.mpg" "$away/"
wiggle_until_picture gone || { shot; fail "the canvas keeps drawing the picture gone again"; }
rest_pointer

step 5 "closed with nothing to save"
keys alt+F4
for i in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  if box=$(named '^Thornquaile$' | head -n 1) && [ -n "$box" ]; then
    shot question
    fail "closing asked a question: the gone files changed the project"
  fi
  sleep 0.1
done
program_ends 1 "Alt+F4"
ok "closed without a question"

step 6 "a fresh start"
start "$project"
expect_message "the files away" "cannot be found" "thumb.png" "film.mpg"
close_tip
maximise
snap_steady "${MW}x$MH+$MX+$MY"
show_tab Menu editor
sleep 1
menu_picture
rest_pointer
snap_steady "$picture"
convert "$shot" -crop "$picture" +repage "$TQ_WORK/fresh.png"
shot
n=$(compare -metric AE "$TQ_WORK/open.png" "$TQ_WORK/fresh.png" "$TQ_OUT/canvas-difference.png" 2>&1 || true)
n=${n%% *}
[ "$n" = 0 ] || {
  cp "$TQ_WORK/open.png" "$TQ_OUT/canvas-open.png"
  cp "$TQ_WORK/fresh.png" "$TQ_OUT/canvas-fresh.png"
  fail "the canvas of the open program differs from a fresh start's in $n pixels (canvas-*.png)"
}
ok "the canvas is a fresh start's, pixel for pixel"
pane_areas
click_words $middle Play lists
expect_words "$middle" "the track's length after a fresh start" 00:00:00
shot playlist
quit
expect_no_crash_report
echo "gone media passed"
