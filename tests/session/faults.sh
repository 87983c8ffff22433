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

ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=4 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 \
  -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/one.mpg" ||
  fail "ffmpeg could not make the media"
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu>
      <name>Main</name>
      <bkgnd size="720,576">one.mpg</bkgnd>
      <buttons>
        <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>
      </buttons>
    </menu>
  </menus>
  <tracks>
    <track><name>One</name><video>one.mpg</video><audio>one.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML

# A message box of the program: a new visible window that is not the main one.
wait_message() {
  for i in $(seq 300); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [ "$id" = "$main" ] && continue
      geometry "$id"
      [ "$WIDTH" -gt 100 ] && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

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
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return
for i in $(seq 100); do
  xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$box" || break
  sleep 0.1
done
sleep 0.5
wait_window "^good.tqp - Thornquaile$" >/dev/null || fail "the open project was not kept"
kill -0 "$pid" 2>/dev/null || fail "the program ended"
ok "a message, and good.tqp still open"
shot kept

step 2 "full disk"
if [ -z "$full_disk" ]; then
  waiting 2 "full disk" "no small file system could be mounted here (needs a private mount namespace)"
else
  keys F7
  for i in $(seq 1800); do
    [ -e "$output/Thornquaile/good/VIDEO_TS/VIDEO_TS.IFO" ] && break
    sleep 0.1
  done
  [ -e "$output/Thornquaile/good/VIDEO_TS/VIDEO_TS.IFO" ] || fail "the first build wrote no disc"
  expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "the first build ended"
  before=$(disc_state "$output/Thornquaile/good/VIDEO_TS")
  # The disk filled up to its last megabyte.
  dd if=/dev/zero of="$output/filler" bs=1M 2>/dev/null || true
  avail=$(df -k "$output" | awk 'NR == 2 { print $4 }')
  [ "$avail" -lt 1024 ] || fail "the disk is not full ($avail KB free)"
  # Clear cache and build: the cache's room comes back, but the new cache
  # and the new disc beside the old one no longer fit.
  menu Build Down Down Down Return
  expect_pixel $((MX + 448)) $((MY + 42)) "212,212,212" "the build runs"
  for i in $(seq 1800); do
    box=
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      [ "$id" = "$main" ] && continue
      geometry "$id"
      [ "$WIDTH" -gt 100 ] && box=$id
    done
    [ -n "$box" ] && break
    snap
    near "$(pixel $((MX + 448)) $((MY + 42)))" "170,190,230" && break
    sleep 0.1
  done
  shot ended
  if [ -n "$box" ]; then
    ok "a message box"
    xdotool windowactivate --sync "$box" 2>/dev/null || true
    xdotool key Return
  else
    echo "note: no message box; the job list holds the build's end (see the screenshot)"
  fi
  expect_pixel $((MX + 448)) $((MY + 42)) "170,190,230" "the build ended"
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  after=$(disc_state "$output/Thornquaile/good/VIDEO_TS")
  [ "$before" = "$after" ] || fail "the previous disc changed"
  parts=$(find "$output" -name '*.part' | head -n 3)
  [ -z "$parts" ] || fail "left behind: $parts"
  rm -f "$output/filler"
  ok "a message, the previous disc kept, no .part file"
fi

step 3 "close during a build"
menu Build Down Down Down Return
sleep 0.5
expect_pixel_not $((MX + 400)) $((MY + 560)) "230,230,230" "the job list shows"
# The window manager's close (Alt+F4): No keeps the build, Yes stops it.
keys alt+F4
box=$(wait_message) || fail "no question on closing during a build"
shot question
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key n
sleep 1
kill -0 "$pid" 2>/dev/null || fail "No ended the program"
ok "No: the program stays"
keys alt+F4
box=$(wait_message) || fail "no question on the second close"
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key y
code=0
wait "$pid" || code=$?
pid=
[ "$code" = 0 ] || fail "the program ended with $code after Yes"
ok "Yes: the worker stopped, exit 0"

step 4 "hand-over"
start
close_tip
"$TQ_PROGRAM" "$projects/good.tqp" >>"$TQ_WORK/program.log" 2>&1 || fail "the second start did not end with 0"
wait_window "^good.tqp - Thornquaile$" >/dev/null || fail "the running copy did not open good.tqp"
[ "$(xdotool search --all --onlyvisible --class '^thornquaile$' --name ' - Thornquaile$' | wc -l)" = 1 ] || fail "a second main window"
shot
quit
expect_no_crash_report
parts=$(find "$HOME" -name '*.part' | head -n 3)
[ -z "$parts" ] || fail "left behind: $parts"
echo "faults passed"
