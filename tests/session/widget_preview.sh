#!/bin/sh
# The Widget page's preview of a button whose widget is a shipped shape (the
# oval): over the grey backdrop the page's striped pattern shows where the
# shape's highlight is set (a ring around the oval), and the shape's mask
# lays its white oval on top without hiding the rest.
# Usage: widget_preview.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 4 || fail "ffmpeg could not make the video"
convert -size 160x90 xc:orange "$media/thumb.png" || fail "no picture"
oval=$(dirname "$program")/shapes/oval.dsh
[ -f "$oval" ] || fail "no shipped oval shape beside the program"
film_description "$media/disc.xml" \
  "<button><name>Play</name><pos>80,80,320,260</pos><visual>thumb.png</visual><widget>$oval</widget><target type=\"3\" index0=\"0\"/></button>"

# The preview's inside as "X0 Y0 X1 Y1": its frame (one grey line) is the
# first frame-grey pixel below the file's name in the combo, and its top
# line's run of that grey gives the width, its left line's the height.
preview_inside() {
  top=$(convert "$shot" -crop "1x200+$1+$(($2 + 10))" +repage txt:- | awk -v y0=$(($2 + 10)) '
    NR > 1 && $2 == "(128,128,128)" { split($1, at, "[,:]"); print y0 + at[2]; exit }')
  [ -n "$top" ] || return 1
  run=$(colour_runs "$top" $(($1 - 150)) $(($1 + 150)) 128,128,128 | head -n 1)
  [ -n "$run" ] && [ "${run#* }" -gt 40 ] || return 1
  left=${run% *}
  high=$(convert "$shot" -crop "1x200+$left+$top" +repage txt:- | awk '
    NR > 1 { if ($2 != "(128,128,128)") { print NR - 2; exit } }')
  [ -n "$high" ] && [ "$high" -gt 30 ] || return 1
  echo $((left + 1)) $((top + 1)) $((left + ${run#* } - 2)) $((top + high - 2))
}

# Reads the preview's inside "X0 Y0 X1 Y1": "corners grey dark middle", the
# corners' pixels (8 x 8 each, 2 in from the frame) that show the backdrop's
# grey, of 256; the pixels darker than 64 in every channel (the pattern's
# black stripes: the backdrop is grey, the mask white); the middle's grey.
preview_facts() {
  convert "$shot" -crop "$(($3 - $1 + 1))x$(($4 - $2 + 1))+$1+$2" +repage txt:- |
    awk -v w=$(($3 - $1 + 1)) -v h=$(($4 - $2 + 1)) '
    NR == 1 { next }
    { split($1, at, "[,:]"); x = at[1]; y = at[2]; gsub(/[()]/, "", $2); split($2, c, ",")
      cx = (x >= 2 && x < 10) || (x >= w - 10 && x < w - 2)
      cy = (y >= 2 && y < 10) || (y >= h - 10 && y < h - 2)
      if (cx && cy) { grey = 1; for (i = 1; i <= 3; i++) if (c[i] < 189 || c[i] > 195) grey = 0; corners += grey }
      if (c[1] < 64 && c[2] < 64 && c[3] < 64) dark++
      if (x == int(w / 2) && y == int(h / 2)) middle = c[1] }
    END { print corners + 0, dark + 0, middle + 0 }'
}

step 1 "start"
start "$media/disc.xml"
close_tip
focus_main
shot
pane_areas

step 2 "widget page"
click_words $tree Main
# The button: the orange picture the oval cuts on the menu.
click_orange "$middle"
sleep 1
wait_word $props General || fail "no tab General"
strip_tab "$WY" Widget
wait_word $props oval.dsh || fail "the Widget page does not name the oval's file"
name_x=$WX
name_y=$WY
shot

step 3 "preview"
# The page composes the preview after the tab's click: read until it shows
# the backdrop, the pattern and the mask (or about 15 s have gone).
facts=
for try in $(seq 20); do
  snap
  if inside=$(preview_inside "$name_x" "$name_y"); then
    # shellcheck disable=SC2086
    facts=$(preview_facts $inside)
    # shellcheck disable=SC2086
    set -- $facts
    [ "$1" = 256 ] && [ "$2" -ge 20 ] && [ "$3" -ge 250 ] && break
  fi
  sleep 0.5
done
[ -n "$facts" ] || fail "no framed preview below the widget's name"
shot
convert "$shot" -crop "$(echo "$inside" | awk '{ print $3 - $1 + 1 "x" $4 - $2 + 1 "+" $1 "+" $2 }')" +repage \
  -scale 300% "$(step_file -enlarged)"
# shellcheck disable=SC2086
set -- $facts
echo "preview $inside: backdrop in the corners $1 of 256, pattern's dark pixels $2, middle $3"
[ "$1" = 256 ] || fail "the preview's corners do not show the backdrop ($1 of 256 pixels): the mask hides it"
[ "$3" -ge 250 ] || fail "the middle of the preview is not the mask's white ($3)"
[ "$2" -ge 20 ] || fail "the preview shows no highlight pattern ($2 dark pixels)"
ok "the preview shows the backdrop, the highlight's pattern around the oval and the mask's white"

quit
expect_no_crash_report
echo "widget preview passed"
