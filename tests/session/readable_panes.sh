#!/bin/sh
# The inspector's pages read at the layout the program starts with: tabs with
# their whole captions and tool tips, the visual page's offsets in sight and
# typed into, units and the user operations whole (part inspector); the
# track editor, a chapter's and a subtitle's panes, the subtitle's text below
# its editor's bar and its picture's position edits at their width, a play
# list's and the disc's panes (part track). Each page's screenshot is kept in
# the output folder.
# Usage: readable_panes.sh <thornquaile> <output folder> inspector|track
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"
part=$3

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 6 || fail "ffmpeg could not make the video"
convert -size 160x90 xc:orange "$media/thumb.png" || fail "no picture"
printf '1\r\n00:00:00,500 --> 00:00:02,500\r\nOne\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n\r\n' >"$media/one.srt"
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu><name>Main menu of the whole disc</name><bkgnd size="720,576">one.mpg</bkgnd><buttons>
      <button><name>Play</name><pos>80,80,240,170</pos><visual>thumb.png</visual><target type="3" index0="0"/></button>
      <button><name>Again</name><pos>300,80,460,170</pos><target type="3" index0="0"/></button>
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>Film</name><video>one.mpg</video><audio>one.mpg</audio><subpic>one.srt</subpic><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML

# The edit beside the label $1 in the area "x y w h" $2, up to the pane's
# right edge $3: its frame is the first dark pixel right of the label's text.
# Sets EX (inside the edit, by its frame) and EY; fails when the pane shows
# no edit there.
edit_beside() {
  snap
  # shellcheck disable=SC2086
  label=$(screen_words $2 | awk -v w="$1" '$6 == w { print $1 + $3, $2 + int($4 / 2); exit }')
  [ -n "$label" ] || fail "no label \"$1\" in the pane"
  lx=${label% *}
  EY=${label#* }
  edge=$(convert "$shot" -crop "$(($3 - lx - 2))x1+$((lx + 2))+$EY" +repage -colorspace Gray -depth 8 txt:- |
    awk -v x0=$((lx + 2)) 'NR > 1 { split($1, at, "[,:]"); v = $2; gsub(/[()]/, "", v)
      if (v + 0 < 180) { print x0 + at[1]; exit } }')
  [ -n "$edge" ] || fail "no edit beside \"$1\" before the pane's edge at $3"
  EX=$((edge + 12))
  crop="$(($3 - edge + 2))x24+$((edge - 2))+$((EY - 12))"
}

# Types $2 into the edit beside the label $1 (as edit_beside finds it), with
# Enter.
type_beside() {
  edit_beside "$1" "$3" "$4"
  xdotool mousemove "$EX" "$EY" click 1
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 60 -- "$2"
  xdotool key Return
  sleep 0.5
  # A click into the edit ends the selection the edit keeps after Enter; End
  # puts the caret after the text, where it cannot read as part of a digit
  # (before a 1 it read as "h" or "l").
  xdotool click 1
  xdotool key End
  sleep 0.3
}

# Fails unless the edit beside the label $1 shows $2 whole (once the page
# shows the value again, the edit no longer selected).
expect_beside() {
  for try in 1 2 3 4 5; do
    edit_beside "$1" "$3" "$4"
    # Tesseract misreads a 1 beside the edit's frame now and then, each time
    # in another way (read as words "too||" for 100, as digits "00", in loaded
    # runs, with the value shown whole), and differently at each scale and
    # threshold: the value counts as shown when one reading holds all its
    # digits, which a value cut short gives in none.
    got=""
    for way in "400 60 -0123456789" "400 60 " "300 50 -0123456789" "500 50 -0123456789" "300 60 "; do
      scale=${way%% *}
      rest=${way#* }
      level=${rest%% *}
      only=${rest#* }
      convert "$shot" -crop "$crop" +repage -colorspace Gray -resize "$scale%" -threshold "$level%" "$TQ_WORK/edit.png"
      reading=$(OMP_THREAD_LIMIT=1 tesseract "$TQ_WORK/edit.png" - --psm 7 ${only:+-c tessedit_char_whitelist=$only} \
        2>/dev/null | tr -d ' \n')
      got="$got${got:+ / }$reading"
      # The digits (a minus sign reads as nothing at this size).
      case "$reading" in *"${2#-}"*) ok "$1: the edit shows $2"; return 0 ;; esac
    done
    sleep 0.3
  done
  fail "the edit beside \"$1\" shows \"$got\" after $2 was typed into it"
}

step 1 "start"
start "$media/disc.xml"
close_tip
focus_main
shot
pane_areas

# The inspector's own pages: the track's, the menu's and the button's.
inspector_part() {
  step 2 "track pane"
  click_words $tree Film
  shot
  expect_words "$props" "the track's tabs" General Remote key
  # A tab names itself whole in its tool tip: the pointer rests on it until
  # the tip, a small window, shows.
  wait_word $props Remote || fail "no tab Remote key"
  wait_tip "$WX" "$WY"
  sleep 0.3
  snap
  expect_texts "$X" "$Y" "$WIDTH" "$HEIGHT" 7 "the tab's tool tip" "remote key"
  shot tab-tip

  step 3 "menu pane"
  click_words $tree Main 'menu*'
  shot
  expect_words "$props" "the menu's tabs" General Background
  expect_words "$props" "the duration's unit" seconds
  click_words $props Background
  shot background
  type_beside Horizontal -55 "$props" "$right"
  type_beside Vertical 37 "$props" "$right"
  # The page shows the menu's offsets again when it comes back.
  click_words $props General
  click_words $props Background
  expect_beside Horizontal -55 "$props" "$right"
  expect_beside Vertical 37 "$props" "$right"
  shot offsets

  step 4 "user operations"
  wait_word $props Background || fail "no tab Background"
  strip_tab "$WY" Overlay
  shot overlay
  strip_tab "$WY" User
  shot
  expect_words "$props" "the user operations" Chapter play or search Time
  # The check boxes' column as wide as its header's caption beside the lock.
  expect_words "$props" "the user operations' header" Off

  step 5 "button pane"
  click_words $tree Main 'menu*'
  # The button: its orange picture on the menu.
  click_orange "$middle"
  sleep 1
  shot
  expect_words "$props" "the button's tabs" General
  wait_word $props General || fail "no tab General"
  for tab in Text Visual Widget Highlight; do
    strip_tab "$WY" "$tab"
    shot "$(echo "$tab" | tr 'A-Z' 'a-z')"
  done
}

# The track editor and the panes of what it shows: a chapter, a subtitle
# (as a text and as a picture); then a new play list's and the disc's.
track_part() {
  step 6 "track editor"
  click_words $middle Track editor
  track_rows
  shot
  # The rows' heads end where the bars begin.
  subtitles=$(echo "$rows" | sed -n 3p)
  [ -n "$subtitles" ] || fail "the track editor shows fewer than three rows: $(echo $rows)"
  left=$(heads_end "$TX" "$subtitles")
  [ -n "$left" ] || fail "no end of the rows' heads at y $subtitles"

  step 7 "chapter pane"
  upper=$(timeline_scale $((TX + 4)) "$top" $((MY + MH - 20))) || fail "the track editor shows no scale"
  xdotool mousemove $((left + 200)) "$upper" click 1
  sleep 1
  expect_words "$props" "the chapter's pane" Chapter
  shot
  wait_word $props General || fail "no tab General"
  strip_tab "$WY" User
  shot user-operations

  step 8 "subtitle pane"
  # The first subtitle: the first run of another colour than the row's grey
  # ground right of the heads.
  first=$(convert "$shot" -crop "$((MX + MW - left))x1+$left+$subtitles" +repage txt:- | awk -v x0="$left" '
    NR > 1 { split($1, at, "[,:]"); c = substr($3, 1, 7) }
    NR > 1 && at[1] > 2 && c != "#AAAAAA" && c != "#000000" { print x0 + at[1] + 30; exit }')
  [ -n "$first" ] || fail "no subtitle on the row at y $subtitles"
  xdotool mousemove "$first" "$subtitles" click 1
  sleep 1
  shot
  # The text editor keeps the subtitle's text in sight below its bar's rows.
  expect_words "$props" "the subtitle's text" One
  # The editor's own tool, which has no picture, by its caption.
  expect_words "$props" "the font tool" Font to all subtitles
  click_words $props Colours
  shot colours
  # The picture mode: the pane's fifth tool, under its caption.
  xdotool mousemove $((MX + 129)) $((PY + 31)) click 1
  sleep 1
  shot picture
  # The position edits show a value of three digits whole (each read while it
  # has the caret: an edit the pane filled again shows its value selected).
  type_beside Horizontal 200 "$props" "$right"
  expect_beside Horizontal 200 "$props" "$right"
  type_beside Vertical 100 "$props" "$right"
  expect_beside Vertical 100 "$props" "$right"
  shot position

  step 9 "play list pane"
  click_words "$MX" "$MY" "$MW" 60 Play list
  expect_words "$props" "the play list's pane" Duration Entries
  shot

  step 10 "disc pane"
  click_words $tree Untitled
  expect_words "$props" "the disc's pane" Root menu
  shot
}

case $part in
  inspector) inspector_part ;;
  track) track_part ;;
  *) fail "no part $part" ;;
esac

quit_saying_no
expect_no_crash_report
echo "readable panes passed"
