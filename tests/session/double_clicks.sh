#!/bin/sh
# Double-clicks in the real program: on the menu editor's free canvas one
# puts a new text there; on a DVD map node one makes its object the current
# one, which the project tree shows. First the new empty menu: its canvas
# and its thumbnail on the DVD map show the same colour where it has
# nothing, and its hint reads there.
# Usage: double_clicks.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

# The menus' background: a black picture (a file the description names
# that is not there is reported when it opens).
convert -size 720x576 xc:black "$HOME/none.png"
cat >"$HOME/disc.xml" <<'XML'
<?xml version="1.0"?>
<dvd type="pal">
  <menus>
    <menu><name>One</name><bkgnd size="720,576">none.png</bkgnd><buttons>
      <button><name>Go</name><pos>90,100,270,160</pos></button>
    </buttons></menu>
    <menu><name>Two</name><bkgnd size="720,576">none.png</bkgnd><buttons>
      <button><name>Go</name><pos>90,100,270,160</pos></button>
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>First</name></track>
  </tracks>
</dvd>
XML

# The longest run of pixels of the colour $2 (hex, upper case) in the crop
# $1 ("WxH+X+Y", one row or one column) of the screenshot, as "start end"
# on the screen (x for a row, y for a column).
longest_run() {
  convert "$shot" -crop "$1" +repage txt:- | awk -v want="#$2" -v crop="$1" '
    BEGIN { split(crop, g, "[x+]"); row = g[2] == 1; origin = row ? g[3] : g[4] }
    NR == 1 { next }
    { split($1, at, "[,:]"); i = row ? at[1] : at[2]; c = substr($3, 1, 7) }
    c == want { if (run == 0) start = i; run++; if (run > best) { best = run; from = start }; next }
    { run = 0 }
    END { if (best) print origin + from, origin + from + best - 1 }'
}

# The longest run of one colour in the crop $1 (as longest_run) as "start
# end colour" (colour in hex, upper case).
longest_even_run() {
  convert "$shot" -crop "$1" +repage txt:- | awk -v crop="$1" '
    BEGIN { split(crop, g, "[x+]"); row = g[2] == 1; origin = row ? g[3] : g[4] }
    NR == 1 { next }
    { split($1, at, "[,:]"); i = row ? at[1] : at[2]; c = substr($3, 2, 6) }
    c != last { last = c; start = i; run = 0 }
    { run++; if (run > best) { best = run; from = start; colour = c } }
    END { if (best) print origin + from, origin + from + best - 1, colour }'
}
# The thumbnail of the map's one menu node: its black frame's top edge, the
# only black run of 50 to 60 pixels in a row of the window (56 by 42 the
# frame). Prints its middle "x y" on the screen.
thumbnail_middle() {
  convert "$shot" -crop "${MW}x${MH}+$MX+$MY" +repage txt:- | awk -v x0="$MX" -v y0="$MY" '
    NR == 1 { next }
    { split($1, at, "[,:]"); black = substr($3, 1, 7) == "#000000" }
    at[2] != y { y = at[2]; run = 0 }
    black { if (!run) start = at[1]; run++; next }
    run >= 50 && run <= 60 { print x0 + start + int(run / 2), y0 + y + int(run * 3 / 8); exit }
    { run = 0 }'
}

step 1 "empty menu"
start
close_tip
focus_main
# The new menu's canvas: the longest run of one colour across the window a
# third of the way down (the hint is in its middle). The menu has nothing,
# so that is the colour a menu shows under its pictures.
snap
set -- $(longest_even_run "${MW}x1+$MX+$((MY + MH / 3))")
[ $# = 3 ] && [ $(($2 - $1)) -gt 200 ] || fail "no canvas across the window ($*)"
canvas_colour=$3
canvas_area="$1 $((MY + 80)) $(($2 - $1)) $((MH - 160))"
echo "the canvas shows #$canvas_colour from $1 to $2"
# The DVD map tab, the fourth over the editors.
click_at 511 71 1
for try in $(seq 50); do
  snap
  middle=$(thumbnail_middle)
  [ -n "$middle" ] && break
  sleep 0.3
done
shot map
[ -n "$middle" ] || fail "no menu thumbnail on the map"
thumbnail=$(pixel $middle)
canvas=$(printf '%d,%d,%d' 0x$(echo "$canvas_colour" | cut -c1-2) 0x$(echo "$canvas_colour" | cut -c3-4) \
  0x$(echo "$canvas_colour" | cut -c5-6))
near "$thumbnail" "$canvas" || fail "the empty menu's thumbnail shows $thumbnail, its canvas $canvas"
ok "the empty menu's canvas and thumbnail show $canvas"
# Back to the menu editor, the first tab.
click_at 267 71 1
# Its hint reads on that colour.
# shellcheck disable=SC2086
wait_word $canvas_area Drop a picture || fail "the empty menu's hint does not read on its canvas"
ok "the hint reads on the canvas"

step 2 "menu canvas"
# The canvas again, found as the longest white run across the row, then down
# a column near its left edge (clear of the hint).
snap
across=$(longest_run "${MW}x1+$MX+$((MY + MH / 3))" FFFFFF)
[ -n "$across" ] || fail "no white canvas across the window"
set -- $across
down=$(longest_run "1x$MH+$(($1 + 10))+$MY" FFFFFF)
set -- $across $down
[ $(($2 - $1)) -gt 200 ] && [ $(($4 - $3)) -gt 200 ] || fail "the canvas found is $across by $down"
canvas="$(($2 - $1 + 1))x$(($4 - $3 + 1))+$1+$3"
echo "canvas at $canvas"
# A click first, as a user's double-click begins: it changes nothing.
xdotool mousemove $(($1 + 60)) $(($3 + 60)) click 1
snap_steady "$canvas"
cp "$shot" "$TQ_WORK/before.png"
xdotool click --repeat 2 --delay 80 1
wait_changed "$TQ_WORK/before.png" "$canvas" 100 || fail "a double-click put nothing on the canvas ($n pixels changed)"
ok "a double-click put a text on the canvas ($n pixels)"
shot text

step 3 "DVD map"
# The text is a change: opening asks whether to save it (No).
keys ctrl+o
file_dialog "^Open$" "$HOME/disc.xml"
box=$(wait_window "^Thornquaile$") || fail "no question to save the new text"
give_keyboard "$box" 20 20
xdotool key n
wait_window "^disc.xml - Thornquaile$" >/dev/null || fail "the description did not open"
focus_main
# The DVD map tab, the fourth over the editors.
click_at 511 71 1
# The second menu's node: the menu nodes' top rows are the one colour,
# side by side in one row of the map; the last node's middle.
for try in $(seq 50); do
  snap
  row=$(convert "$shot" -crop "${MW}x${MH}+$MX+$MY" +repage txt:- | awk -v x0="$MX" -v y0="$MY" '
    NR == 1 { next }
    substr($3, 1, 7) == "#899EDC" { split($1, at, "[,:]"); if (!top || at[2] < top) top = at[2]; if (at[1] > right) right = at[1] }
    END { if (top) print x0 + right - 30, y0 + top + 30 }')
  [ -n "$row" ] && break
  sleep 0.3
done
[ -n "$row" ] || fail "no menu node on the map"
set -- $row
node_x=$1
node_y=$2
tree="200x200+$((MX + 2))+$((MY + 80))"
xdotool mousemove "$node_x" "$node_y" click 1
snap_steady "$tree"
cp "$shot" "$TQ_WORK/selected.png"
shot selected
xdotool click --repeat 2 --delay 80 1
wait_changed "$TQ_WORK/selected.png" "$tree" 20 ||
  fail "a double-click on the node at $node_x,$node_y did not make it current in the tree ($n pixels changed)"
ok "the double-clicked node is the current object ($n pixels of the tree)"
shot current
# Making an object current changes nothing: closing the description just
# opened asks nothing.
asked() {
  [ -z "$(named "^Thornquaile$")" ] || { shot asked; fail "closing asked to save after a double-click only"; }
}
keys alt+F4
program_ends 30 Alt+F4 asked
expect_no_crash_report
echo "double-clicks passed"
