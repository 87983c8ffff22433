#!/bin/sh
# Two projects whose videos have one name, in one run of the real program:
# X/disc.xml's menu on X/v.mpg (red), then Y/disc.xml's menu on Y/v.mpg
# (blue). Each project's folder takes the first folder alias in its turn, so
# both videos are "\proj\0\v.mpg" to the program: Y's menu must still show
# Y's video on the canvas and on the built disc, and with X's video deleted
# Y opens without a word about its own.
# Usage: same_file_names.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

output=$HOME/Documents
mkdir -p "$HOME/X" "$HOME/Y" "$output"

# A PAL 4:3 program stream of one flat colour (r,g,b in $2) with a tone, 1 s.
flat_video() {
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "color=c=0x$2:size=720x576:rate=25:duration=1" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M \
    -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$1"
}
flat_video "$HOME/X/v.mpg" C02828 || fail "ffmpeg could not make X's video"
flat_video "$HOME/Y/v.mpg" 2828C0 || fail "ffmpeg could not make Y's video"
write_description "$HOME/X/disc.xml" v
write_description "$HOME/Y/disc.xml" v

# "red", "blue" or "other" for the colour "r,g,b".
hue_of() {
  echo "$1" | awk -F, '{ if ($1 > $3 + 80) print "red"; else if ($3 > $1 + 80) print "blue"; else print "other" }'
}
# Waits (up to about 15 s) until the menu's picture on the canvas, away
# from its button, is of the hue $1; the place is found again each time, as
# the canvas lays itself out anew when a project opens.
expect_menu_hue() {
  want=$1
  what=$2
  got=
  for try in $(seq 50); do
    snap
    # shellcheck disable=SC2046
    set -- $(grey_bounds "${MW}x1+$MX+$((MY + MH / 2))")
    if [ $# = 2 ]; then
      CX0=$1
      CX1=$2
      # shellcheck disable=SC2046
      set -- $(grey_bounds "1x$MH+$((CX0 + 3))+$MY")
      if [ $# = 2 ]; then
        CY0=$1
        CY1=$2
        # shellcheck disable=SC2046
        got=$(pixel $(on_menu 520 420))
        [ "$(hue_of "$got")" = "$want" ] && { ok "$what: the menu shows $want ($got)"; return 0; }
      fi
    fi
    sleep 0.3
  done
  shot
  fail "$what: the menu shows ${got:-no picture}, not $want"
}
# Opens a project with Ctrl+O; the open one was not changed, so nothing is asked.
open_project() {
  keys ctrl+o
  file_dialog "^Open$" "$1"
}
# Fails when the program shows a window besides its main one (a message).
expect_no_message() {
  for id in $(shown_windows); do
    [ "$id" = "$main" ] && continue
    name=$(xdotool getwindowname "$id" 2>/dev/null || true)
    [ -n "$name" ] || continue
    geometry "$id"
    said=$(read_text "$X" "$Y" "$WIDTH" "$HEIGHT" 6)
    shot message
    fail "$1: a message \"$name\" shows: \"$said\""
  done
  ok "$1: no message"
}

step 1 "X's menu"
start "$HOME/X/disc.xml"
close_tip
maximise
expect_menu_hue red "X opened"
shot

step 2 "Y's menu"
open_project "$HOME/Y/disc.xml"
expect_menu_hue blue "Y opened after X"
focus_main
expect_no_message "Y opened after X"
shot

step 3 "Y's disc"
keys F7
wait_file "$output/Thornquaile/disc/VIDEO_TS/VIDEO_TS.VOB" 300 || fail "the build wrote no menu"
# The menu's picture as a player decodes it, away from its button.
got=$(ffmpeg -nostdin -loglevel error -i "$output/Thornquaile/disc/VIDEO_TS/VIDEO_TS.VOB" -frames:v 1 \
  -vf "crop=200:160:440:360,scale=1:1" -f rawvideo -pix_fmt rgb24 - | od -An -tu1 | awk '{ print $1 "," $2 "," $3 }')
[ "$(hue_of "$got")" = blue ] || fail "the disc's menu shows $got, not Y's blue"
ok "the disc's menu shows Y's blue ($got)"
expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "the build ended"
shot

step 4 "X's video deleted"
open_project "$HOME/X/disc.xml"
expect_menu_hue red "X opened again"
rm "$HOME/X/v.mpg"
open_project "$HOME/Y/disc.xml"
expect_menu_hue blue "Y opened with X's video gone"
expect_no_message "Y opened with X's video gone"
shot
quit
expect_no_crash_report
echo "same file names passed"
