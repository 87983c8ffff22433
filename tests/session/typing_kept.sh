#!/bin/sh
# A file of the project written again by another program while the user
# types, in the real program: one letter every 0.4 s, the pointer moving
# between the letters (the program looks for changed files in a pause after
# input, at most once a second), each part into one field while a file the
# object is made from is copied over every 0.15 s:
#   name      a menu's Name field, the menu's background picture written
#             again (every 0.3 s); the menu editor then shows the picture
#             written last;
#   subtitle  a subtitle's text in the properties' text editor, the track's
#             WAV written again;
#   caption   a button's caption on its Text tab, the button's picture
#             written again;
#   mark      a chapter mark's Name box, the track's WAV written again;
#   time      the track editor's time display, the track's WAV written again;
#   playlist  a play list's Name (the play list made by dragging the track
#             into its entry list), two videos copied over the track's video
#             in turn for some 10 s: each is indexed again without a box;
#   export    the same Name, a letter every 2 s, while ffmpeg writes the
#             track's video again in real time for 20 s; the play list then
#             gives the video's final length.
#   chosen    a chapter mark's whole name chosen (End, Shift+Home), the
#             track's WAV written again before any key: the first key
#             replaces the name (Kestrel, not "Chapter 1Kestrel").
# And one without a file written:
#   dropped   a time typed into the time display, then Escape: the display
#             shows the cursor's time again at once, and follows playing.
# Every letter stays in the field in the order typed (read back through the
# clipboard, or off the screen for the mark's name and the time display), the edit is taken, and
# the saved project holds it; the time display keeps the typed time, and the
# cursor stays there through later reads.
# Usage: typing_kept.sh <thornquaile> <output folder> <part>
# The model-only reader comes from the environment: TQ_FACTS_READER.
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"
part=$3

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 3 || fail "ffmpeg could not make the media"
convert -size 720x576 xc:'#c03020' "$media/red.png"
convert -size 720x576 xc:'#2040c0' "$media/blue.png"
cp "$media/red.png" "$media/bgs.png"
for tone in 440 660; do
  ff -f lavfi -i "sine=frequency=$tone:sample_rate=48000:duration=3" -ac 2 -c:a pcm_s16le "$media/tone$tone.wav" ||
    fail "ffmpeg could not make the sound"
done
cp "$media/tone440.wav" "$media/ta.wav"
convert -size 160x90 xc:orange "$media/thumb-a.png"
convert -size 160x90 xc:'#30a040' "$media/thumb-b.png"
cp "$media/thumb-a.png" "$media/thumb.png"
printf '1\r\n00:00:00,000 --> 00:00:02,000\r\nFirst cue\r\n\r\n' >"$media/cue.srt"
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus><menu><name>Main</name><bkgnd size="720,576">bgs.png</bkgnd><buttons>
    <button><name>Play</name><pos>80,80,240,170</pos><visual>thumb.png</visual><target type="3" index0="0"/></button>
  </buttons></menu></menus>
  <tracks><track><name>One</name><video>one.mpg</video><audio>ta.wav</audio><subpic>cue.srt</subpic><end type="1" index0="0"/></track></tracks>
  <first type="1" index0="0"/>
</dvd>
XML
project=$HOME/typing.tqp

# Copies $2 and $3 over the file $1 in turn, every 0.15 s ($4 seconds, when
# given, between them), until stop_writing; the writer's process is writer.
keep_writing() {
  rm -f "$TQ_WORK/stop-writing"
  (
    while [ ! -e "$TQ_WORK/stop-writing" ] && kill -0 "$pid" 2>/dev/null; do
      cp "$2" "$1" 2>/dev/null || true
      sleep "${4:-0.15}"
      cp "$3" "$1" 2>/dev/null || true
      sleep "${4:-0.15}"
    done
  ) &
  writer=$!
}
stop_writing() {
  touch "$TQ_WORK/stop-writing"
  wait "$writer"
}

# Types $1 one letter at a time, the pointer moved between them, then lets
# two more looks for changed files pass with the typing in the field.
type_slowly() {
  for letter in $(echo "$1" | sed 's/./& /g'); do
    xdotool type "$letter"
    xdotool mousemove_relative 1 0
    sleep 0.4
  done
  sleep 2.5
}

# The whole text of the field with the keyboard focus, chosen from its end
# to its start and copied.
field_text() {
  xdotool key ctrl+End ctrl+shift+Home ctrl+c
  sleep 0.5
  xclip -o -selection clipboard 2>/dev/null || true
}

# Fails unless the field with the focus holds $1 (what was typed, $2).
expect_field() {
  got=$(field_text)
  [ "$got" = "$1" ] || fail "the field shows \"$got\" after \"$2\" was typed: it should show \"$1\""
  ok "the field shows \"$got\""
}

start "$media/disc.xml"
close_tip
menu File Down Down Down Down Return
file_dialog "^Save" "$project"
wait_window "^typing.tqp - Thornquaile$" >/dev/null || fail "not saved as typing.tqp"
pane_areas

# The track editor shown, its rows found: subtitles the subtitle row's
# middle, left where the bars begin.
show_track_editor() {
  click_words $middle Track editor
  track_rows
  subtitles=$(echo "$rows" | sed -n 3p)
  [ -n "$subtitles" ] || fail "the track editor shows fewer than three rows: $(echo $rows)"
  left=$(heads_end "$TX" "$subtitles")
  [ -n "$left" ] || fail "no end of the rows' heads at y $subtitles"
}

name_part() {
  typed=Kestrelwing
  # The mean red and blue (0-255) of the menu canvas below the button, into
  # R and B.
  canvas_colour() {
    snap
    eval "$(convert "$shot" -crop "200x160+$((MX + 300))+$((MY + 420))" +repage -scale 1x1\! \
      -format 'R=%[fx:round(255*r)] B=%[fx:round(255*b)]' info:)"
  }

  step 1 "typed while the background is written again"
  # At start the properties show the menu the menu editor shows.
  # shellcheck disable=SC2046
  wait_word $MX $((MY + 60)) 230 $((MH - 60)) Name: || fail "no name field"
  xdotool mousemove $((WX + 50)) "$WY" click 1
  sleep 0.3
  xdotool key End
  keep_writing "$media/bgs.png" "$media/blue.png" "$media/red.png" 0.3
  type_slowly "$typed"
  shot typed
  stop_writing
  cp "$media/blue.png" "$media/bgs.png"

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
}

subtitle_part() {
  typed=abcdefghijklm
  step 1 "the subtitle's text typed while the track's sound is written again"
  show_track_editor
  # The subtitle: the first run of another colour than the row's grey right
  # of the heads.
  first=$(convert "$shot" -crop "$((MX + MW - left))x1+$left+$subtitles" +repage txt:- | awk -v x0="$left" '
    NR > 1 { split($1, at, "[,:]"); c = substr($3, 1, 7) }
    NR > 1 && at[1] > 2 && c != "#AAAAAA" && c != "#000000" { print x0 + at[1] + 20; exit }')
  [ -n "$first" ] || fail "no subtitle on the row at y $subtitles"
  xdotool mousemove "$first" "$subtitles" click 1
  wait_word $props First cue || fail "the subtitle's text does not show"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 0.3
  xdotool key ctrl+End
  keep_writing "$media/ta.wav" "$media/tone660.wav" "$media/tone440.wav"
  type_slowly "$typed"
  shot typed
  expect_field "First cue$typed" "$typed"
  stop_writing

  step 2 "saved"
  save_with_keys "$project"
  project_facts | grep -qx "subtitle 0 0 0 [0-9]* [0-9]* text First cue$typed" ||
    fail "the saved subtitle is not \"First cue$typed\": $(project_facts | grep '^subtitle')"
  ok "the saved subtitle holds every letter typed"
}

caption_part() {
  typed=Caption
  step 1 "the button's caption typed while its picture is written again"
  # The button: its orange picture on the menu.
  click_orange "$middle"
  sleep 1
  click_words $props Text
  # The text field lies above the Placement row.
  wait_word $props Placement || fail "no Placement on the button's Text page"
  xdotool mousemove $((MX + 100)) $((WY - 50)) click 1
  sleep 0.3
  keep_writing "$media/thumb.png" "$media/thumb-b.png" "$media/thumb-a.png"
  type_slowly "$typed"
  shot typed
  expect_field "$typed" "$typed"
  stop_writing

  step 2 "saved"
  save_with_keys "$project"
  project_facts | grep -qx "caption 0 0 $typed" ||
    fail "the saved caption is not \"$typed\": $(project_facts | grep '^caption' || echo none)"
  ok "the saved caption holds every letter typed"
}

# The track editor shown, its first chapter mark chosen by its flag at the
# start of the scale, and the whole text of the mark's Name box (right of its
# label) chosen from its end: the first letter typed replaces it.
mark_name_chosen() {
  show_track_editor
  upper=$(timeline_scale $((TX + 4)) "$top" $((MY + MH - 20))) || fail "the track editor shows no scale"
  flag=$(mark_flag "$left" "$upper" 60)
  [ -n "$flag" ] || fail "no flag of the first chapter mark"
  xdotool mousemove "$flag" "$upper" click 1
  expect_words "$props" "the chapter's pane" Chapter
  wait_word $props Name: || fail "no Name box in the chapter's pane"
  xdotool mousemove $((WX + 50)) "$WY" click 1
  sleep 0.3
  xdotool key End shift+Home
}

mark_part() {
  typed=Kestrel
  step 1 "a chapter mark's name typed while the track's sound is written again"
  mark_name_chosen
  keep_writing "$media/ta.wav" "$media/tone660.wav" "$media/tone440.wav"
  type_slowly "$typed"
  shot typed
  mark_name_reads "$typed" || fail "the name box shows \"$got\" after \"$typed\" was typed"
  ok "the name box shows \"$got\""
  stop_writing

  step 2 "taken and saved"
  xdotool key Return
  sleep 0.5
  save_with_keys "$project"
  project_facts | grep -qx "mark 0 0 name $typed" ||
    fail "the first mark is not named \"$typed\" in the saved project: $(project_facts | grep '^mark' || echo none)"
  ok "the saved mark is named \"$typed\""
}

# The time display's reading (over the display's area, the letter O taken
# for a nought) into shown.
time_shown() {
  snap
  # The caret beside the last digit may read as a bar.
  shown=$(screen_words $((TX - 20)) $((TY - 4)) $((TW + 40)) $((TH + 8)) | awk '
    { t = $6; gsub(/[oO]/, "0", t); gsub(/[^0-9:]/, "", t) }
    t ~ /^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]:[0-9][0-9]/ { print substr(t, 1, 11); exit }')
}

time_part() {
  typed=00001200
  step 1 "a time typed into the display while the track's sound is written again"
  show_track_editor
  wait_time_display 30
  # shellcheck disable=SC2086
  set -- $at
  TX=$1 TY=$2 TW=$3 TH=$4
  xdotool mousemove $((TX + TW / 2)) $((TY + TH / 2)) click 1
  sleep 0.3
  xdotool key Home
  keep_writing "$media/ta.wav" "$media/tone660.wav" "$media/tone440.wav"
  type_slowly "$typed"
  shot typed
  time_shown
  [ "$shown" = 00:00:12:00 ] || fail "the time display shows \"$shown\" after $typed was typed"
  ok "the display shows the typed time $shown"

  step 2 "taken, and kept through more reads"
  xdotool key Return
  sleep 3
  shot taken
  time_shown
  stop_writing
  [ "$shown" = 00:00:12:00 ] || fail "the time display shows \"$shown\" after the typed time was taken and the sound read again"
  ok "the cursor stays at the typed time $shown"
}

# The track dragged from the track list into the empty entry list of the
# Play lists tab, which makes Play list 1; its Name field clicked, the caret
# at its end.
playlist_name_field() {
  click_words $middle Play lists
  # The track list stands right of the entry list; its row gives the
  # track's length, its name further left.
  wait_word $middle 00:00:03 || fail "the track list does not give One's length"
  drag $((WX - 180)) "$WY" $((right + 120)) $((WY + 60))
  wait_word $tree Play list 1 || fail "dragging One into the entry list made no play list"
  wait_word $props Name: || fail "no Name field for the play list"
  xdotool mousemove $((WX + 50)) "$WY" click 1
  sleep 0.3
  xdotool key End
}

# Fails unless the saved project names the play list "Play list 1$1" (read
# from the saved file, as for the menu's name: field_text reads nothing back
# from this one-line field).
expect_saved_name() {
  save_with_keys "$project"
  got=$(project_facts | sed -n 's/^playlist 0 name //p')
  [ "$got" = "Play list 1$1" ] || fail "the saved play list is named \"$got\", typed \"Play list 1$1\""
  ok "every letter typed was kept ($got)"
}

playlist_part() {
  typed=Finchsparrowkestrelwing
  step 1 "a play list's name typed while the track's video is copied over"
  make_pal_video "$media/v1.mpg" 4 || fail "ffmpeg could not make the media"
  make_pal_video "$media/v2.mpg" 4 smptebars || fail "ffmpeg could not make the media"
  playlist_name_field
  keep_writing "$media/one.mpg" "$media/v1.mpg" "$media/v2.mpg"
  type_slowly "$typed"
  shot typed
  stop_writing

  step 2 "saved with Ctrl+S"
  expect_saved_name "$typed"
}

export_part() {
  typed=Finchlarks
  step 1 "a play list's name typed, a letter every 2 s, while the track's video is exported again"
  playlist_name_field
  ff -re -f lavfi -i "testsrc=size=720x576:rate=25:duration=20" -f lavfi -i "sine=frequency=330:sample_rate=48000:duration=20" \
    -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob \
    "$media/one.mpg" &
  exporter=$!
  for letter in $(echo "$typed" | sed 's/./& /g'); do
    xdotool type "$letter"
    xdotool mousemove_relative 1 0
    sleep 1
    xdotool mousemove_relative -- -1 0
    sleep 1
  done
  wait "$exporter" || fail "ffmpeg could not export the video"
  shot typed

  step 2 "the video's final length shown, and saved with Ctrl+S"
  # The pointer moves: the program looks for changed files in a pause after input.
  for try in $(seq 30); do
    snap
    word_at $middle 00:00:20 >/dev/null && break
    xdotool mousemove_relative -- $((try % 2 * 2 - 1)) 0
    sleep 0.5
  done
  wait_word $middle 00:00:20 || { shot; fail "the play list does not give the exported video's final length"; }
  ok "the play list gives the final length 00:00:20"
  expect_saved_name "$typed"
}

# What the mark's Name box shows, read off the screen right of its label
# (its text is not copied to the clipboard), into got; the caret after the
# last letter may read as a bar.
mark_name_shown() {
  got=$(screen_words $((WX + 25)) $((WY - 11)) 130 22 |
    awk '{ t = $6; sub(/[^A-Za-z0-9]+$/, "", t); if (t != "") { print t; exit } }')
}

# True once the mark's Name box reads $1 (into got), read again from a fresh
# screen when a reading fails: the caret blinks beside the last letter, and
# the text reader now and then makes another word of the same picture.
mark_name_reads() {
  for try in 1 2 3 4 5; do
    snap
    mark_name_shown
    [ "$got" = "$1" ] && return 0
    sleep 0.3
  done
  return 1
}

chosen_part() {
  step 1 "a chapter mark's name chosen while the track's sound is written again"
  mark_name_chosen
  # The pane shown again from the files read again (the pointer moves: the
  # program looks in a pause after input) before any key.
  keep_writing "$media/ta.wav" "$media/tone660.wav" "$media/tone440.wav"
  for i in $(seq 10); do
    xdotool mousemove_relative -- $((i % 2 * 2 - 1)) 0
    sleep 0.4
  done
  shot chosen
  xdotool type --delay 60 Kestrel
  sleep 1.5
  shot typed
  stop_writing
  mark_name_reads Kestrel || fail "the name box shows \"$got\" after Kestrel was typed over the chosen name"
  ok "the first key replaced the chosen name: \"$got\""

  step 2 "taken and saved"
  xdotool key Return
  sleep 0.5
  save_with_keys "$project"
  project_facts | grep -qx "mark 0 0 name Kestrel" ||
    fail "the first mark is not named \"Kestrel\" in the saved project: $(project_facts | grep '^mark' || echo none)"
  ok "the saved mark is named \"Kestrel\""
}

dropped_part() {
  step 1 "a time typed into the display, then Escape"
  show_track_editor
  find_header
  wait_time_display 30
  # shellcheck disable=SC2086
  set -- $at
  TX=$1 TY=$2 TW=$3 TH=$4
  time_shown
  start_time=$shown
  [ "$start_time" = 00:00:00:00 ] || fail "the time display shows \"$start_time\" at the start"
  xdotool mousemove $((TX + TW / 2)) $((TY + TH / 2)) click 1
  sleep 0.3
  xdotool key Home
  xdotool type --delay 80 000203
  sleep 0.5
  time_shown
  typed_time=$shown
  [ "$typed_time" != 00:00:00:00 ] || fail "the time display shows \"$typed_time\" after 000203 was typed"
  shot typed
  xdotool key Escape
  sleep 0.5
  shot escaped
  time_shown
  [ "$shown" = 00:00:00:00 ] || fail "the time display shows \"$shown\" after Escape, not the cursor's 00:00:00:00"
  ok "Escape dropped the typed $typed_time: the display shows the cursor's $shown"

  step 2 "the display follows playing"
  play
  time_shown
  shot playing
  [ "$shown" != 00:00:00:00 ] && [ "$shown" != "$typed_time" ] ||
    fail "the time display shows \"$shown\" while the track plays (typed $typed_time, then Escape)"
  ok "the display follows the playing cursor: $shown"
}

case $part in
  chosen) chosen_part ;;
  dropped) dropped_part ;;
  name) name_part ;;
  playlist) playlist_part ;;
  export) export_part ;;
  subtitle) subtitle_part ;;
  caption) caption_part ;;
  mark) mark_part ;;
  time) time_part ;;
  *) fail "no part $part" ;;
esac
quit
expect_no_crash_report
echo "typing kept $part passed"
