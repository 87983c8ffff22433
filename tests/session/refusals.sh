#!/bin/sh
# Files refused in the real program are named with why, and a long list fits
# the screen. A picture, a video without sound, MPEG-2 audio at 24 kHz, a
# 44.1 kHz WAVE file and an 8-bit one chosen for a track's audio row (its menu's "Choose a
# file..."), and a picture, a video without sound and the MPEG-2 audio
# dragged onto it from another program: each brings a box naming the file and saying why, in the
# user's words; an 8-bit mono WAVE file at 22.05 kHz says its samples and
# rate as what cannot go on a DVD. A description naming 45 missing videos with long paths: the
# box stays on the screen, its text scrolls and can be selected and copied
# whole, and its OK button closes it with the mouse. Long track names that
# differ only at their end read apart in the project tree.
# Usage: refusals.sh <thornquaile> <output folder> <foreign_drag_source>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"
source_program=$(readlink -f "$3")

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 3 || fail "ffmpeg could not make the media"
write_description "$media/disc.xml" one
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=2 -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k \
  -aspect 4:3 -an -f vob "$media/silent.mpg" || fail "ffmpeg could not make the silent video"
ff -f lavfi -i sine=frequency=440:sample_rate=24000:duration=2 -c:a mp2 -b:a 64k "$media/half.mp2" ||
  fail "ffmpeg could not make the MPEG-2 audio"
ff -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:a pcm_s16le "$media/cd.wav" ||
  fail "ffmpeg could not make the WAVE file"
ff -f lavfi -i sine=frequency=440:sample_rate=22050:duration=2 -ac 1 -c:a pcm_u8 "$media/voice.wav" ||
  fail "ffmpeg could not make the 8-bit WAVE file"
convert -size 320x240 xc:orange "$media/picture.jpg"

step 1 "files chosen for the audio row"
start "$media/disc.xml"
close_tip
focus_main
show_tab Track editor
rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
audio=$(echo "$rows" | sed -n 2p)
[ -n "$audio" ] || fail "the track editor shows one row: $(echo $rows)"
AX=$((MX + MW * 5 / 8))
for file in picture.jpg:"not sound" silent.mpg:"holds no sound" half.mp2:"mpeg-2 audio at 24000" \
  cd.wav:"not 48 khz" voice.wav:"8-bit linear pcm at 22050 hz"; do
  why=${file#*:}
  file=${file%%:*}
  # The row's menu: "Choose a file..." first.
  click_popup "$AX" "$audio" 3
  xdotool key Down Return
  file_dialog "^Open$" "$media/$file"
  case $file in
    *.wav) expect_message "$file on the audio row" "$file cannot go on a dvd" "$why" ;;
    *) expect_message "$file on the audio row" "$file cannot be used" "$why" ;;
  esac
  focus_main
done
shot

step 2 "files dragged onto the audio row"
for file in picture.jpg:"not sound" silent.mpg:"holds no sound" half.mp2:"mpeg-2 audio at 24000"; do
  why=${file#*:}
  file=${file%%:*}
  stranger "$file"
  drag "$SX" "$SY" "$AX" "$audio"
  stranger_done
  expect_message "$file dragged onto the audio row" "$file cannot be used" "$why"
  focus_main
done
shot

step 3 "a box of many files"
# 45 tracks of videos that are not there, each path some 250 characters long.
far=$HOME/$(printf 'a-folder-with-a-long-name-%02d/' $(seq 8) | tr -d '\n')
far=${far%/}
mkdir -p "$far"
{
  echo '<?xml version="1.0" encoding="ISO-8859-1"?>'
  echo '<dvd type="pal" wide="false"><menus/><tracks>'
  for n in $(seq -w 1 45); do
    echo "<track><name>Video $n</name><video>$far/video-$n-which-is-not-there.mpg</video></track>"
  done
  echo '</tracks></dvd>'
} >"$HOME/many.xml"
keys ctrl+o
file_dialog "^Open$" "$HOME/many.xml"
box=$(wait_message) || fail "no box for the missing videos"
geometry "$box"
BX=$X
BY=$Y
BW=$WIDTH
BH=$HEIGHT
shot box
screen=$(xwininfo -root | sed -n 's/^ *Height: *\([0-9]*\)/\1/p')
[ "$BY" -ge 0 ] && [ $((BY + BH)) -le "$screen" ] || fail "the box is ${BW}x$BH at $BX,$BY on a screen $screen high"
ok "the box is ${BW}x$BH at $BX,$BY"
# The whole text: chosen in its field and copied.
give_keyboard "$box" $((BW / 2)) $((BH / 3))
xdotool click 1
xdotool key ctrl+a ctrl+c
sleep 0.5
copied=$(xclip -o -selection clipboard 2>/dev/null || true)
for n in 01 45; do
  case "$copied" in *"video-$n-which-is-not-there.mpg of the track Video $n does not exist."*) ;;
    *) fail "the copied text lacks video $n: \"$(echo "$copied" | head -c 300)\"" ;;
  esac
done
ok "the copied text names all $(echo "$copied" | grep -c 'does not exist') files"
# OK with the mouse: the button centred at the box's foot.
xdotool mousemove $((BX + BW / 2)) $((BY + BH - 22)) click 1
wait_closed "$box" || fail "the box stays after a click on its OK button"
ok "OK closed the box"
wait_window "^many.xml - Thornquaile$" >/dev/null || fail "the description did not open"
shot

step 4 "long names in the project tree"
# Two tracks whose long names differ only at their end: the tree cuts them
# in the middle, so each shows its end.
long="A journey along the coast of the Atlantic with many stops on the way to"
{
  echo '<?xml version="1.0" encoding="ISO-8859-1"?>'
  echo '<dvd type="pal" wide="false"><menus/><tracks>'
  echo "<track><name>$long Lisbon</name></track><track><name>$long Porto</name></track>"
  echo '</tracks></dvd>'
} >"$HOME/names.xml"
keys ctrl+o
file_dialog "^Open$" "$HOME/names.xml"
wait_window "^names.xml - Thornquaile$" >/dev/null || fail "the description did not open"
focus_main
pane_areas
expect_words "$tree" "the project tree" Lisbon Porto
shot
quit
expect_no_crash_report
echo "refusals passed"
