#!/bin/sh
# Faults a user causes, in the real program: a truncated project opened (a
# message, the open project kept), a build onto a full disk (a message, the
# previous disc kept, nothing reported done), closing during a build (No
# keeps it running, Yes stops it and the program ends with 0), and a second
# start with a project handing it to the running copy.
# Usage: faults.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
TQ_SESSION_PRIVATE_MOUNTS=1
session_enter "$0" "$@"

media=$HOME/media
projects=$HOME/projects
output=$HOME/Documents
mkdir -p "$media" "$projects" "$output"

# A full disk: a small file system of our own on the output folder, when the
# session may mount one (its own mount namespace).
full_disk=
if mount -t tmpfs -o size=48m tmpfs "$output" 2>/dev/null; then
  full_disk=1
fi

make_pal_video "$media/one.mpg" 4 || fail "ffmpeg could not make the media"
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=8 -f lavfi -i sine=frequency=660:sample_rate=48000:duration=8 \
  -c:v mpeg2video -g 12 -b:v 6M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/two.mpg" ||
  fail "ffmpeg could not make the media"
write_description "$media/disc.xml" one

# The build's disc folder as it is now (names, sizes and sums).
disc_state() { (cd "$1" && find . -type f | sort | xargs md5sum 2>/dev/null) || true; }

step 1 "truncated project"
start "$media/disc.xml"
close_tip
menu File Down Down Down Down Return
file_dialog "^Save" "$projects/good.tqp"
wait_window "^good.tqp - Thornquaile$" >/dev/null || fail "not saved"
size=$(stat -c %s "$projects/good.tqp")
head -c $((size / 2)) "$projects/good.tqp" >"$projects/broken.tqp"
keys ctrl+o
file_dialog "^Open$" "$projects/broken.tqp"
box=$(wait_message) || fail "no message for a truncated project"
shot message
give_keyboard "$box" 20 20
xdotool key Return
for i in $(seq 100); do
  shown_windows | grep -qx "$box" || break
  sleep 0.1
done
sleep 0.5
wait_window "^good.tqp - Thornquaile$" >/dev/null || fail "the open project was not kept"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
ok "a message, and good.tqp still open"
shot kept

step 2 "full disk"
if [ -z "$full_disk" ]; then
  echo "skipped: cannot mount"
else
  keys F7
  wait_file "$output/Thornquaile/good/VIDEO_TS/VIDEO_TS.IFO" 180 || fail "the first build wrote no disc"
  expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "the first build ended"
  disc_before=$(disc_state "$output/Thornquaile/good/VIDEO_TS")
  # The disk filled up to its last block.
  dd if=/dev/zero of="$output/filler" bs=64k 2>/dev/null || true
  avail=$(df -k "$output" | awk 'NR == 2 { print $4 }')
  [ "$avail" -lt 256 ] || fail "the disk is not full ($avail KB free)"
  # A second track: its multiplexed copy no longer fits.
  click_at 178 42 0.5
  click_at 354 71 1
  # The video row, the editor's first, where the screen shows it (the job
  # list leaves the editor short, and the preview keeps some of its height).
  rows=$(timeline_rows $((MX + 236)) $((MY + 80)) $((MY + MH - 20))) || fail "the track editor shows no rows"
  video=$(echo "$rows" | head -n 1)
  echo "rows at y $(echo $rows) (window at $MX,$MY)"
  click_popup $((MX + 500)) "$video" 3
  xdotool key Down Return
  file_dialog "^Open$" "$media/two.mpg"
  expect_pixel_not $((MX + 500)) "$video" "$(pixel $((MX + 500)) "$video")" "two.mpg on the video row"
  shot track-added
  # The build ends at the first copy that does not fit, on its own row: the
  # job list shows a new build and Build is on again.
  # The job list is docked at the bottom, between the side panes.
  jobs="$((MX + 222)) $((MY + MH - 224)) $((MW - 424)) 190"
  snap
  cp "$shot" "$TQ_WORK/jobs-before.png"
  keys F7
  for i in $(seq 600); do
    snap
    n=$(changed_pixels "$TQ_WORK/jobs-before.png" "$shot" "$((MW - 424))x190+$((MX + 222))+$((MY + MH - 224))")
    [ "$n" -gt 500 ] && near "$(pixel $((MX + 448)) $((MY + 42)))" "170,190,230" && break
    sleep 0.2
  done
  expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "the build ended"
  shot ended
  # shellcheck disable=SC2086
  expect_texts $jobs 6 "the failed row" "error" "disk is full"
  case $got in *"disc was"*) fail "a disc reported written: $got" ;; esac
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  [ "$disc_before" = "$(disc_state "$output/Thornquaile/good/VIDEO_TS")" ] || fail "the previous disc changed"
  parts=$(find "$output" -name '*.part' | head -n 3)
  [ -z "$parts" ] || fail "left behind: $parts"
  rm -f "$output/filler"
  ok "a message, the previous disc kept, no .part file"
  # Kept with its second track, so that closing later asks nothing more.
  keys ctrl+s
fi

step 3 "close during a build"
menu Build Down Down Down Return
expect_pixel $((MX + 448)) $((MY + 42)) "212,212,212" "the build runs"
# The window manager's close (Alt+F4) asks; the main window's close box
# clicked beneath the question does nothing (the question has the keyboard,
# where Alt+F4 would answer it No); No keeps the program, Yes stops the build.
keys alt+F4
box=$(wait_message) || fail "no question on closing during a build"
shot question
geometry "$main"
xdotool mousemove $((X + WIDTH - 10)) $((Y - 11)) click 1
sleep 1
shown=$(shown_windows || true)
echo "$shown" | grep -qx "$main" || fail "the main window went under the question"
echo "$shown" | grep -qx "$box" || fail "the question went"
[ "$(wait_message)" = "$box" ] || fail "a second question"
ok "a second close beneath the question does nothing"
answer() {
  give_keyboard "$box" 20 20
  xdotool key "$1"
}
answer alt+n
for i in $(seq 100); do
  shown_windows | grep -qx "$box" || break
  sleep 0.1
done
shown=$(shown_windows || true)
echo "$shown" | grep -qx "$box" && fail "No left the question open"
echo "$shown" | grep -qx "$main" || fail "No closed the main window"
ok "No: the question closed, the program stays"
# A close asks only while a build runs, and this short build may end at any
# moment now: on a loaded machine it ended between a look at Build and the
# close, which then ended the program without a word, as it should. The
# second close comes at the start of a build of its own, once this one has
# ended.
for i in $(seq 600); do
  snap
  near "$(pixel $((MX + 448)) $((MY + 42)))" "170,190,230" && break
  sleep 0.3
done
expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "the first build ended"
menu Build Down Down Down Return
expect_pixel $((MX + 448)) $((MY + 42)) "212,212,212" "the build runs again"
keys alt+F4
box=$(wait_message) || fail "no question on the second close"
answer alt+y
program_ends 60 Yes
ok "Yes: the worker stopped, exit 0"

step 4 "hand-over"
start
close_tip
focus_main
snap
cp "$shot" "$TQ_WORK/before-hand-over.png"
timeout 60 "$TQ_PROGRAM" "$projects/good.tqp" >>"$TQ_WORK/program.log" 2>&1 || fail "the second start did not end with 0 within 60 s"
wait_window "^good.tqp - Thornquaile$" >/dev/null || fail "the running copy did not open good.tqp"
[ "$(named ' - Thornquaile$' | wc -l)" = 1 ] || fail "a second main window"
# The title names the file before the panes have painted the project: the
# project tree is waited for (its tracks listed), up to about 15 s.
tree="200x120+$((MX + 2))+$((MY + 80))"
wait_changed "$TQ_WORK/before-hand-over.png" "$tree" 100 ||
  fail "the project tree does not show good.tqp ($n pixels changed)"
ok "the running copy shows good.tqp ($n pixels of the tree changed)"
shot
quit
expect_no_crash_report
parts=$(find "$HOME" -name '*.part' | head -n 3)
[ -z "$parts" ] || fail "left behind: $parts"
echo "faults passed"
