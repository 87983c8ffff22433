#!/bin/sh
# A project made by the wizard and saved by a copy of the program installed
# in one folder, opened by a copy installed in another once the first is
# gone, as a friend or a new installation meets it. Opened from the command
# line (as a file manager's double-click does), from the recent files and
# through File > Open, it asks about no missing file; its menu shows on the
# canvas as it did (template background, drop-zone frames and buttons), the
# palette's templates and the wizard's template list are the ones first
# seen, and the disc built from it has the menu picture of the first disc.
# A wizard project made after it holds this copy's folders, not the other's,
# in both of its folder tables.
# A template picture this copy lacks is named in this copy's folder. A
# template added to this copy's folder while it runs shows in the palette
# once its tab is chosen again.
# Usage: other_installation.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

built=$(dirname "$TQ_PROGRAM")
media=$HOME/media
projects=$HOME/projects
output=$HOME/Documents/Thornquaile
refs=$TQ_WORK/refs
mkdir -p "$media" "$projects" "$refs"
make_pal_video "$media/one.mpg" 3 || fail "ffmpeg could not make the media"

# A copy of the program as installed in the folder $1: the program with its
# resource file, texts and pictures, and its four folders of definitions.
install_copy() {
  mkdir -p "$1"
  cp "$built/thornquaile" "$built/thornquaileENU.res" "$built"/*.txt "$built"/*.png "$1/"
  cp -r "$built/shapes" "$built/buttons" "$built/dropzones" "$built/templates" "$1/"
}

# How many pixels of the images $1 and $2 differ by more than a few levels
# (a missing picture differs in most of them).
pixels_apart() {
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'
}
# Fails unless the area $2 of the screen ("WxH+X+Y") shows what it showed in
# the reference $1 (what: $3): at most one pixel in 200 differs.
expect_as_before() {
  snap
  convert "$shot" -crop "$2" +repage "$TQ_WORK/now-$1.png"
  size=$(identify -format '%w %h' "$refs/$1.png")
  apart=$(pixels_apart "$refs/$1.png" "$TQ_WORK/now-$1.png")
  [ "$apart" -le $((${size% *} * ${size#* } / 200)) ] ||
    { cp "$TQ_WORK/now-$1.png" "$out/$STEP_NO-$1-now.png"; cp "$refs/$1.png" "$out/$STEP_NO-$1-before.png"; \
      fail "$3 differs from before in $apart pixels"; }
  ok "$3 as before ($apart pixels apart)"
}
# Keeps the area $2 of the screen as the reference $1.
keep_ref() {
  snap
  convert "$shot" -crop "$2" +repage "$refs/$1.png"
}
# The number of coloured pixels in the image $1 (a list of thumbnails is
# coloured where it shows a picture, grey and white where it is empty).
coloured() {
  convert "$1" -colorspace HSL -channel G -separate +channel -threshold 25% -format '%[fx:round(mean*w*h)]' info:
}
# Fails unless the area $2 of the screen holds nearly as many coloured pixels
# as the reference $1 (what: $3): the same thumbnails, wherever they scrolled.
expect_as_full() {
  snap
  convert "$shot" -crop "$2" +repage "$TQ_WORK/now-$1.png"
  was=$(coloured "$refs/$1.png")
  now=$(coloured "$TQ_WORK/now-$1.png")
  [ "$was" -gt 1000 ] || fail "the reference of $3 shows no pictures ($was coloured pixels)"
  [ "$now" -ge $((was * 9 / 10)) ] ||
    { cp "$TQ_WORK/now-$1.png" "$out/$STEP_NO-$1-now.png"; cp "$refs/$1.png" "$out/$STEP_NO-$1-before.png"; \
      fail "$3 shows $now coloured pixels, $was before"; }
  ok "$3 as full as before ($now coloured pixels, $was before)"
}

# The main window on the whole screen showing the main menu (Menu 1, chosen
# in the project tree); sets `canvas` to the menu's picture on the canvas and
# `palette` to the palette's list (its templates page, chosen at start) at the
# window's right edge.
show_main_menu() {
  focus_main
  maximise
  # shellcheck disable=SC2046
  click_words $MX $MY $((MW / 6)) $((MH / 2)) Menu 1
  snap_steady "${MW}x$MH+$MX+$MY"
  find_picture
  canvas="$((CX1 - CX0 + 1))x$((CY1 - CY0 + 1))+$CX0+$CY0"
  palette="180x$((MH / 2))+$((MX + MW - 190))+$((MY + MH / 3))"
}
# Clicks the palette's tab captioned $1: the tabs stand at the palette's
# left edge, at the main window's right, their text running upward; the
# area is read turned upright.
palette_tab() {
  snap
  ax=$((MX + MW - 260))
  ah=$((MH / 2))
  convert "$shot" -crop "260x$ah+$ax+$MY" +repage -rotate 90 -colorspace Gray -resize 300% "$work/upright.png"
  at=$(OMP_THREAD_LIMIT=1 tesseract "$work/upright.png" - --psm 11 tsv 2>/dev/null | awk -F'\t' -v want="$1" \
    -v ax="$ax" -v ay="$MY" -v ah="$ah" 'NR > 1 && tolower($12) == tolower(want) {
      rx = ($7 + $9 / 2) / 3; ry = ($8 + $10 / 2) / 3; print int(ax + ry), int(ay + ah - 1 - rx); exit }')
  [ -n "$at" ] || fail "no palette tab $1"
  xdotool mousemove ${at% *} ${at#* } click 1
  sleep 1
}
# The number of magenta pixels in the area "WxH+X+Y" of the image $1.
magenta() {
  convert "$1" -crop "$2" +repage -fuzz 10% -fill black +opaque magenta -fill white -opaque magenta \
    -format '%[fx:round(mean*w*h)]' info:
}

# The wizard's main-menu page: its template list and preview.
wizard_area() { echo "480x300+$((WX + 190))+$((WY + 40))"; }

# The wizard's main-menu page with its first template (Gallery) chosen.
wizard_gallery() {
  wizard_page 2
  xdotool mousemove $((WX + 259)) $((WY + 285)) click 1
  sleep 1
}

# Fails when a box shows within two seconds (what was opened: $1).
expect_no_box() {
  for i in $(seq 20); do
    if box=$(named '^Thornquaile$' | head -n 1) && [ -n "$box" ]; then
      message_text "$box"
      shot box
      fail "opening $1 showed a box: \"$said\""
    fi
    sleep 0.1
  done
}
# The project $1 shows in the main window, with no box about files on the way.
opened_without_box() {
  wait_window "^$1 - Thornquaile$" >/dev/null || fail "$1 did not open"
  # A box about files comes right after the project shows.
  expect_no_box "$1 $2"
  ok "$1 opened $2 with no box"
}

# The disc's first menu picture in the file $1: the first frame of the menu
# stream of the disc under $output (the VMGM's, else the first VTSM's).
disc_menu_picture() {
  ifo=
  for i in $(seq 1800); do
    ifo=$(find "$output" -name VIDEO_TS.IFO 2>/dev/null | head -n 1)
    [ -n "$ifo" ] && break
    sleep 0.2
  done
  [ -n "$ifo" ] || fail "no disc was written"
  # The IFO goes last: the menus are whole by now.
  sleep 1
  vob=$(ls "$(dirname "$ifo")/VIDEO_TS.VOB" "$(dirname "$ifo")"/VTS_01_0.VOB 2>/dev/null | head -n 1)
  [ -n "$vob" ] || fail "the disc has no menu stream"
  ffmpeg -nostdin -loglevel error -y -i "$vob" -frames:v 1 "$1" || fail "the menu stream of $vob does not decode"
}

step 1 "made by the first copy"
install_copy "$HOME/first"
program=$HOME/first/thornquaile
start_past_tip
wizard_open
wizard_add "$media" one.mpg
wizard_gallery
keep_ref wizard "$(wizard_area)"
shot wizard
# Finish and build.
wizard_page 4
xdotool mousemove $((WX + 204)) $((WY + 88)) click 1
sleep 0.3
wizard_next
wait_gone "^Project wizard$" || fail "Finish left the wizard open"
disc_menu_picture "$refs/disc.png"
mv "$output" "$HOME/first-disc"
focus_main
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/made.tqp"
wait_window "^made.tqp - Thornquaile$" >/dev/null || fail "not saved as made.tqp"
strings -a -el "$projects/made.tqp" | grep -q "$HOME/first/templates/" ||
  fail "the saved project does not name the first copy's templates folder"
show_main_menu
keep_ref canvas "$canvas"
keep_ref palette "$palette"
shot
quit

step 2 "the first copy gone"
install_copy "$HOME/second"
rm -rf "$HOME/first"
program=$HOME/second/thornquaile
ok "installed again in $HOME/second"

step 3 "from the command line"
"$program" "$projects/made.tqp" >>"$TQ_WORK/program.log" 2>&1 &
pid=$!
# The box about files comes before the tip of the day.
for i in $(seq 300); do
  [ -n "$(named '^Tip of the day$')" ] && break
  expect_no_box "made.tqp from the command line"
done
close_tip
opened_without_box made.tqp "from the command line"
main=$(wait_window "^made.tqp - Thornquaile$")
show_main_menu
expect_as_before canvas "$canvas" "the menu on the canvas"
expect_as_full palette "$palette" "the palette's templates"
shot
keys F7
disc_menu_picture "$TQ_WORK/disc-again.png"
apart=$(pixels_apart "$refs/disc.png" "$TQ_WORK/disc-again.png")
[ "$apart" -le 2000 ] || { cp "$TQ_WORK/disc-again.png" "$out/disc-again.png"; cp "$refs/disc.png" "$out/disc-first.png"; \
  fail "the disc's menu picture differs from the first disc's in $apart pixels"; }
ok "the disc's menu picture is the first disc's ($apart pixels apart)"
wizard_open
wizard_gallery
expect_as_full wizard "$(wizard_area)" "the wizard's template list"
shot wizard
xdotool key Escape
wait_gone "^Project wizard$" || fail "Escape left the wizard open"
focus_main
close_program

step 4 "from the recent files"
start_past_tip
menu File 1
opened_without_box made.tqp "from the recent files"
show_main_menu
expect_as_before canvas "$canvas" "the menu on the canvas"
expect_as_full palette "$palette" "the palette's templates"
shot
close_program

step 5 "through File > Open"
start_past_tip
keys ctrl+o
file_dialog "^Open$" "$projects/made.tqp"
opened_without_box made.tqp "through File > Open"
show_main_menu
expect_as_before canvas "$canvas" "the menu on the canvas"
expect_as_full palette "$palette" "the palette's templates"
shot

step 6 "a template added while it runs"
# A menu template of this copy's own, first in the list's order, with a
# magenta picture; the palette shows it once its tab is chosen again.
convert -size 96x72 xc:magenta "$HOME/second/templates/00-added.png"
printf '[MENUDEF]\nname=Added\nwidth=720\nheight=540\n[ICON]\nasset=00-added.png\n' \
  >"$HOME/second/templates/00-added.dmn"
palette_tab Buttons
palette_tab Templates
list="180x$((MH / 2))+$((MX + MW - 190))+$MY"
for try in $(seq 20); do
  snap
  [ "$(magenta "$shot" "$list")" -gt 2000 ] && break
  sleep 0.5
done
shot
[ "$(magenta "$shot" "$list")" -gt 2000 ] ||
  fail "the Templates tab chosen again does not show the template added ($(magenta "$shot" "$list") magenta pixels)"
ok "the Templates tab shows the template added while the program ran"
# The wizard's template list is as the first copy's again.
rm "$HOME/second/templates/00-added.png" "$HOME/second/templates/00-added.dmn"

step 7 "a wizard project after it"
# The same video and template as the first copy's: the same menu.
wizard_open
wizard_add "$media" one.mpg
wizard_gallery
expect_as_full wizard "$(wizard_area)" "the wizard's template list"
wizard_page 4
wizard_next
wait_gone "^Project wizard$" || fail "Finish left the wizard open"
show_main_menu
expect_as_before canvas "$canvas" "the wizard's menu on the canvas"
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/again.tqp"
wait_window "^again.tqp - Thornquaile$" >/dev/null || fail "not saved as again.tqp"
# Compared without regard to case: the folder-to-alias table keys its
# folders lower-cased.
folders=$(strings -a -el "$projects/again.tqp" | grep -iF "$HOME/" || true)
echo "$folders" | grep -qF "$HOME/second/templates/" || fail "the new project does not name this copy's templates: $folders"
echo "$folders" | grep -qiF "$HOME/first/" && fail "the new project names the gone copy's folders: $folders"
ok "the new project names this copy's folders alone, in both tables"
shot
quit

step 8 "a template picture this copy lacks"
# Named as this copy's file, with the menus that use it.
rm "$HOME/second/templates/gallery_chapters_bkgnd.png"
# Started as usual, so the new main window is known and never taken for the
# message.
start "$projects/made.tqp"
expect_message "a missing template picture" "cannot be found" "second/templates/gallery_chapters_bkgnd.png" \
  "menu one-chapters 1"
close_tip
main=$(wait_window "^made.tqp - Thornquaile$") || fail "made.tqp did not open"
focus_main
quit
expect_no_crash_report
echo "other installation passed"
