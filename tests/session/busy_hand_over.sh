#!/bin/sh
# Projects handed over by later starts (`thornquaile other.xml`, as the file
# manager starts it) while the running copy's user is in the middle of
# something: the project is not replaced under it, and the handed project
# opens once it has ended, as Open would then. None is dropped.
#   build: a build runs (F7, a 60 s track): the main window shows the user's
#          project until the build ends, then other.xml;
#   drag:  the track's chapter mark is dragged on the track editor's time
#          scale, the button held: no question and no other project until
#          the button is let go, then other.xml (asked about first when the
#          drag changed the project);
#   guide: a guide dragged from the menu editor's ruler, the same way;
#   two:   one.xml and two.xml handed over at once, each making the program
#          index a new video (the second comes while the first one's Indexing
#          box shows): both second copies end with 0 and both projects open,
#          one after the other.
# Usage: busy_hand_over.sh <thornquaile> <output folder> build|drag|guide|two
set -eu
. "$(dirname "$0")/session_lib.sh"
part=${3:?build, drag, guide or two}
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
make_pal_video "$media/other.mpg" 4 color=c=blue || fail "ffmpeg could not make the media"
write_description "$media/other.xml" other

# Fails unless the program runs and its main window is titled $1 ($2 says
# when).
expect_caption() {
  kill -0 "$pid" 2>/dev/null || { code=0; wait "$pid" || code=$?; pid=; fail "the program ended ($code) $2"; }
  caption=$(xdotool getwindowname "$main")
  [ "$caption" = "$1" ] || { shot; fail "the main window is titled \"$caption\" $2"; }
}

# No to the question whether to save, when the program asks one; true when
# it asked.
answer_no_if_asked() {
  box=$(named "^Thornquaile$" | head -n 1 || true)
  [ -n "$box" ] || return 1
  shot asked
  give_keyboard "$box" 20 20
  xdotool key alt+n
  wait_gone "^Thornquaile$" || fail "the question stays"
}

# Waits (up to $1 tenths of a second) until the main window is titled $2,
# answering No when the program asks whether to save first.
wait_caption() {
  for i in $(seq "$1"); do
    [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "$2" ] && return 0
    answer_no_if_asked || true
    sleep 0.1
  done
  shot
  fail "the main window is titled \"$(xdotool getwindowname "$main")\", not \"$2\""
}

# With a drag under way, the button held ($1 names the drag, $2 the change
# it makes): a second copy hands other.xml over; neither another project nor
# a question shows until the button is let go; then the program asks whether
# to save the change (answered No), and other.xml opens.
hand_over_while_held() {
  second_copy "$media/other.xml" "$main"
  for i in $(seq 30); do
    expect_caption "$caption" "with $1 under way, after the second copy handed other.xml over"
    [ -z "$(named "^Thornquaile$")" ] || { shot question; xdotool mouseup 1; fail "a question shows during $1"; }
    xdotool mousemove_relative 1 0
    sleep 0.1
  done
  shot still-held
  xdotool mouseup 1
  ok "the user's project stayed while the button was held"
  wait_window "^Thornquaile$" >/dev/null || fail "other.xml opened without asking to save $2"
  answer_no_if_asked || fail "the question went"

  step 2 "other.xml opens after $1"
  wait_caption 300 "other.xml - Thornquaile"
  shot
  ok "other.xml opened once $1 had ended"
}

case $part in
build)
  step 1 "a second copy while a build runs"
  # The build takes long enough for a second copy to start meanwhile.
  long_build_description "$media/disc.xml"
  disc=$HOME/Documents/Thornquaile/disc/VIDEO_TS/VIDEO_TS.IFO
  start "$media/disc.xml"
  close_tip
  caption=$(xdotool getwindowname "$main")
  start_build
  echo "the build began $(date -u +%T)"
  second_copy "$media/other.xml" "$main"
  # The disc appears whole as the build's last step, before the build ends:
  # a title read before it appeared was read while the build ran.
  [ -e "$disc" ] && { shot; fail "the build ended before the second copy had handed other.xml over: no test"; }
  # Until the build ends the user's project stays, and nothing asks.
  for i in $(seq 3000); do
    title=$(xdotool getwindowname "$main" 2>/dev/null || true)
    question=$(named "^Thornquaile$" || true)
    [ -e "$disc" ] && break
    [ "$title" = "$caption" ] || { shot; fail "the main window is titled \"$title\" while the build runs, after the second copy handed other.xml over"; }
    [ -z "$question" ] || { shot question; fail "a question shows while the build runs"; }
    sleep 0.1
  done
  [ -e "$disc" ] || { shot; fail "the build wrote no disc ($disc)"; }
  echo "the disc was written $(date -u +%T)"
  ok "the user's project stayed while the disc was built"

  step 2 "other.xml opens after the build"
  wait_caption 300 "other.xml - Thornquaile"
  shot
  ok "other.xml opened once the build had ended"
  ;;
drag)
  step 1 "a second copy while a chapter mark is dragged"
  make_pal_video "$media/one.mpg" 8 || fail "ffmpeg could not make the media"
  write_description "$media/disc.xml" one
  start "$media/disc.xml"
  close_tip
  maximise
  caption=$(xdotool getwindowname "$main")
  show_tab Track editor
  track_scale
  # A second chapter mark, made by a click in the scale's upper half, is
  # the one dragged by its flag (the first stays at the track's start). The
  # first mark chosen, the second's flag shows light blue.
  first=$(mark_flag $((left - 4)) "$upper" 60)
  [ -n "$first" ] || fail "no flag of the track's first chapter mark"
  xdotool mousemove $((left + 200)) "$upper" click 1
  sleep 1
  xdotool mousemove "$first" "$upper" click 1
  flag=
  for i in $(seq 30); do
    snap
    flag=$(mark_flag $((left + 150)) "$upper" 100)
    [ -n "$flag" ] && break
    sleep 0.2
  done
  [ -n "$flag" ] || { shot; fail "a click on the scale made no chapter mark"; }
  cp "$shot" "$TQ_WORK/before.png"
  press_and_move "$flag" "$upper" $((flag + 120)) "$upper"
  sleep 0.5
  shot held
  # The flag left its place and shows where the pointer is.
  [ -z "$(mark_flag $((flag - 10)) "$upper" 20)" ] && [ "$(changed_pixels "$TQ_WORK/before.png" "$shot" "40x12+$((flag + 100))+$((upper - 6))")" -gt 20 ] ||
    { xdotool mouseup 1; fail "the mark does not follow the drag"; }
  hand_over_while_held "the mark's drag" "the moved mark"
  ;;
guide)
  step 1 "a second copy while a guide is dragged from the ruler"
  make_pal_video "$media/one.mpg" 4 || fail "ffmpeg could not make the media"
  write_description "$media/disc.xml" one
  start "$media/disc.xml"
  close_tip
  maximise
  caption=$(xdotool getwindowname "$main")
  # The menu editor shows the menu; its horizontal ruler lies above the
  # canvas. A press on the ruler places a guide that follows the drag.
  ruler=$((MY + 128))
  press_and_move $((MX + 500)) "$ruler" $((MX + 560)) "$ruler"
  sleep 0.5
  shot held
  hand_over_while_held "the guide's drag" "the new guide"
  ;;
two)
  step 1 "two projects handed over at once"
  make_pal_video "$media/first.mpg" 4 || fail "ffmpeg could not make the media"
  write_description "$media/disc.xml" first
  # Two new videos of 40 s: the program indexes each as it opens its project.
  make_pal_video "$media/one.mpg" 40 color=c=red || fail "ffmpeg could not make the media"
  make_pal_video "$media/two.mpg" 40 color=c=green || fail "ffmpeg could not make the media"
  write_description "$media/one.xml" one
  write_description "$media/two.xml" two
  start "$media/disc.xml"
  close_tip
  shot typed
  code1=0
  code2=0
  timeout 120 "$program" "$media/one.xml" >>"$TQ_WORK/program.log" 2>&1 &
  first=$!
  timeout 120 "$program" "$media/two.xml" >>"$TQ_WORK/program.log" 2>&1 &
  second=$!
  wait "$first" || code1=$?
  wait "$second" || code2=$?
  [ "$code1" = 0 ] && [ "$code2" = 0 ] || fail "the second copies ended with $code1 (one.xml) and $code2 (two.xml)"
  ok "both second copies handed their project over and ended"

  step 2 "both projects open, one after the other"
  # Every title the main window takes, a tenth of a second apart, until
  # both projects showed (three minutes at most: each video is indexed).
  seen=
  until=$(($(date +%s) + 180))
  while [ "$(date +%s)" -lt "$until" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended"
    title=$(xdotool getwindowname "$main" 2>/dev/null || true)
    case " $seen " in *" $title "*) ;; *) seen="$seen $title" ;; esac
    case "$seen" in *one.xml*two.xml* | *two.xml*one.xml*)
      [ "$title" = "one.xml - Thornquaile" ] || [ "$title" = "two.xml - Thornquaile" ] && break ;;
    esac
    answer_no_if_asked || true
    sleep 0.1
  done
  shot
  windows=$(for id in $(shown_windows || true); do xdotool getwindowname "$id" 2>/dev/null || true; done | tr '\n' '|')
  echo "windows shown: $windows"
  case "$seen" in *one.xml*) ;; *) fail "one.xml never opened: the main window was titled$seen" ;; esac
  case "$seen" in *two.xml*) ;; *) fail "two.xml never opened: the main window was titled$seen" ;; esac
  # Whichever came last stays open: nothing else waits.
  last=$title
  for i in $(seq 30); do
    expect_caption "$last" "after both projects opened"
    answer_no_if_asked && fail "the program asked once more after both projects opened"
    sleep 0.1
  done
  ok "both projects opened, in turn:$seen"
  ;;
*) fail "no part $part" ;;
esac

step 3 "the program ends"
close_program
expect_no_crash_report
echo "busy hand over $part passed"
