#!/bin/sh
# The editors' tool-bar drop-downs, in the real program, each item chosen by
# a click on it.
#   view: the menu editor's drop-down beside its eye button. Each of its six
#     switches changes the canvas at once as it says (what changed on the
#     screen, and where), and the drop-down shows every switch's state by its
#     check mark each time it opens.
#   others: one item of every other drop-down does what it says: the menu
#     editor's Menu (Clear background), the track editor's Track (Create
#     chapter marks...), the DVD map's Links (No links) and the tool bar's
#     Build arrow (Clear cache).
# Usage: tool_drop_downs.sh <thornquaile> <output folder> view|others
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"
part=$3

# A plain menu "Main" on a still blue video, its button "Play" at
# (200,150)-(440,330) of the picture, the track "Film" of the same video.
media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/one.mpg" 2 color=c=0x305070 || fail "ffmpeg made no video"
film_description "$media/disc.xml" \
  '<button><name>Play</name><pos>200,150,440,330</pos><target type="3" index0="0"/></button>'

# The pointer rests on the project tree, away from the canvas and the bars.
rest_pointer() { xdotool mousemove $((MX + 20)) $((MY + MH / 2 - 100)); }

# The editor's tab captioned $1... shown, with ARROWS its header's drop-down
# arrows, left to right, as "x,y" each: the lowest row of arrows on the bars
# once the same arrows show on two screenshots in a row (up to about 15 s).
editor_tab() {
  focus_main
  show_tab "$@"
  rest_pointer
  ARROWS=
  for try in $(seq 30); do
    sleep 0.3
    snap
    was=$ARROWS
    ARROWS=$(drop_arrows "$MX" "$MY" "$MW" 200 | awk '{ y[NR] = $2; line[NR] = $1 "," $2; if ($2 > low) low = $2 }
      END { for (i = 1; i <= NR; i++) if (low - y[i] <= 2) print line[i] }')
    [ -n "$ARROWS" ] && [ "$ARROWS" = "$was" ] && return 0
  done
  fail "the $* tab's bar shows no drop-down arrow"
}
# The step's screenshot of the screen as last taken, named $1.
keep() { cp "$shot" "$(step_file "-$1")"; }
# The n-th of ARROWS.
arrow() { echo "$ARROWS" | sed -n "${1}p" | tr ',' ' '; }

# Opens the drop-down of the arrow at x y by a click; POPUP is its window,
# PX PY PW PH its place.
open_drop_down() {
  before=$(shown_windows)
  click_popup "$1" "$2"
  POPUP=$(new_window "$before") || fail "the arrow at $1,$2 opened no drop-down"
  geometry "$POPUP"
  PX=$X PY=$Y PW=$WIDTH PH=$HEIGHT
  sleep 0.3
  snap
}
# Clicks the item at the screen row y of the open drop-down and waits until
# it has closed.
choose_row() {
  xdotool mousemove $((PX + PW / 2)) "$1"
  sleep 0.3
  xdotool click 1
  for i in $(seq 50); do shown_windows | grep -qx "$POPUP" || break; sleep 0.1; done
  shown_windows | grep -qx "$POPUP" && fail "the drop-down stayed open after a click on its item"
  rest_pointer
}
# The screen row of the item of the open drop-down whose text begins with
# the words $1... (read on the screen).
item_row() {
  at=$(word_at "$PX" "$PY" "$PW" "$PH" "$@") || fail "the drop-down shows no \"$*\""
  echo "${at#* }"
}

view_switches() {
  step 1 "open"
  start "$media/disc.xml"
  close_tip
  maximise
  editor_tab Menu editor
  find_picture
  canvas="$((CX1 - CX0 + 1))x$((CY1 - CY0 + 1))+$CX0+$CY0"
  # The eye's arrow is the second of the header's: the first is the Menu
  # button's.
  set -- $(arrow 2)
  EX=$1 EY=$2
  # A guide dragged from the horizontal ruler (above the canvas's grey) to
  # x 600 of the picture: the guide switch has a line to show.
  set -- $(on_menu 600 0)
  ruler=$(convert "$shot" -crop "1x300+$1+$MY" +repage txt:- | awk -v top="$MY" '
    NR > 1 && substr($3, 1, 7) == "#888888" { split($1, at, "[,:]"); print top + at[2] - 10; exit }')
  [ -n "$ruler" ] || fail "no ruler above the canvas"
  drag $(($1 - 40)) "$ruler" "$1" "$ruler"
  rest_pointer
  GX=$1
  snap_steady "$canvas"
  cp "$shot" "$TQ_WORK/last.png"
  shot

  step 2 "switches"
  # The switches in the drop-down's order, with the state each shows before
  # the drop-down is first used (guides on since the drag, snapping on,
  # TV-safe area off, outlines and names on, highlight state off).
  items="Guides|Snap|TV-safe|Button|Item|Highlight"
  states="1 1 0 1 1 0"
  k=0
  for item in Guides Snap TV-safe Button Item Highlight; do
    k=$((k + 1))
    open_drop_down "$EX" "$EY"
    keep "$k-open"
    if [ "$k" = 1 ]; then
      # The six items, one a row from the top: their rows are read once.
      screen_words "$PX" "$PY" "$PW" "$PH" >"$TQ_WORK/items.txt"
      rows=
      for word in $(echo "$items" | tr '|' ' '); do
        row=$(awk -v want="$word" 'tolower($6) == tolower(want) { print $2 + int($4 / 2); exit }' "$TQ_WORK/items.txt")
        [ -n "$row" ] || fail "the drop-down shows no \"$word\" (read: $(awk '{ printf "%s ", $6 }' "$TQ_WORK/items.txt"))"
        rows="$rows $row"
      done
      ok "the drop-down's rows:$rows"
    fi
    check_states "$states" "before $item"
    # shellcheck disable=SC2086
    set -- $rows
    shift $((k - 1))
    choose_row "$1"
    wait_changed "$TQ_WORK/last.png" "$canvas" 20 || fail "choosing $item left the canvas as it was"
    snap_steady "$canvas"
    # The box around every pixel that changed (a black edge added first, so
    # that a change reaching the corners is not taken for the background).
    box=$(convert "$TQ_WORK/last.png" "$shot" -compose difference -composite -crop "$canvas" +repage \
      -colorspace Gray -threshold 2% -bordercolor black -border 1 -trim -format '%w %h %X %Y' info:)
    cp "$TQ_WORK/last.png" "$TQ_WORK/before.png"
    cp "$shot" "$TQ_WORK/last.png"
    keep "$k-$item"
    # shellcheck disable=SC2086
    set -- $box
    W=$1 H=$2 BX=$((CX0 + ${3#+} - 1)) BY=$((CY0 + ${4#+} - 1))
    echo "$item changed ${W}x$H at $BX,$BY"
    expect_change "$item"
    states=$(echo "$states" | awk -v k="$k" -v item="$item" '{
      $k = 1 - $k
      if (item == "Guides" && $1 == 0) $2 = 0   # snapping shows off with the guides
      if (item == "Snap") $1 = 1                 # snapping brings the guides back
      print }')
  done
  open_drop_down "$EX" "$EY"
  keep 7-open
  check_states "$states" "at the end"
  xdotool key Escape
  quit_saying_no
}

# Every switch's check mark in the open drop-down against the states
# "1 0 ..." ($1, in the items' order; $2 says when): a mark is the dark
# pixels left of the item's text.
check_states() {
  # shellcheck disable=SC2086
  set -- $rows "$2" $1
  got=
  for y in $1 $2 $3 $4 $5 $6; do
    dark=$(convert "$shot" -crop "22x13+$((PX + 3))+$((y - 6))" +repage -colorspace Gray -threshold 50% -negate \
      -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "$dark" -gt 8 ] && got="$got 1" || got="$got 0"
  done
  want=$(echo "$8 $9 ${10} ${11} ${12} ${13}")
  [ "${got# }" = "$want" ] || fail "$7 the drop-down's check marks read \"${got# }\", the switches are \"$want\" ($items)"
  ok "$7 the check marks read $want"
}

# What choosing the switch $1 changed (the box W x H at BX,BY on the
# screen) against where it must show: the guide's line, the frame of the
# TV-safe area, the button's outline, its name, its highlight.
expect_change() {
  set -- "$1" $(on_menu 200 150) $(on_menu 440 330)
  case $1 in
    Guides | Snap)
      [ "$W" -le 4 ] && [ $((BX - GX)) -le 2 ] && [ $((GX - BX)) -le 2 ] && [ "$H" -gt $(((CY1 - CY0) / 2)) ] ||
        fail "$1 changed ${W}x$H at $BX,$BY, not the guide's line at x $GX" ;;
    TV-safe)
      [ "$W" -gt $(((CX1 - CX0) * 8 / 10)) ] && [ "$H" -gt $(((CY1 - CY0) * 8 / 10)) ] ||
        fail "$1 changed ${W}x$H at $BX,$BY, not a frame around the picture" ;;
    Button)
      [ $((BX - $2)) -le 3 ] && [ $(($2 - BX)) -le 3 ] && [ $((BY - $3)) -le 3 ] && [ $(($3 - BY)) -le 3 ] &&
        [ $((BX + W - $4)) -le 3 ] && [ $(($4 - BX - W)) -le 3 ] ||
        fail "$1 changed ${W}x$H at $BX,$BY, not the button's outline from $2,$3 to $4,$5" ;;
    Item)
      [ "$BX" -ge $(($2 - 3)) ] && [ "$BY" -ge $(($3 - 20)) ] && [ $((BY + H)) -le $(($3 + 20)) ] &&
        [ $((BX + W)) -le "$4" ] || fail "$1 changed ${W}x$H at $BX,$BY, not the name at the button's top left $2,$3" ;;
    Highlight)
      # The menu as the player shows it with the button chosen: the button's
      # face, the same blue as the picture around it before, now stands out.
      face=$(pixel $(on_menu 320 240))
      around=$(pixel $(on_menu 560 450))
      was_face=$(shot=$TQ_WORK/before.png pixel $(on_menu 320 240))
      was_around=$(shot=$TQ_WORK/before.png pixel $(on_menu 560 450))
      near "$was_face" "$was_around" && ! near "$face" "$around" ||
        fail "$1 showed the button's face $face beside $around (before: $was_face beside $was_around)" ;;
  esac
  ok "$1 changed the canvas where it shows"
}

others() {
  step 1 "Menu"
  # The menu editor's Menu drop-down: Clear background leaves the picture
  # without its blue.
  start "$media/disc.xml"
  close_tip
  maximise
  editor_tab Menu editor
  find_picture
  set -- $(on_menu 600 500)
  blue=$(pixel "$1" "$2")
  echo "the background at $1,$2: $blue"
  open_drop_down $(arrow 1)
  keep open
  choose_row "$(item_row Clear background)"
  expect_pixel_not "$1" "$2" "$blue" "Clear background took the menu's background away"
  shot

  step 2 "Track"
  # The track editor's Track drop-down: Create chapter marks... opens its
  # dialog.
  editor_tab Track editor
  open_drop_down $(arrow 1)
  keep open
  choose_row "$(item_row Create chapter marks*)"
  marks=$(wait_window "^Chapter marks$") || fail "Create chapter marks... opened no dialog"
  shot
  give_keyboard "$marks" 20 20
  xdotool key Escape
  wait_gone "^Chapter marks$" || fail "Escape left the chapter marks dialog open"
  ok "Create chapter marks... opened its dialog"

  step 3 "Links"
  # The DVD map's Links drop-down: No links takes the links' lines off the
  # map (its left part, the list of links beside it aside).
  # The map's area: from where its light grey begins, 40 pixels under the
  # bar, to the Links arrow (the list of links lies right of it).
  editor_tab DVD map
  set -- $(arrow 1)
  left=$(colour_runs $(($2 + 40)) "$MX" "$1" "221,221,221" | sort -n | awk '$2 >= 20 { print $1; exit }')
  [ -n "$left" ] || fail "no map under the DVD map's bar"
  map="$(($1 - left))x$((MY + MH - $2 - 60))+$left+$(($2 + 20))"
  echo "the map: $map"
  snap_steady "$map"
  cp "$shot" "$TQ_WORK/map.png"
  open_drop_down $(arrow 1)
  keep open
  choose_row "$(item_row No links)"
  wait_changed "$TQ_WORK/map.png" "$map" 20 || fail "No links left the map as it was"
  shot
  ok "No links changed $n pixels of the map"

  step 4 "Build"
  # The tool bar's Build arrow: Clear cache empties the project's cache
  # folder (named after the project, under the output folder).
  cache=$HOME/Documents/Thornquaile/disc/_cache
  mkdir -p "$cache"
  echo old >"$cache/left.bin"
  focus_main
  snap
  set -- $(drop_arrows "$MX" "$MY" "$MW" 200 | head -n 1)
  open_drop_down "$1" "$2"
  keep open
  # Its third item, under "Clear cache and build", whose words begin the
  # same: the items are one row apart.
  first=$(item_row Build)
  second=$(item_row Clear cache)
  choose_row $((2 * second - first))
  for i in $(seq 100); do [ -e "$cache/left.bin" ] || break; sleep 0.1; done
  [ -e "$cache/left.bin" ] && fail "Clear cache left the cache's file"
  ok "Clear cache emptied the cache folder"
  quit_saying_no
}

case $part in
  view) view_switches ;;
  others) others ;;
  *) fail "no part $part (view or others)" ;;
esac
echo "tool-bar drop-downs ($part) passed"
