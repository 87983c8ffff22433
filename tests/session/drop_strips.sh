#!/bin/sh
# The strips of choices the program pops up beside the pointer: the DVD
# map's connect popup lists a menu's buttons one line each (its entries have
# no second text); the entry clicked after the pointer jumped onto it in one
# move is chosen; Escape and a click beside the popup leave it with the
# project as it was and the window usable (its File menu opens); Down, Up
# and Return choose as in any menu; each checked in the saved project. A drop
# strip goes with a drag cancelled with Escape over it, also when it showed
# under the resting pointer.
# Usage: drop_strips.sh <thornquaile> <output folder>. TQ_FACTS_READER names
# the project reader.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
convert -size 720x576 xc:black "$media/black.png"
cat >"$media/map.xml" <<'XML'
<?xml version="1.0"?>
<dvd type="pal">
  <menus>
    <menu><name>One</name><bkgnd size="720,576">black.png</bkgnd><buttons>
      <button><name>Go</name><pos>90,100,270,160</pos></button>
    </buttons></menu>
    <menu><name>Three</name><bkgnd size="720,576">black.png</bkgnd><buttons>
      <button><name>A</name><pos>90,100,270,160</pos></button>
      <button><name>B</name><pos>90,200,270,260</pos></button>
      <button><name>C</name><pos>90,300,270,360</pos></button>
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>First</name></track>
    <track><name>Second</name></track>
  </tracks>
</dvd>
XML

# Clicks the words $5... once they show in the area x y w h (wait_word).
click_words() {
  wait_word "$@" || fail "no \"$*\" on the screen"
  xdotool mousemove "$WX" "$WY" click 1
}

# The middle "X Y" on the screen of the map's nodes whose gradient's top row
# has the colour $1 (hex): the leftmost node with `first`, else the rightmost.
node_of() {
  convert "$shot" -crop "${MW}x${MH}+$MX+$MY" +repage txt:- | awk -v x0="$MX" -v y0="$MY" -v want="#$1" -v end="$2" '
    NR == 1 { next }
    substr($3, 1, 7) == want { split($1, at, "[,:]")
      if (!top || at[2] < top) top = at[2]
      if (left == "" || at[1] < left) left = at[1]
      if (at[1] > right) right = at[1] }
    END { if (top) print (end == "first" ? x0 + left + 30 : x0 + right - 30), y0 + top + 30 }'
}

# Waits (up to 10 s) for a window of the program wider than 50 pixels that
# is not among the ids $1; prints its id.
new_popup() {
  for i in $(seq 100); do
    for id in $(shown_windows | sort); do
      echo "$1" | grep -qx "$id" && continue
      geometry "$id"
      [ "$WIDTH" -gt 50 ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The runs of the colour $2 (hex) down the screen column $1 from y $3 to
# $4 of the screenshot: "start length" a line, top to bottom.
column_runs() {
  convert "$shot" -crop "1x$(($4 - $3))+$1+$3" +repage txt:- | awk -v y0="$3" -v want="#$2" '
    NR == 1 { next }
    { split($1, at, "[,:]"); y = y0 + at[2] }
    substr($3, 1, 7) == want { if (!run) start = y; run++; next }
    { if (run) print start, run; run = 0 }
    END { if (run) print start, run }'
}

# The targets of the menu "Three"'s buttons in the saved project, after a
# save: "A=- B=First C=-".
project=$HOME/projects/map.tqp
mkdir -p "$HOME/projects"
links() {
  save_with_keys "$project"
  project_facts | awk '$1 == "button" && $2 == 1 { printf "%s%s=%s", sep, substr("ABC", $3 + 1, 1), $9; sep = " " }'
}
expect_links() {
  got=$(links)
  [ "$got" = "$1" ] || fail "$2: the saved links are \"$got\", not \"$1\""
  ok "$2: $got"
}

# A link dragged from the menu "Three" onto the track node at $1 $2 with the
# map's link tool; the connect popup that asks which button into popup, and
# its place and size into PX PY WIDTH HEIGHT.
connect_popup() {
  before=$(shown_windows | sort)
  drag "$three_x" "$three_y" "$1" "$2"
  popup=$(new_popup "$before") || fail "no connect popup after the link onto the track"
  geometry "$popup"
  PX=$X
  PY=$Y
  snap_steady "${WIDTH}x$HEIGHT+$X+$Y"
}

# The window answers again once the popup is gone: the File menu opens from
# its title on the menu bar and closes with Escape.
expect_usable() {
  wait_closed "$popup" || fail "$1: the popup stays"
  shot "$(echo "$1" | tr ' ' '-')"
  before=$(shown_windows | sort)
  xdotool mousemove $((MX + $(menu_x File))) $((MY + 13)) click 1
  opened=$(new_popup "$before") || fail "$1: the File menu does not open"
  xdotool key Escape
  wait_closed "$opened" || fail "$1: the File menu stays after Escape"
  ok "$1: the popup went and the File menu opens"
}

step 1 "connect popup"
start "$media/map.xml"
close_tip
focus_main
# Saved as a project first: the description it was read from is never
# written.
menu File Down Down Down Down Return
file_dialog "^Save" "$project"
wait_window "^map.tqp - Thornquaile$" >/dev/null || fail "not saved as $project"
click_words "$MX" "$MY" "$MW" 120 DVD map
# The menu "Three" (the second menu node) and the track "First" (the first
# track node) found by their colours, once nothing is chosen on the map.
for try in $(seq 50); do
  snap
  three=$(node_of 899EDC last)
  first=$(node_of FFD95D first)
  [ -n "$three" ] && [ -n "$first" ] && break
  sleep 0.3
done
[ -n "$three" ] && [ -n "$first" ] || fail "no menu and track nodes on the map"
second=$(node_of FFD95D last)
three_x=${three% *}
three_y=${three#* }
# Link mode: the map tool bar's button with the link's yellow end, the last
# such before the red cross of Delete, in the row of the kind filter.
wait_word "$MX" "$MY" "$MW" 160 Everything || fail "no kind filter over the map"
link=$(convert "$shot" -crop "${MW}x16+$MX+$((WY - 8))" +repage txt:- | awk -v x0="$MX" '
  NR == 1 { next }
  { split($1, at, "[,:]"); x = x0 + at[1]; c = substr($3, 1, 7) }
  c == "#BE2828" && (!red || x < red) { red = x }
  c == "#FFBC01" { yellow[x] = 1 }
  END { for (x = red - 1; x > 0; x--) if (x in yellow) { print x - 2; exit } }')
[ -n "$link" ] || fail "no link mode button on the map's tool bar"
xdotool mousemove "$link" "$WY" click 1
sleep 0.5
# A link from the three-button menu onto the track: the popup asks which
# button.
before=$(shown_windows | sort)
# shellcheck disable=SC2086
drag $three $first
popup=$(new_popup "$before") || fail "no connect popup after the link onto the track"
geometry "$popup"
PX=$X
PY=$Y
snap_steady "${WIDTH}x$HEIGHT+$X+$Y"
shot popup
# Its entries down a column right of their texts, and the first entry's
# title ("Connect A to First") as the dark rows inside it.
entries=$(column_runs $((PX + WIDTH - 10)) CCCCCC "$PY" $((PY + HEIGHT)))
[ "$(echo "$entries" | wc -l)" = 3 ] || fail "the popup shows $(echo "$entries" | wc -l) entries, not 3: $entries"
set -- $(echo "$entries" | head -n 1)
top=$1
high=$2
ink=$(convert "$shot" -crop "$((WIDTH - 20))x$high+$((PX + 10))+$top" +repage txt:- | awk '
  NR == 1 { next }
  { split($1, at, "[,:]"); split($2, v, "[(,)]") }
  v[2] < 96 && v[3] < 96 && v[4] < 96 { if (first == "" || at[2] < first) first = at[2]; if (at[2] > last) last = at[2] }
  END { if (first != "") print last - first + 1 }')
[ -n "$ink" ] || fail "no text in the popup's first entry"
# A second line, even an empty one, makes an entry twice its text's height.
[ "$high" -lt $((2 * ink + 8)) ] || fail "an entry without a second text is $high pixels high for a title of $ink"
ok "the connect entries are one line high ($high pixels for a title of $ink)"
# The middle entry links button B.
set -- $(echo "$entries" | sed -n 2p)
chosen_x=$((WIDTH / 2))
chosen_y=$(($1 + $2 / 2 - PY))
xdotool mousemove $((PX + chosen_x)) $((PY + chosen_y))
sleep 0.3
xdotool click 1
wait_closed "$popup" || fail "the popup stays after its entry was chosen"
expect_links "A=- B=First C=-" "the middle entry clicked"

step 2 "one jump onto an entry"
# The pointer jumps onto the middle entry of the next popup, at the same
# place in it as the last choice, and clicks at once (the popup is wider:
# its entries name the other track).
# shellcheck disable=SC2086
connect_popup $second
xdotool mousemove $((PX + chosen_x)) $((PY + chosen_y)) click 1
wait_closed "$popup" || fail "the popup stays after its entry was clicked"
expect_links "A=- B=Second C=-" "the entry clicked after one jump"

step 3 "escape"
# shellcheck disable=SC2086
connect_popup $first
shot popup
xdotool key Escape
expect_usable "escape"
expect_links "A=- B=Second C=-" "the popup left by Escape"

step 4 "a click beside the popup"
# shellcheck disable=SC2086
connect_popup $first
# An empty place of the map: below the popup in the menu's column, where
# no node stands.
xdotool mousemove "$three_x" $((PY + HEIGHT + 80)) click 1
expect_usable "a click beside"
expect_links "A=- B=Second C=-" "the popup left by a click beside it"

step 5 "keys"
# shellcheck disable=SC2086
connect_popup $first
# Down to the first entry and on, Up back, then down to the third.
xdotool key --delay 150 Down Down Up Down Down Return
wait_closed "$popup" || fail "the popup stays after Return"
expect_links "A=- B=Second C=First" "the third entry chosen by keys"
quit

step 6 "a drag cancelled over the strip"
start "$media/map.xml"
close_tip
focus_main
# The palette's Assets tab, its caption read upright in a turned copy of the
# palette's side, looked for until the palette has painted it (a slow start).
side_w=240
side_h=$((MH / 2))
side_x=$((MX + MW - side_w))
at=
for i in $(seq 20); do
  snap
  cp "$shot" "$TQ_WORK/upright.png"
  convert "$TQ_WORK/upright.png" -crop "${side_w}x$side_h+$side_x+$MY" +repage -rotate 90 "$TQ_WORK/turned.png"
  at=$(shot="$TQ_WORK/turned.png"; word_at 0 0 "$side_h" "$side_w" Assets) && break
  at=
  sleep 0.5
done
[ -n "$at" ] || fail "no Assets tab on the palette"
xdotool mousemove $((side_x + ${at#* })) $((MY + side_h - 1 - ${at% *})) click 1
# The explorer starts at Home: its folder media opened from the list.
wait_word "$side_x" "$MY" "$side_w" "$MH" media || fail "no folder media in the palette's list"
xdotool mousemove "$WX" "$WY" click --repeat 2 --delay 80 1
wait_word "$side_x" "$MY" "$side_w" "$MH" 'black*' || fail "no picture in the palette's list"
SX=$WX
SY=$WY
# The menu's black background across the window's middle row.
cy=$((MY + MH / 2))
run=$(colour_runs "$cy" "$MX" "$side_x" 0,0,0 | head -n 1)
[ "${run#* }" -gt 200 ] 2>/dev/null || fail "no menu on the canvas ($run)"
cx=$((${run% *} + ${run#* } / 2))
# The picture dragged onto the canvas and held still there: the strip shows
# under the pointer, which has not moved onto it since.
shown=$(shown_windows | sort)
xdotool mousemove "$SX" "$SY"
sleep 0.2
xdotool mousedown 1
for i in $(seq 30); do
  xdotool mousemove $((SX + (cx - SX) * i / 30)) $((SY + (cy - SY) * i / 30))
  sleep 0.04
done
strip=$(new_popup "$shown") || { xdotool mouseup 1; fail "no drop strip"; }
geometry "$strip"
[ "$X" -le "$cx" ] && [ "$Y" -le "$cy" ] && [ $((X + WIDTH)) -gt "$cx" ] && [ $((Y + HEIGHT)) -gt "$cy" ] ||
  { xdotool mouseup 1; fail "the strip at ${WIDTH}x$HEIGHT+$X+$Y is not under the pointer at $cx,$cy"; }
shot strip
# Escape with the button still held.
xdotool key Escape
for i in $(seq 50); do
  shown_windows | grep -qx "$strip" || break
  sleep 0.1
done
held=$(shown_windows | grep -cx "$strip" || true)
shot cancelled
xdotool mouseup 1
[ "$held" = 0 ] || fail "the strip stays after the drag was cancelled over it"
ok "the strip went with the drag cancelled over it"
# The strip still takes a drag that goes onto it: its first entry makes a
# button showing the picture where the drag stopped.
snap_steady "200x200+$((cx - 100))+$((cy - 100))"
cp "$shot" "$TQ_WORK/no-button.png"
drag_to_strip "$SX" "$SY" "$cx" "$cy" 0
wait_changed "$TQ_WORK/no-button.png" "200x200+$((cx - 100))+$((cy - 100))" 100 ||
  fail "the strip's first entry made no button ($n pixels changed)"
ok "the strip's first entry made a button ($n pixels)"
shot button
quit_answering_no
expect_no_crash_report
echo "drop strips passed"
