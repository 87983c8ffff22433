#!/bin/sh
# The strips of choices the program pops up beside the pointer: the DVD
# map's connect popup lists a menu's buttons one line each (its entries have
# no second text); a drop strip goes with a drag cancelled with Escape over
# it, also when it showed under the resting pointer.
# Usage: drop_strips.sh <thornquaile> <output folder>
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

step 1 "connect popup"
start "$media/map.xml"
close_tip
focus_main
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
xdotool mousemove $((PX + WIDTH / 2)) $(($1 + $2 / 2))
sleep 0.3
xdotool click 1
wait_closed "$popup" || fail "the popup stays after its entry was chosen"
quit_answering_no

step 2 "a drag cancelled over the strip"
start "$media/map.xml"
close_tip
focus_main
# The palette's Assets tab, its caption read upright in a turned copy of the
# palette's side.
side_w=240
side_h=$((MH / 2))
side_x=$((MX + MW - side_w))
snap
cp "$shot" "$TQ_WORK/upright.png"
convert "$TQ_WORK/upright.png" -crop "${side_w}x$side_h+$side_x+$MY" +repage -rotate 90 "$TQ_WORK/turned.png"
at=$(shot="$TQ_WORK/turned.png"; word_at 0 0 "$side_h" "$side_w" Assets) || fail "no Assets tab on the palette"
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
