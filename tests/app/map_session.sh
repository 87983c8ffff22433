#!/bin/sh
# The DVD map tab of the real program on a virtual X server, driven with
# xdotool: a project of a one-button menu, a three-button menu and three
# tracks opened from a description, the panes hidden so the map has room;
# link mode from the map's tool bar, the one-button menu dragged onto the
# first track, the three-button menu onto the second and the connect popup's
# second entry chosen, a new play list dragged onto the first track. The
# screenshot shows the nodes' gradients, the red selection frame and the
# links in their colours. Last, File > Exit (the save question answered No):
# the program must end by itself with status 0.
# Usage: map_session.sh <thornquaile> <output folder>
set -eu
program=$(readlink -f "$1")
mkdir -p "$2"
out=$(readlink -f "$2")
. "$(dirname "$0")/../session/session_lib.sh"
run_inside_xvfb "$@"

work=$TQ_WORK
shot="$out/screen.png"
pid=
snap_pause=0.5

# The menus' background: a black picture (a file the description names
# that is not there is reported when it opens).
convert -size 720x576 xc:black "$work/none.png"
cat >"$work/disc.xml" <<XML
<?xml version="1.0"?>
<dvd type="pal">
  <menus>
    <menu><name>One</name><bkgnd size="720,576">none.png</bkgnd><buttons>
      <button><name>Go</name><pos>90,100,270,160</pos></button>
    </buttons></menu>
    <menu><name>Three</name><bkgnd size="720,576">none.png</bkgnd><buttons>
      <button><name>A</name><pos>90,100,270,160</pos></button>
      <button><name>B</name><pos>90,200,270,260</pos></button>
      <button><name>C</name><pos>90,300,270,360</pos></button>
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>First</name></track>
    <track><name>Second</name></track>
    <track><name>Third</name></track>
  </tracks>
</dvd>
XML

start_past_tip

# The description, opened with Ctrl+O.
xdotool mousemove $((MX + 400)) $((MY + 300))
sleep 0.2
xdotool key ctrl+o
dialog=$(wait_window "Open") || fail "no Open dialog"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + 40)) $((Y + 40))
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 20 "$work/disc.xml"
xdotool key Return
wait_window "disc.xml - Thornquaile" >/dev/null || fail "the description did not open"

# View > Project, Library and Properties hidden: the view takes the frame.
for downs in "Down Down Down" "Down Down Down Down" "Down Down Down Down Down"; do
  click_popup $((MX + 95)) $((MY + 13))
  # shellcheck disable=SC2086
  xdotool key --delay 100 $downs Return
  sleep 0.5
done
# The fourth tab: the DVD map.
xdotool mousemove $((MX + 291)) $((MY + 72)) click 1

# The canvas's origin on the screen, and a point of the map in screen terms.
CX=$((MX + 9))
CY=$((MY + 114))
at() { echo "$((CX + $1)) $((CY + $2))"; }
# Drags with the left button from one map point to another.
drag() {
  xdotool mousemove $(at "$1" "$2")
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  xdotool mousemove $(at $((($1 + $3) / 2)) $((($2 + $4) / 2)))
  sleep 0.2
  xdotool mousemove $(at "$3" "$4")
  sleep 0.2
  xdotool mouseup 1
  sleep 0.4
}
# How many pixels of the colour (hex, upper case) lie in a map rectangle.
count() {
  convert "$shot" -crop "$3x$4+$((CX + $1))+$((CY + $2))" txt:- | grep -c "#$5" || true
}
# Whether the rectangle comes to hold more than $6 pixels of the colour; the
# screenshot is taken again for up to about 30 s (a loaded machine draws a
# new link late).
more_than() {
  for try in $(seq 60); do
    [ "$(count "$1" "$2" "$3" "$4" "$5")" -gt "$6" ] && return 0
    snap
  done
  return 1
}

# Cells are 118 x 96 map pixels, nodes 88 x 66 from (30, 30) of their cell:
# the disc at (0, 0), the menus in row 1, the tracks in row 2, play lists in 3.
snap
cp "$shot" "$out/map-opened.png"
# The menu node's body: its first and last gradient rows are the menu colours.
expect_pixel $((CX + 33)) $((CY + 126)) "137,158,220" "menu node: gradient top"
expect_pixel $((CX + 33)) $((CY + 126 + 65)) "74,106,203" "menu node: gradient bottom"
# The last node made (the third track) is the selected one: a red frame.
expect_pixel $((CX + 266)) $((CY + 222 + 10)) "255,0,0" "selection frame"
[ "$(count 0 196 400 22 899EDC)" = 0 ] || fail "a button link before any was made"

# Link mode from the map's tool bar (after the kind filter, 200 pixels wide).
xdotool mousemove $((MX + 341)) $((MY + 106)) click 1
sleep 0.3
drag 74 159 74 255
snap
more_than 30 196 90 22 899EDC 0 || fail "no link from the one-button menu to the first track"
echo "ok: the one-button menu links to the first track"
# The three-button menu onto the second track: the connect popup opens at
# the track's centre with one entry a button; the second, in its middle, is
# chosen.
shown=$(shown_windows | sort)
drag 192 159 192 255
before=$(count 140 196 100 22 899EDC)
popup=
for i in $(seq 100); do
  popup=$(shown_windows | sort | grep -vxF "$shown" | head -n 1 || true)
  [ -n "$popup" ] && break
  sleep 0.1
done
[ -n "$popup" ] || fail "no connect popup"
geometry "$popup"
snap
cp "$shot" "$out/map-popup.png"
expect_pixel $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) "204,204,204" "the connect popup's second entry"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
sleep 0.5
snap
more_than 140 196 100 22 899EDC "$before" || fail "no link from the three-button menu to the second track"
echo "ok: the popup's second entry links the three-button menu to the second track"

# A new play list from the tool bar (its node in row 3), dragged onto the
# first track: an entry, and every link shown in its colour.
xdotool mousemove $((MX + 281)) $((MY + 106)) click 1
sleep 0.5
drag 74 351 74 255
snap
more_than 0 190 400 200 B4DD86 0 || fail "no play-list entry link"
cp "$shot" "$out/map.png"
echo "ok: the play list's entry link"
expect_pixel $((CX + 30)) $((CY + 318 + 10)) "255,0,0" "the new play list selected: a red frame"
# File > Exit, the save question answered No: the program ends by itself.
quit_answering_no
echo "session passed"
