#!/bin/sh
# A file of the project written again by another program while the user
# types, in the real program: the menu's background picture is copied over
# every 0.3 s while a name is typed into the properties pane's Name field,
# the pointer moving between the letters. Every letter stays in the field
# (the idle look for changed files showed the project's name there again),
# Enter takes the name, the saved project holds it, and the menu editor
# shows the picture written last.
# Usage: typing_kept.sh <thornquaile> <output folder>
# The model-only reader comes from the environment: TQ_FACTS_READER.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 2 || fail "ffmpeg could not make the media"
convert -size 720x576 xc:'#c03020' "$media/red.png"
convert -size 720x576 xc:'#2040c0' "$media/blue.png"
cp "$media/red.png" "$media/bgs.png"
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus><menu><name>Main</name><bkgnd size="720,576">bgs.png</bkgnd><buttons>
    <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>
  </buttons></menu></menus>
  <tracks><track><name>One</name><video>one.mpg</video><audio>one.mpg</audio><end type="1" index0="0"/></track></tracks>
  <first type="1" index0="0"/>
</dvd>
XML
project=$HOME/typing.tqp
typed=Kestrelwing

# The mean red and blue (0-255) of the menu canvas's middle, into R and B.
canvas_colour() {
  snap
  eval "$(convert "$shot" -crop "200x160+$((MX + 300))+$((MY + 220))" +repage -scale 1x1\! \
    -format 'R=%[fx:round(255*r)] B=%[fx:round(255*b)]' info:)"
}

start "$media/disc.xml"
close_tip
menu File Down Down Down Down Return
file_dialog "^Save" "$project"
wait_window "^typing.tqp - Thornquaile$" >/dev/null || fail "not saved as typing.tqp"

step 1 "typed while the background is written again"
# At start the properties show the menu the menu editor shows.
# shellcheck disable=SC2046
wait_word $MX $((MY + 60)) 230 $((MH - 60)) Name: || fail "no name field"
xdotool mousemove $((WX + 50)) "$WY" click 1
sleep 0.3
xdotool key End
(
  while [ ! -e "$TQ_WORK/stop-writing" ]; do
    cp "$media/blue.png" "$media/bgs.png"
    sleep 0.15
    cp "$media/red.png" "$media/bgs.png"
    sleep 0.15
  done
  cp "$media/blue.png" "$media/bgs.png"
) &
writer=$!
# One letter at a time, the pointer moved between them: the program pauses
# after each, and looks for changed files at least once a second.
for letter in $(echo "$typed" | sed 's/./& /g'); do
  xdotool type "$letter"
  xdotool mousemove_relative 1 0
  sleep 0.4
done
# Two more looks with the typing still in the field.
sleep 2.5
shot typed
touch "$TQ_WORK/stop-writing"
wait "$writer"

step 2 "the typing taken and the picture shown"
xdotool key Return
sleep 0.5
save_with_keys "$project"
got=$(project_facts | sed -n 's/^menu 0 name \([^ ]*\) .*/\1/p')
[ "$got" = "Main$typed" ] || fail "the saved menu is named \"$got\", typed \"Main$typed\""
ok "every letter typed was kept ($got)"
# The pointer moves meanwhile: the program looks for changed files in a
# pause after input.
for try in $(seq 30); do
  canvas_colour
  [ "$B" -gt 150 ] && [ "$R" -lt 100 ] && break
  xdotool mousemove_relative -- $((try % 2 * 2 - 1)) 0
  sleep 0.3
done
shot canvas
[ "$B" -gt 150 ] && [ "$R" -lt 100 ] || fail "the menu editor does not show the picture written last (red $R, blue $B)"
ok "the menu editor shows the picture written last (red $R, blue $B)"
quit
expect_no_crash_report
echo "typing kept passed"
