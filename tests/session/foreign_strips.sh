#!/bin/sh
# Every entry of the drop strips, for files dragged from another program (a
# uri-list through the X server): each does to the project what it says, as
# the saved project shows it. Part menu: a picture's and a video's entries on
# the menu canvas; part track: a video's entries on an empty track's Video
# row; part full: a video's and a picture's new buttons on a menu that holds
# all the buttons it may: the button-limit message, and no button or track;
# part refused: files that cannot serve, dropped together on the canvas, the
# project tree, a Video row and the DVD map, and the first pack of a disc's video where the strip
# offered "Background" and "New button": no strip shows, each drop on a
# window that takes files says once why for each file, the drag's source
# hears every drop was refused, and the project saved after them is byte for
# byte the one saved before.
# Usage: foreign_strips.sh <thornquaile> <output folder> menu|track|full|refused
# <foreign_drag_source>. TQ_FACTS_READER names the project reader.
set -eu
. "$(dirname "$0")/session_lib.sh"
part=${3:?menu, track, full or refused}
session_enter "$0" "$@"
source_program=$(readlink -f "${4:?the foreign drag source}")

media=$HOME/media
projects=$HOME/projects
project=$projects/strips.tqp
mkdir -p "$media" "$projects"
convert -size 320x240 xc:orange "PNG32:$media/orange.png"
make_pal_video "$media/clip.mpg" 2 || fail "ffmpeg could not make the media"
cp "$media/clip.mpg" "$media/other.mpg"
if [ "$part" = refused ]; then
  # The first 2 KB of a disc's video: its first pack, the disc's own, without
  # a picture or a sound; and a picture of junk bytes.
  ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25:duration=1 -c:v mpeg2video \
    -f dvd "$media/disc.vob" || fail "ffmpeg could not make the media"
  head -c 2048 "$media/disc.vob" >"$media/damaged.mpg"
  { printf '\211PNG\r\n\032\n'; head -c 3000 /dev/urandom; } >"$media/junk.png"
fi

# How many lines of the saved project match the pattern $1 (grep).
saved_count() {
  save_with_keys "$project"
  project_facts | grep -c "$1" || true
}

# The program's windows with a title, main window and all, one id a line.
titled_windows() {
  for id in $(shown_windows | sort); do
    [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] && echo "$id"
  done
  return 0
}

# The name of the saved project's last track (the one a drop adds).
last_track() { project_facts | sed -n 's/^track [0-9]* name \(.*\) end .*/\1/p' | tail -n 1; }

# The file $1 dropped at x y on the strip's entry $4 ("$5" names it): each
# pattern after it matches one line more in the saved project than before.
expect_drop() {
  file=$1 x=$2 y=$3 entry=$4 what=$5
  shift 5
  befores=
  for pattern in "$@"; do befores="$befores $(saved_count "$pattern")"; done
  drop_file "$file" "$x" "$y" "$entry"
  set -- $befores "$@"
  n=$(($# / 2))
  i=0
  for pattern in "$@"; do
    i=$((i + 1))
    [ "$i" -le "$n" ] && continue
    eval "before=\${$((i - n))}"
    after=$(saved_count "$pattern")
    [ "$after" = $((before + 1)) ] ||
      { shot; fail "$file on \"$what\": $before then $after lines \"$pattern\" in the saved project: $(project_facts)"; }
  done
  ok "$file on \"$what\""
}

if [ "$part" = full ]; then
  # The menu's 36 buttons, small and far apart, in six rows.
  {
    echo '<?xml version="1.0" encoding="ISO-8859-1"?>'
    echo '<dvd type="pal" wide="false">'
    echo '  <menus><menu><name>Main</name><bkgnd size="720,576">clip.mpg</bkgnd><buttons>'
    for i in $(seq 0 35); do
      x=$((20 + 115 * (i % 6)))
      y=$((20 + 92 * (i / 6)))
      echo "    <button><name>B$i</name><pos>$x,$y,$((x + 60)),$((y + 50))</pos></button>"
    done
    echo '  </buttons></menu></menus>'
    echo '  <tracks></tracks>'
    echo '</dvd>'
  } >"$media/full.xml"
  start "$media/full.xml"
else
  start
fi
close_tip
maximise
menu File Down Down Down Down Return
file_dialog "^Save" "$project"
wait_window "^strips.tqp - Thornquaile$" >/dev/null || fail "not saved"

if [ "$part" = menu ]; then
  step 1 "the menu canvas's strips"
  find_picture
  # Places on the menu far enough apart that no new item covers another's.
  at() { on_menu $((120 + 240 * ($1 % 3))) $((96 + 192 * ($1 / 3))); }
  # shellcheck disable=SC2046
  expect_drop orange.png $(at 0) 2 "Background" "^media menu 0 background orange.png$"
  # shellcheck disable=SC2046
  expect_drop orange.png $(at 0) 0 "New button" "^media menu 0 item [0-9]* button orange.png$"
  # shellcheck disable=SC2046
  expect_drop orange.png $(at 1) 1 "New drop zone" "^media menu 0 item [0-9]* zone orange.png$"
  # shellcheck disable=SC2046
  expect_drop clip.mpg $(at 2) 0 "New button" "^media menu 0 item [0-9]* button clip.mpg$"
  # shellcheck disable=SC2046
  expect_drop clip.mpg $(at 3) 1 "New button and track" "^media menu 0 item [0-9]* button clip.mpg$" \
    "^media track [0-9]* video clip.mpg$" "^button 0 [0-9]* offset .* target CDvdTrack "
  # shellcheck disable=SC2046
  expect_tree_lists $(last_track)
  # The video's strip on the button it made at 2: each entry adds a track
  # the button plays, listed in the tree at once as well.
  for entry in "0:New track for the button" "2:Picture and new track"; do
    # shellcheck disable=SC2046
    expect_drop clip.mpg $(at 2) "${entry%%:*}" "${entry#*:}" "^track [0-9]* name " "^media track [0-9]* video clip.mpg$"
    # shellcheck disable=SC2046
    expect_tree_lists $(last_track)
  done
  # shellcheck disable=SC2046
  expect_drop clip.mpg $(at 4) 2 "New drop zone" "^media menu 0 item [0-9]* zone clip.mpg$"
  # shellcheck disable=SC2046
  expect_drop clip.mpg $(at 6) 4 "Menu audio" "^media menu 0 audio clip.mpg$"
  # shellcheck disable=SC2046
  expect_drop clip.mpg $(at 7) 3 "Background" "^media menu 0 background clip.mpg$"
  # shellcheck disable=SC2046
  expect_drop other.mpg $(at 8) 5 "Background and audio" "^media menu 0 background other.mpg$" \
    "^media menu 0 audio other.mpg$"
  shot
  quit

elif [ "$part" = track ]; then
  step 1 "an empty track's Video row"
  # The track editor of the new project, which has no track: a drop on its
  # Video row makes the track, and the project tree lists it at once.
  focus_main
  show_tab Track editor
  rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
  [ "$(saved_count "^track [0-9]* name")" = 0 ] || fail "the new project has a track: $(project_facts)"
  expect_drop clip.mpg $((MX + MW / 2)) "$(echo "$rows" | head -n 1)" 1 "Video and audio stream 1 on no track" \
    "^track 0 name " "^media track 0 video clip.mpg$" "^media track 0 audio 0 clip.mpg 0$"
  # shellcheck disable=SC2046
  expect_tree_lists $(last_track)
  # Each entry on a new track's Video row: the tool bar's Track button adds
  # one and the track editor shows it.
  # A video of one audio stream offers no "Video and all audio".
  for entry in "1:Video and audio stream 1" "0:Video only"; do
    what=${entry#*:}
    entry=${entry%%:*}
    focus_main
    snap
    at=$(word_at "$MX" $((MY + 25)) 400 40 Track) || fail "no Track button on the tool bar"
    xdotool mousemove ${at% *} ${at#* } click 1
    sleep 1
    snap
    at=$(word_at "$MX" $((MY + 50)) "$MW" 80 Track editor) || fail "no Track editor tab"
    xdotool mousemove ${at% *} ${at#* } click 1
    rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
    video=$(echo "$rows" | head -n 1)
    track=$(($(saved_count "^track [0-9]* name") - 1))
    if [ "$entry" = 0 ]; then
      expect_drop clip.mpg $((MX + MW / 2)) "$video" "$entry" "$what" "^media track $track video clip.mpg$"
      [ "$(saved_count "^media track $track audio")" = 0 ] || fail "\"Video only\" took audio: $(project_facts)"
    else
      expect_drop clip.mpg $((MX + MW / 2)) "$video" "$entry" "$what" "^media track $track video clip.mpg$" \
        "^media track $track audio 0 clip.mpg 0$"
    fi
  done
  shot
  quit

elif [ "$part" = full ]; then
  step 1 "new buttons on a full menu"
  # Between the buttons of the first two rows: each drop that would make a
  # button says why it makes none, once, as adding a button any other way
  # does; and it keeps no track that no button plays and the tree does not
  # list.
  find_picture
  [ "$(saved_count "^button 0 ")" = 36 ] || fail "the menu does not hold 36 buttons: $(project_facts)"
  titled=$(titled_windows)
  for drop in "clip.mpg:1:New button and track" "clip.mpg:0:New button" "orange.png:0:New button"; do
    file=${drop%%:*}
    entry=${drop#*:}
    what=${entry#*:}
    entry=${entry%%:*}
    # shellcheck disable=SC2046
    drop_file "$file" $(on_menu 107 92) "$entry"
    expect_message "$file on \"$what\" of a full menu" "as many buttons as it can"
    sleep 1
    [ "$(titled_windows)" = "$titled" ] || { shot; fail "$file on \"$what\": a second window after the message"; }
  done
  shot
  [ "$(saved_count "^button 0 ")" = 36 ] || fail "the full menu took a button: $(project_facts)"
  [ "$(saved_count "^track ")" = 0 ] || fail "the drop left a track: $(project_facts)"
  ok "no button and no track"
  quit

elif [ "$part" = refused ]; then
  # The drag from the stranger's window to x y, resting there: a payload that
  # can serve would get its strip now. None may show; the drop is let go
  # there, and the stranger must hear it was refused.
  refused_drop() {
    what=$1
    stranger "$2"
    shown=$(shown_windows | sort)
    drag_held "$SX" "$SY" "$3" "$4"
    # The strip shows half a second after the pointer rests; the pointer moves
    # a pixel now and then, as the stranger sends no place while it rests.
    for i in $(seq 30); do
      for id in $(shown_windows | sort); do
        echo "$shown" | grep -qx "$id" && continue
        geometry "$id"
        [ "$WIDTH" -gt 50 ] || continue
        # What it offers, once painted.
        sleep 0.5
        shot
        xdotool mouseup 1
        fail "$what: a strip offers choices for files that cannot serve"
      done
      [ $((i % 10)) = 0 ] && xdotool mousemove $(($3 + i / 10 % 2)) "$4"
      sleep 0.1
    done
    xdotool mouseup 1
    stranger_done
    # Refused: no window took the drag at its last place, or the one that did
    # said, finishing with the drop, that it took nothing.
    tail -n 1 "$TQ_WORK/source.log" | grep -q "^drag file:$2 ended: \(0 .*\|[1-9] finished: 0\)$" ||
      fail "$what: the drag's source was not told the drop was refused: $(tail -n 1 "$TQ_WORK/source.log")"
    ok "$what: the drag's source was told the drop was refused"
  }
  # Save As $1.tqp: byte for byte the project saved before ($3, before.tqp
  # without).
  save_as() {
    focus_main
    menu File Down Down Down Down Return
    file_dialog "^Save" "$projects/$1.tqp"
    wait_window "^$1.tqp - Thornquaile$" >/dev/null || fail "not saved as $1.tqp"
  }
  expect_unchanged() {
    save_as "$1"
    before=$projects/${3:-before}.tqp
    cmp -s "$before" "$projects/$1.tqp" ||
      fail "$2 changed the project: $(stat -c %s "$before") bytes before, $(stat -c %s "$projects/$1.tqp") after;" \
        "first differences: $(cmp -l "$before" "$projects/$1.tqp" | head -n 4 | tr '\n' ' ')"
    ok "$2 left the project as it was"
  }
  # One message for the three files: each file and why. The reading may
  # take a file's last letter for another, or for two ("damaged.mpag").
  expect_named() {
    expect_message "$1" "these files cannot be used"
    packed=$(echo "$said" | tr -d ' ')
    for named in "missing.mp:thefiledoesnotexist" "damaged.mp:thefileisdamaged" "junk.pn:thefileisdamaged"; do
      stem=${named%%:*} why=${named#*:}
      # shellcheck disable=SC2254
      case "$packed" in *"$stem"?":$why"* | *"$stem"??":$why"*) ;; *) fail "$1: no \"$stem?:$why\" in \"$said\"" ;; esac
    done
  }
  cp "$project" "$projects/before.tqp"
  find_picture
  step 1 "three files that cannot serve on the canvas"
  files=missing.mpg,damaged.mpg,junk.png
  # shellcheck disable=SC2046
  refused_drop "the canvas" "$files" $(on_menu 360 288)
  expect_named "three files on the canvas"
  shot
  step 2 "the same files on the project tree"
  pane_areas
  set -- $tree
  refused_drop "the project tree" "$files" $(($1 + $3 / 2)) $(($2 + $4 - 30))
  shot
  expect_unchanged after-three "dropping three files that cannot serve"
  step 3 "the first pack of a disc's video"
  # The strip offered "Background" (the canvas turned white and the file went
  # into the project) and "New button" (nothing, without a word).
  for at in "120 96" "600 400"; do
    # shellcheck disable=SC2046
    refused_drop "the disc's first pack at $at" damaged.mpg $(on_menu $at)
    expect_message "the disc's first pack at $at" "damaged.mpg" "the file is damaged"
  done
  shot
  expect_unchanged after-pack "dropping the first pack of a disc's video"
  step 4 "the same files on the track rows and the DVD map"
  # The Video row of the project without tracks would make the track for a
  # file that serves; the map takes no files. The map places the project's
  # objects when it first shows, which the project keeps: the comparison
  # starts once it has shown.
  focus_main
  show_tab DVD map
  snap_steady "${MW}x${MH}+$MX+$MY"
  show_tab Track editor
  rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
  save_as before-rows
  refused_drop "the Video row" "$files" $((MX + MW / 2)) "$(echo "$rows" | head -n 1)"
  expect_named "three files on the Video row"
  focus_main
  show_tab DVD map
  refused_drop "the DVD map" "$files" $((MX + MW / 2)) $((MY + MH / 2))
  shot
  expect_unchanged after-rows "dropping three files on the track rows and the map" before-rows
  quit
fi
expect_no_crash_report
echo "foreign strips passed"
