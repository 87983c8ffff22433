#!/bin/sh
# Keys, fields and messages that must do and say what they show, in the real
# program: Ctrl+C and Ctrl+V (and Ctrl+A) on the menu canvas do what Edit >
# Copy, Paste (and Select All) do there, while Ctrl+A in a text field still
# selects its text; a field that takes no typing (the wizard's output folder,
# the conversion tool's input) shows no white writing area, while a field
# that takes typing does; a column's edge dragged in the job list's header
# moves the rows' cells with it; a video of another format than MPEG refused
# naming its format and what a disc needs, before its picture size.
# Usage: keys_and_fields.sh <thornquaile> <output folder> keys|fields|jobs|format
# (each part on a program of its own). TQ_FACTS_READER names the project reader.
set -eu
. "$(dirname "$0")/session_lib.sh"
part=${3:?keys, fields, jobs or format}
session_enter "$0" "$@"

projects=$HOME/projects
project=$projects/keys.tqp
mkdir -p "$projects"

# The longest run of white along the screen row y from x $2 to $3 (0 for none).
white_run() {
  run=$(colour_runs "$1" "$2" "$3" "255,255,255" | head -n 1)
  echo "${run#* }" | sed 's/^$/0/'
}

# Saves with the keys; the menu must hold $1 buttons after the keys $2 (which
# then did $3).
expect_saved_buttons() {
  save_with_keys "$project"
  n=$(project_facts | grep -c '^button 0 ' || true)
  [ "$n" = "$1" ] || fail "$2 left $n buttons on the menu, not $1"
  ok "$2 $3"
}

if [ "$part" = keys ]; then
  make_one_track_disc
  start_saved_as "$project"

  step 1 "copy and paste with the keys"
  # The description's menu on the canvas: its one button (80,80 to 240,170)
  # chosen by a click, then copied and pasted with the keys alone.
  find_picture
  # shellcheck disable=SC2046
  set -- $(on_menu 160 125)
  xdotool mousemove "$1" "$2" click 1
  sleep 0.5
  # Paste lights up on the tool bar once the copy is made.
  bar="${MW}x30+$MX+$((MY + 45))"
  snap_steady "$bar"
  cp "$shot" "$TQ_WORK/bar.png"
  xdotool key ctrl+c
  wait_changed "$TQ_WORK/bar.png" "$bar" 20 || fail "Ctrl+C on the canvas enabled no Paste"
  xdotool key ctrl+v
  sleep 1
  shot
  expect_saved_buttons 2 "Ctrl+C, Ctrl+V" "pasted a copy of the button"

  step 2 "select all with the keys"
  # The canvas keeps the keyboard: Ctrl+A chooses both buttons (the first
  # one's marks show), Ctrl+C and Ctrl+V copy both (the copies show).
  canvas="$((CX1 - CX0 + 1))x$((CY1 - CY0 + 1))+$CX0+$CY0"
  snap_steady "$canvas"
  cp "$shot" "$TQ_WORK/one-chosen.png"
  xdotool key ctrl+a
  wait_changed "$TQ_WORK/one-chosen.png" "$canvas" 20 || fail "Ctrl+A on the canvas chose no more buttons"
  snap_steady "$canvas"
  cp "$shot" "$TQ_WORK/both-chosen.png"
  xdotool key ctrl+c ctrl+v
  wait_changed "$TQ_WORK/both-chosen.png" "$canvas" 20 || fail "Ctrl+C, Ctrl+V showed no copies on the canvas"
  snap_steady "$canvas"
  shot
  expect_saved_buttons 4 "Ctrl+A, Ctrl+C, Ctrl+V" "pasted copies of both buttons"

  step 3 "the keys in a text field"
  # In the menu's name field the keys stay the field's own: Ctrl+A chooses
  # its text, which the typing replaces; the canvas keeps its buttons. A
  # click on the menu's empty lower part chooses none of them: the
  # properties show the menu.
  find_picture
  # shellcheck disable=SC2046
  set -- $(on_menu 400 540)
  xdotool mousemove "$1" "$2" click 1
  sleep 0.5
  wait_word "$MX" $((MY + 60)) 230 $((MH - 60)) Name: || fail "no name field"
  xdotool mousemove $((WX + 50)) "$WY" click 1
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 40 "Chosen"
  xdotool key Return
  sleep 0.5
  shot
  save_with_keys "$project"
  got=$(project_facts | grep '^menu 0 name' | cut -d' ' -f4)
  [ "$got" = Chosen ] || fail "Ctrl+A and typing in the name field gave the name \"$got\""
  n=$(project_facts | grep -c '^button 0 ' || true)
  [ "$n" = 4 ] || fail "Ctrl+A in the name field changed the menu: $n buttons"
  ok "the name field took Ctrl+A as its own"

  step 4 "the keys in the tree's name editor"
  # Renaming the menu in the project tree (F2): Ctrl+A, Ctrl+C and Ctrl+V
  # work on the name being typed, not on the tree's menu.
  wait_word "$MX" $((MY + 60)) 230 $((MH / 2)) Chosen || fail "no menu Chosen in the project tree"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 1.2
  xdotool key F2
  sleep 0.5
  xdotool key ctrl+a ctrl+c
  xdotool type --delay 40 "Copy"
  xdotool key ctrl+v Return
  sleep 0.5
  shot
  save_with_keys "$project"
  got=$(project_facts | grep '^menu [0-9]* name' | cut -d' ' -f1-4 | tr '\n' ' ')
  [ "$got" = "menu 0 name CopyChosen " ] || fail "the keys in the name editor left the menus [$got]"
  ok "the name editor took the keys as its own: $got"
  quit

elif [ "$part" = fields ]; then
  step 1 "the wizard's output folder"
  start
  close_tip
  wizard_open
  wizard_page 4
  shot
  # The folder's field lies under its label, as wide as the page but for
  # its "..." button.
  snap
  wait_word "$WX" "$WY" "$WIDTH" "$HEIGHT" Output folder || fail "no output folder label"
  y=$((WY + 24))
  run=$(white_run "$y" "$WX" $((X + WIDTH - 40)))
  [ "$run" -lt 40 ] || fail "the output folder's field shows $run white pixels in a row at y $y: it looks like a place to type"
  ok "the output folder's field shows the face behind its text ($run white pixels at most)"
  xdotool key Escape
  wait_gone "^Project wizard$" || fail "Escape left the wizard open"

  step 2 "the conversion tool's input"
  open_conversion_tool
  snap
  shot dat
  # The first page's input takes typing: its field, above its Browse
  # button, is white.
  wait_word "$DX" "$DY" "$DW" "$DH" "Browse*" || fail "no Browse button on the first page"
  y=$((WY - 29))
  run=$(white_run "$y" "$DX" $((DX + DW)))
  [ "$run" -ge 100 ] || fail "the first page's input field shows only $run white pixels in a row: a field that takes typing"
  ok "the first page's input takes typing and is white ($run pixels)"
  # The Streams tab: its input is chosen through Browse alone.
  xdotool mousemove $((DX + 128)) $((DY + 21)) click 1
  sleep 0.5
  snap
  shot streams
  wait_word "$DX" "$DY" "$DW" "$DH" "Browse*" || fail "no Browse button on the Streams page"
  y=$((WY - 29))
  run=$(white_run "$y" "$DX" $((DX + DW)))
  [ "$run" -lt 40 ] || fail "the Streams page's input field shows $run white pixels in a row: it looks like a place to type"
  ok "the Streams page's input shows the face behind its text"
  xdotool key Escape
  wait_gone "^Stream conversion$" || fail "Escape left the tool open"
  quit

elif [ "$part" = jobs ]; then
  make_one_track_disc
  start_saved_as "$project"

  step 1 "a column's edge in the job list"
  keys F7
  # The job list shows the build's steps; the build ends (Build enabled again).
  wait_word "$MX" $((MY + MH / 2)) "$MW" $((MH / 2)) Progress || fail "no job list"
  for i in $(seq 600); do
    snap
    near "$(pixel $((MX + 448)) $((MY + 42)))" "170,190,230" && break
    sleep 0.2
  done
  snap_steady "$((MW - 440))x200+$((MX + 220))+$((WY - 10))"
  shot built
  # The columns widen while the build writes its steps: Progress is found
  # again once the list has stopped changing.
  wait_word "$MX" $((MY + MH / 2)) "$MW" $((MH / 2)) Progress || fail "no Progress column"
  PX=$WX
  PY=$WY
  # The edge between the first column and Progress (100 pixels wide, its
  # caption in its middle), dragged 120 pixels to the right.
  edge=$((PX - 50))
  cp "$shot" "$TQ_WORK/before-drag.png"
  drag "$edge" "$PY" $((edge + 120)) "$PY"
  sleep 0.5
  snap_steady "$((MW / 2))x160+$((PX - MW / 4))+$PY"
  shot dragged
  wait_word "$MX" $((MY + MH / 2)) "$MW" $((MH / 2)) Progress || fail "no Progress column after the drag"
  moved=$((WX - PX))
  [ "$moved" -gt 80 ] || fail "the header's Progress moved $moved pixels"
  # The rows under the header: changed where the columns moved.
  rows="$((MW / 2))x120+$((PX - MW / 4))+$((PY + 12))"
  n=$(changed_pixels "$TQ_WORK/before-drag.png" "$shot" "$rows")
  [ "$n" -gt 100 ] || fail "the header moved $moved pixels, the rows stayed as they were ($n pixels changed)"
  ok "the header moved $moved pixels and the rows with it ($n pixels changed)"
  quit

elif [ "$part" = format ]; then
  make_one_track_disc
  # A phone's clip: H.264 video and AAC sound in an MP4 file.
  ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x360:rate=30:duration=2 \
    -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:v libx264 -pix_fmt yuv420p -c:a aac \
    "$HOME/media/phone_clip.mp4" || fail "ffmpeg could not make phone_clip.mp4"
  start_saved_as "$project"

  # Expects the refusal of phone_clip.mp4 in the program's box: its format
  # named first, no word of its picture size. The box is found by its caption:
  # the file's indexing shows a titled window of its own for a moment first.
  expect_refusal() {
    box=$(wait_window "^Thornquaile$") || fail "$1: no message"
    # Read again (up to about 10 s) while the box is still being placed and painted.
    for try in $(seq 10); do
      message_text "$box"
      packed=$(echo "$said" | tr -d ' ')
      missing=
      for text in phone_clip.mp4 h.264 "a dvd needs mpeg-2"; do
        case "$packed" in *"$(echo "$text" | tr -d ' ')"*) ;; *) missing=$text ;; esac
      done
      [ -z "$missing" ] && break
      sleep 1
    done
    shot "$2"
    [ -z "$missing" ] || fail "$1: no \"$missing\" in \"$said\""
    case "$said" in *"picture size"*) fail "$1: the message speaks of the picture size: \"$said\"" ;; esac
    ok "$1: \"$said\""
    give_keyboard "$box" 20 20
    xdotool key Return
    wait_closed "$box" || fail "$1: the message stays"
  }

  step 1 "a clip of another format on the video row"
  show_tab Track editor
  rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
  video=$(echo "$rows" | head -n 1)
  # The row's menu: "Choose a file..." first.
  click_popup $((MX + MW * 5 / 8)) "$video" 3
  xdotool key Down Return
  file_dialog "^Open$" "$HOME/media/phone_clip.mp4"
  expect_refusal "the video row" row

  step 2 "a clip of another format in the wizard"
  wizard_open
  wizard_add "$HOME/media" phone_clip.mp4
  expect_refusal "the wizard" wizard
  xdotool key Escape
  wait_gone "^Project wizard$" || fail "Escape left the wizard open"
  save_with_keys "$project"
  got=$(project_facts | grep '^media track' || true)
  [ "$got" = "media track 0 video one.mpg
media track 0 audio 0 one.mpg 0" ] || fail "the project's media changed: $got"
  ok "the track kept its video"
  quit
fi
