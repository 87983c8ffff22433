#!/bin/sh
# The editors and the rest of the panes read at the layout the program starts
# with: the text editor's tool bar with every command in sight (the button's
# text page and Preferences' text styles), the play list's times, the DVD
# map's link names, the palette's description and the asset list's sizes.
# Each screenshot is kept in the output folder.
# Usage: readable_editors.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 6 || fail "ffmpeg could not make the video"
# The button's picture: its name reads on a plain ground.
convert -size 160x90 xc:orange "$media/thumb.png" || fail "no picture"
film_description "$media/disc.xml" \
  '<button><name>Play</name><pos>80,80,240,170</pos><visual>thumb.png</visual><target type="3" index0="0"/></button>'

# Fails unless the area "x y w h" $1 shows at least 10 pixels of the colour
# button's icon (its red half): the button is on the bar, not behind the
# bar's overflow.
expect_colour_button() {
  # shellcheck disable=SC2086
  set -- $1 "$2"
  for try in 1 2 3 4 5; do
    snap
    n=$(convert "$shot" -crop "${3}x${4}+${1}+${2}" +repage -fill black +opaque "#D02020" -fill white -opaque "#D02020" \
      -format "%[fx:round(mean * w * h)]" info:)
    [ "$n" -ge 10 ] && { ok "$5: the colour button in sight ($n pixels)"; return 0; }
    sleep 0.5
  done
  fail "$5: no colour button on the tool bar"
}

# The middle "X Y" on the screen of the word $5 written upwards (a vertical
# tab's caption) in the area x y w h of the screenshot: the area is read
# turned a quarter clockwise. Fails when it is not there.
upright_word_at() {
  convert "$shot" -crop "$3x$4+$1+$2" +repage -rotate 90 -colorspace Gray -resize 300% "$TQ_WORK/upright.png"
  OMP_THREAD_LIMIT=1 tesseract "$TQ_WORK/upright.png" - --psm 11 tsv 2>/dev/null | awk -F'\t' \
    -v x0="$1" -v y0="$2" -v h="$4" -v want="$(echo "$5" | tr 'A-Z' 'a-z')" '
    NR > 1 && tolower($12) == want {
      across = ($7 + $9 / 2) / 3; down = ($8 + $10 / 2) / 3
      print int(x0 + down), int(y0 + h - 1 - across); found = 1; exit
    }
    END { exit !found }'
}

step 1 "start"
start "$media/disc.xml"
close_tip
focus_main
shot
pane_areas

step 2 "button text"
# The button's text page: the text editor's bar in rows, its size box and its
# colour button in sight at the pane's width.
click_words $tree Main
# The button is found by its picture: its small caption on orange is not always read.
click_orange "$middle"
click_words $props Text
shot
expect_words "$props" "the text editor's size box" px
expect_colour_button "$props" "the button's text page"

step 3 "preferences"
menu Tools Down Return
prefs=$(wait_window "^Preferences$") || fail "no Preferences"
give_keyboard "$prefs" 100 100
geometry "$prefs"
shot
expect_colour_button "$X $Y $WIDTH $HEIGHT" "the menu text style"
xdotool key Escape
wait_gone "^Preferences$" 100 || fail "Preferences did not close"
focus_main

step 4 "play lists"
click_words $middle Play lists
shot
expect_words "$middle" "the track's length" 00:00:06

step 5 "dvd map"
click_words $middle DVD map
shot
expect_words "$middle" "the links' names" key:Subpicture key:Chapter 1:End

step 6 "palette"
# The palette's description whole, its last word included (the palette
# stands right of the editors).
expect_words "$middle" "the palette's description" template texts
shot

step 7 "assets"
# The palette's Assets tab, then the media folder: the file list's sizes
# whole, with their unit.
# The palette: right of its caption's left edge; its tabs stand upright
# along that edge.
wait_word $middle Palette || fail "no palette"
left=$((WX - 40))
palette="$left $MY $((MX + MW - left)) $MH"
at=
for try in 1 2 3 4 5; do
  snap
  at=$(upright_word_at "$left" "$MY" 80 $((MH / 2)) Assets) && break
  sleep 0.5
done
[ -n "$at" ] || fail "no Assets tab on the palette"
xdotool mousemove ${at% *} ${at#* } click 1
sleep 1
# The folder opened from the file list with a double-click.
wait_word $palette media || fail "no media folder in the palette"
xdotool mousemove "$WX" "$WY" click --repeat 2 --delay 80 1
sleep 1
shot
expect_words "$palette" "the asset list's sizes" KB

# Nothing was changed: the program ends without a question (one that comes
# is answered No).
keys alt+F4
for i in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  box=$(named "^Thornquaile$" | head -n 1 || true)
  [ -n "$box" ] && { give_keyboard "$box" 20 20; xdotool key alt+n; }
  sleep 0.2
done
code=0
wait "$pid" || code=$?
pid=
[ "$code" = 0 ] || fail "the program ended with $code"
expect_no_crash_report
echo "readable editors passed"
