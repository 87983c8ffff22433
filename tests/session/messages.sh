#!/bin/sh
# Messages the program shows a user, in the real program: the question on
# closing during a build answers to its buttons' letters alone.
# Usage: messages.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }
ff -f lavfi -i testsrc=size=720x576:rate=25:duration=8 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=8 \
  -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$media/clip.mpg" ||
  fail "ffmpeg could not make the media"
cat >"$media/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu>
      <name>Main</name>
      <bkgnd size="720,576">clip.mpg</bkgnd>
      <buttons>
        <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>
      </buttons>
    </menu>
  </menus>
  <tracks>
    <track><name>One</name><video>clip.mpg</video><audio>clip.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML

step 1 "close during a build with Y"
start "$media/disc.xml"
close_tip
keys F7
expect_pixel $((MX + 448)) $((MY + 42)) "212,212,212" "the build runs"
keys alt+F4
box=$(wait_message) || fail "no question on closing during a build"
shot question
give_keyboard "$box" 20 20
xdotool key y
for i in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs 60 s after Y"
code=0
wait "$pid" || code=$?
pid=
[ "$code" = 0 ] || fail "the program ended with $code after Y"
ok "Y: the build stopped, exit 0"
expect_no_crash_report
echo "messages passed"
