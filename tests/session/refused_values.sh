#!/bin/sh
# Values the model or the disc cannot hold, typed into the properties pane of
# the real program: a still time past 254 s on a track and on a chapter mark,
# a menu duration past 300 s, and a chapter position inside another chapter's
# group of pictures (where the chapter would start on the other's key frame).
# Each is refused with a message that names what may be typed, whichever key
# left the field (Enter or Tab), and the field shows the stored value again;
# the saved project keeps the chapter and the old values.
# Usage: refused_values.sh <thornquaile> <output folder>
# TQ_FACTS_READER names the reader that prints a saved project's values.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

projects=$HOME/projects
project=$projects/values.tqp
mkdir -p "$projects"
make_one_track_disc

# The field at x y of the main window's client area: its inside as the screen
# shows it now is kept as $TQ_WORK/field.png.
field_area() { echo "36x14+$((MX + $1 - 18))+$((MY + $2 - 7))"; }
keep_field() {
  snap
  cp "$shot" "$TQ_WORK/field.png"
}
# Replaces the field's text with $3 (a time field takes its digits from the
# start) and leaves it with the key $4.
type_into() {
  click_at "$1" "$2" 0.4
  case $3 in
    *:*) xdotool key Home; xdotool type --delay 40 "$(echo "$3" | tr -d :)" ;;
    *) xdotool key ctrl+a; xdotool type --delay 40 "$3" ;;
  esac
  xdotool key "$4"
}
# A box says why the value was refused: each text given stands in it. Enter
# closes it; then the field at x y shows what it showed before the typing.
expect_refused() {
  refused=$1
  x=$2
  y=$3
  shift 3
  box=$(wait_message) || fail "$refused: refused without a word"
  geometry "$box"
  shot box
  expect_texts "$X" "$Y" "$WIDTH" "$HEIGHT" 6 "$refused: the message" "$@"
  give_keyboard "$box" 20 20
  xdotool key Return
  wait_closed "$box" || fail "$refused: the message stays"
  area=$(field_area "$x" "$y")
  for i in $(seq 50); do
    snap
    n=$(changed_pixels "$TQ_WORK/field.png" "$shot" "$area")
    [ "$n" -lt 10 ] 2>/dev/null && { ok "$refused: the field shows its value again"; return 0; }
    sleep 0.3
  done
  fail "$refused: the field does not show its value again ($n pixels differ)"
}

step 1 "open"
# Maximised, the properties pane shows its fields without scrolling.
start_saved_as "$project"
shot

# The field left of the word "seconds" in the properties pane, in FX FY of
# the client area.
seconds_field() {
  wait_word "$MX" $((MY + 400)) 220 600 seconds || fail "no field before \"seconds\" in the properties"
  FX=$((WX - MX - 41))
  FY=$((WY - MY))
}

step 2 "track still time"
click_at 76 159 1
seconds_field
keep_field "$FX" "$FY"
type_into "$FX" "$FY" 300 Tab
expect_refused "track still time 300" "$FX" "$FY" "and 254"

step 3 "menu duration"
click_at 78 122 1
seconds_field
keep_field "$FX" "$FY"
type_into "$FX" "$FY" 999 Tab
expect_refused "menu duration 999" "$FX" "$FY" "and 300"

step 4 "chapter position"
click_at 76 159 1
click_at 354 71 1
# A chapter in the middle of the scale (past the first chapter's first
# group of pictures): the chapter pane shows it.
scale=$(timeline_scale $((MX + 300)) $((MY + 650)) $((MY + 950))) || fail "the track editor shows no time scale"
xdotool mousemove $((MX + 760)) "$scale" click 1
sleep 1
save_with_keys "$project"
saved_facts=$(project_facts | grep '^track 0 still')
echo "saved: $saved_facts"
[ "$(echo "$saved_facts" | wc -w)" = 7 ] || fail "no second chapter: $saved_facts"
keep_field 130 678
type_into 130 678 00:00:00:05 Return
expect_refused "a position in the first chapter's group of pictures" 130 678 "already" "key frame"
keep_field 95 723
type_into 95 723 300 Return
expect_refused "chapter still time 300" 95 723 "and 254"
shot

step 5 "saved"
# Leaving and coming back shows what the model holds.
click_at 78 122 1
save_with_keys "$project"
after=$(project_facts)
echo "$after"
[ "$(echo "$after" | grep '^track 0 still')" = "$saved_facts" ] || fail "the track or its chapters changed: $(echo "$after" | grep '^track 0 still')"
echo "$after" | grep -q '^menu 0 duration 30 ' || fail "the menu's duration changed"
ok "the chapter, its position and every old value kept"
quit
expect_no_crash_report
echo "refused values passed"
