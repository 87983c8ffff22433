#!/bin/sh
# A copied button keeps its jump target through an undo made before the
# paste. A menu's button that jumps to the track Alpha is chosen on the
# canvas and copied with Ctrl+C; the button is then dragged elsewhere and the
# drag undone with Ctrl+Z, and Ctrl+V pastes the copy: the properties show
# the pasted button (the paste chooses it) jumping to Alpha, as the copied
# one did. Then the pasted button is copied, the track deleted in the
# project tree (not undone) and the copy pasted: a message says that the
# jump target is gone, and the pasted button jumps nowhere.
# Usage: paste_links.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/alpha.mpg" 2 || fail "ffmpeg could not make the media"
cp "$media/alpha.mpg" "$media/bravo.mpg"
# The menu Main with a button that plays Alpha; the tracks Alpha and Bravo.
write_description "$media/disc.xml" alpha bravo

# The words right of the properties' "Jump to:" label, in lower case on one
# line, once the label reads (within about 10 s).
jump_words() {
  # shellcheck disable=SC2086
  wait_word $props Jump || fail "the properties show no Jump to: ($1)"
  snap_steady "${column}x$((MY + MH - PY))+$MX+$PY"
  # shellcheck disable=SC2086
  screen_words $props | awk '
    $5 ~ /^words\./ { n++; x[n] = $1; y[n] = $2 + $4 / 2; t[n] = $6; if (tolower($6) == "jump") at = n }
    END {
      if (!at) exit
      for (i = 1; i <= n; i++)
        if (i != at && x[i] > x[at] && y[i] - y[at] < 6 && y[at] - y[i] < 6 && tolower(t[i]) != "to:") printf "%s ", tolower(t[i])
    }'
}
# Fails unless the pane's jump reads the word $1 (after $2).
expect_jump() {
  for try in 1 2 3; do
    jump=$(jump_words "$2")
    case "$jump" in *"$1"*) ok "after $2 the button jumps to \"$jump\""; return 0 ;; esac
    sleep 0.5
  done
  shot
  fail "after $2 the pane's Jump to: reads \"$jump\", not $1"
}

step 1 "start"
start "$media/disc.xml"
close_tip
maximise
show_tab Menu editor
find_picture
pane_areas
# The button's middle (it shows as a frame: it has no picture).
button=$(on_menu 160 125)
# shellcheck disable=SC2086
xdotool mousemove $button click 1
expect_jump alpha "a click on the button"
shot

step 2 "copy, undo, paste"
settled ctrl+c
# A drag of the button, undone: the copy stays on the clipboard.
# shellcheck disable=SC2086
set -- $button
drag "$1" "$2" $(($1 + 150)) $(($2 + 180))
snap_steady "${MW}x$MH+$MX+$MY"
shot moved
settled ctrl+z
shot undone
settled ctrl+v
expect_jump alpha "Ctrl+C, a drag, Ctrl+Z and Ctrl+V"
shot pasted

step 3 "target gone"
# The pasted button (chosen) copied; the track deleted in the tree.
settled ctrl+c
# shellcheck disable=SC2086
click_words $tree Alpha
keys Delete
gone=
for try in $(seq 30); do
  snap
  # shellcheck disable=SC2086
  word_at $tree Alpha >/dev/null || { gone=1; break; }
  sleep 0.3
done
[ -n "$gone" ] || fail "Delete left Alpha in the tree"
snap_steady "${MW}x$MH+$MX+$MY"
shot deleted
# The canvas gets the keyboard with a click on the menu's empty corner.
# shellcheck disable=SC2046
xdotool mousemove $(on_menu 690 550) click 1
snap_steady "${MW}x$MH+$MX+$MY"
xdotool key ctrl+v
expect_message "the paste of a button whose jump target is gone" "deleted after the copy" "without that jump"
expect_jump none "the paste without its target"
shot

quit_answering_no
expect_no_crash_report
echo "paste links passed"
