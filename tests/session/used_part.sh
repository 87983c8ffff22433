#!/bin/sh
# A video of which only a part is used, as a user meets it in the real
# program: two PAL videos joined with cat, 3 s at 4:3 then 3 s at 16:9, each
# with its tone, as a track's video and sound in a description. Opening it
# names the part used; the track editor's Play plays the track to its end and
# the preview never shows the second video (one colour all over); the
# menu's Background page, Browse..., the same file: a box says what of it is
# used; a whole video written over the file while the program is open shows
# in the track editor's preview at the next pause.
# Usage: used_part.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 2 || fail "ffmpeg could not make the menu's video"
make_pal_video "$media/first.mpg" 3 || fail "ffmpeg could not make the first video"
ff -f lavfi -i color=c=0x28C8A0:size=720x576:rate=25:duration=3 -f lavfi -i sine=frequency=880:sample_rate=48000:duration=3 \
  -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k -aspect 16:9 -ac 2 -c:a mp2 -b:a 192k -f vob \
  "$media/wide.mpg" || fail "ffmpeg could not make the second video"
cat "$media/first.mpg" "$media/wide.mpg" >"$media/joined.mpg"
cat >"$media/disc.xml" <<XML
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu><name>Main</name><bkgnd size="720,576">one.mpg</bkgnd><buttons>
      <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>Joined</name><video>joined.mpg</video><audio>joined.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML
used="only its first 75 frames (3.00 seconds) are used"

step 1 "the description"
start "$media/disc.xml"
expect_message "the description" "joined.mpg" "changes its picture at 3.00 seconds" "$used"
close_tip
focus_main
shot

step 2 "the track played to its end"
# The second video is one colour, which the first never shows over much of
# the picture: while the track plays, to its end, the preview shows none of
# it (on the old code it showed it for its three seconds).
show_tab Track editor
wait_time_display 50
# shellcheck disable=SC2086
set -- $at
pane_areas
find_header
preview="250x$(($2 - 8 - PLAYY - 16))+$(($1 + $3 / 2))+$((PLAYY + 16))"
echo "preview read in $preview"
# The share of the area in the second video's colour, in hundredths.
second_shown() {
  convert "$shot" -crop "$preview" +repage -fuzz 12% -fill black +opaque "#28C8A0" -fill white -opaque "#28C8A0" \
    -format "%[fx:int(100 * mean)]" info:
}
snap
idle=$(pixel "$PLAYX" "$PLAYY")
[ "$(second_shown)" -lt 40 ] || fail "the preview shows the second video before playing"
play
looks=0
ended=
for try in $(seq 200); do
  snap
  share=$(second_shown)
  [ "$share" -lt 40 ] || { shot; fail "the preview shows the part of the video that is not used ($share % of it)"; }
  looks=$((looks + 1))
  [ "$(pixel "$PLAYX" "$PLAYY")" = "$idle" ] && { ended=1; break; }
  sleep 0.1
done
[ -n "$ended" ] || fail "playback never ended"
ok "playback ended showing only the used part ($looks looks at the preview)"
shot

step 3 "the menu's background chosen with Browse"
show_tab Menu editor
click_words $tree Main
wait_word $props General || fail "no tab General"
strip_tab "$WY" Background
wait_word $props one.mpg || fail "the Background page does not name one.mpg"
# The source list, then its entry Browse...
xdotool mousemove "$WX" "$WY" click 1
click_words $props "Browse*"
file_dialog "^Open$" "$media/joined.mpg"
expect_message "the background" "joined.mpg" "changes its picture at 3.00 seconds" "$used"
focus_main
wait_word $props joined.mpg || fail "the Background page does not name joined.mpg"
shot

step 4 "the video written over while the program is open"
# Another program writes a whole video of another colour over joined.mpg, as
# a re-export does: at the next pause the program reads it again and the
# track editor's preview shows it (the old code kept showing the file it
# read at the start until the program was started again).
ff -f lavfi -i color=c=0xC828A0:size=720x576:rate=25:duration=6 -f lavfi -i sine=frequency=660:sample_rate=48000:duration=6 \
  -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob \
  "$TQ_WORK/other.mpg" || fail "ffmpeg could not make the other video"
show_tab Track editor
wait_time_display 50
cat "$TQ_WORK/other.mpg" >"$media/joined.mpg"
# The share of the preview in the new video's colour, in hundredths.
new_shown() {
  convert "$shot" -crop "$preview" +repage -fuzz 12% -fill black +opaque "#C828A0" -fill white -opaque "#C828A0" \
    -format "%[fx:int(100 * mean)]" info:
}
shown=
for try in $(seq 60); do
  # Coming back to the program: the pointer moves over its window.
  xdotool mousemove "$((PLAYX + try % 2))" "$PLAYY"
  snap
  [ "$(new_shown)" -ge 60 ] && { shown=1; break; }
  sleep 0.25
done
[ -n "$shown" ] || { shot; fail "the preview does not show the video written over the track's file ($(new_shown) % of it)"; }
ok "the preview shows the file as it is now"
shot

quit_saying_no
expect_no_crash_report
echo "used part passed"
