#!/bin/sh
# Colour buttons in the real program (Preferences, Colours page): each shows
# its colour and names it in its tool tip; its popup opens as a popup (no
# frame from the window manager, no "Automatic" where nobody asked for it)
# and closes on a click outside it.
# Usage: colours.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

step 1 "colour page"
start
close_tip
menu Tools Down Return
prefs=$(wait_window "^Preferences$") || fail "no Preferences"
give_keyboard "$prefs" 100 100
geometry "$prefs"
PX=$X PY=$Y PW=$WIDTH PH=$HEIGHT
wait_word "$PX" "$PY" "$PW" 80 Colours || fail "no Colours page"
xdotool mousemove "$WX" "$WY" click 1
sleep 1
# The last entry's row: its key colour's label, read whole, then its colour
# button, blue by default.
wait_word "$PX" "$PY" "$PW" "$PH" Background || fail "no whole key colour label Background"
row=$WY
label_x=$WX
# The other labels stand above it, light on their key colours: each is found
# by its ground in a column inside the swatch beside the text, and read dark
# on light.
convert "$shot" -negate "$TQ_WORK/negative.png"
for entry in "0,0,0 emphasis 2" "0,0,255 emphasis 1" "255,0,0 pattern"; do
  ground=${entry%% *}
  middle=$(convert "$shot" -crop "1x$((row - PY))+$((label_x - 47))+$PY" +repage txt:- | awk -v y0="$PY" -v want="$ground" '
    BEGIN { split(want, w, ",") }
    NR == 1 { next }
    { split($1, at, "[,:]"); gsub(/[()]/, "", $2); split($2, c, ",")
      hit = 1; for (i = 1; i <= 3; i++) { d = c[i] - w[i]; if (d > 3 || d < -3) hit = 0 }
      if (hit) { if (!run) start = at[2]; run++ } else if (run) { if (run > best) { best = run; top = start }; run = 0 } }
    END { if (run > best) { best = run; top = start } if (best >= 10) print y0 + top + int(best / 2) }')
  [ -n "$middle" ] || fail "no key colour label on $ground left of $label_x"
  plain=$shot
  shot=$TQ_WORK/negative.png
  expect_texts $((label_x - 50)) $((middle - 11)) 100 22 7 "the key colour's label" "${entry#* }"
  shot=$plain
done
for try in $(seq 30); do
  blue=$(colour_runs "$row" $((WX + 40)) $((WX + 160)) 0,0,255 | head -n 1)
  [ -n "$blue" ] && [ "${blue#* }" -ge 15 ] && break
  sleep 0.3
  snap
done
[ -n "$blue" ] && [ "${blue#* }" -ge 15 ] || fail "the colour button shows no blue ($(pixel $((label_x + 90)) "$row"))"
swatch_x=$((${blue% *} + ${blue#* } / 2))
ok "the colour button shows its blue (${blue#* } pixels across)"
shot page

step 2 "tool tip"
wait_tip "$swatch_x" "$row" "$prefs"
sleep 0.3
snap
expect_texts "$X" "$Y" "$WIDTH" "$HEIGHT" 7 "the colour button's tool tip" blue
shot tip

step 3 "popup"
# The screen's top-level windows that show (the window manager's frames, and
# windows it does not manage), one id a line.
top_windows() {
  xwininfo -root -children | awk '/^ +0x/ { print $1 }' | while read -r id; do
    xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable" && echo "$id"
  done
  true
}
before=$(top_windows)
xdotool mousemove "$swatch_x" "$row" click 1
popup=
for try in $(seq 50); do
  for id in $(top_windows); do
    echo "$before" | grep -qx "$id" && continue
    WIDTH=0
    geometry "$id" 2>/dev/null
    [ "$WIDTH" -gt 50 ] && popup=$id
  done
  [ -n "$popup" ] && break
  sleep 0.2
done
[ -n "$popup" ] || fail "no popup"
shot popup
# A popup is placed by the program, never framed by the window manager.
xwininfo -id "$popup" | grep -q "Override Redirect State: yes" ||
  fail "the colour popup is a managed window: $(xprop -id "$popup" _NET_WM_WINDOW_TYPE)"
geometry "$popup"
snap
! word_at "$X" "$Y" "$WIDTH" "$HEIGHT" Automatic >/dev/null || fail "the popup offers Automatic"
ok "a popup without a frame, no Automatic"

step 4 "click outside"
# A click outside the popup, on the entry's label, closes it as a menu
# closes, and chooses nothing: the button keeps its blue.
xdotool mousemove "$label_x" "$row" click 1
gone=
for try in $(seq 50); do
  xwininfo -id "$popup" 2>/dev/null | grep -q "IsViewable" || { gone=1; break; }
  sleep 0.2
done
shot
[ -n "$gone" ] || fail "the colour popup stays open after a click outside it"
expect_pixel "$swatch_x" "$row" "0,0,255" "the button keeps its blue"
shown_windows | grep -qx "$prefs" || fail "Preferences closed with the popup"
ok "a click outside closed the popup"
echo "session passed"
