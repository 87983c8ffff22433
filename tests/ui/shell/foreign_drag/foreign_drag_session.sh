#!/bin/sh
# Payloads the program never made, dragged from another program into its drop
# windows on a virtual X server (xdotool): "CObjects" from another process,
# of a class no drop accepts, and cut short; "GenericPtr" pointing nowhere; a
# uri-list of missing, damaged and remote files. Nothing may be created (the
# program closes without asking to save) and nothing may crash; built with
# TQ_SANITIZE the sanitizers watch every drop.
# Usage: foreign_drag_session.sh <thornquaile> <foreign_drag_source> <output folder>
set -eu
program=$(readlink -f "$1")
source_program=$(readlink -f "$2")
mkdir -p "$3"
out=$(readlink -f "$3")
. "$(dirname "$0")/../../../session/session_lib.sh"
run_inside_xvfb "$@"
work=$TQ_WORK
pid=
mkdir -p "$work/media"
shot="$out/foreign-drag.png"
# Damaged media: noise named as video, a picture cut after its signature, a
# wave header over noise.
head -c 20000 /dev/urandom >"$work/media/damaged.mpg"
printf '\211PNG\r\n\032\n\0\0\0\rIHDR' >"$work/media/damaged.png"
{ printf 'RIFF\377\377\377\377WAVEfmt '; head -c 4000 /dev/urandom; } >"$work/media/damaged.wav"
convert -size 320x240 xc:orange "PNG32:$work/media/picture.png"

# File > Exit; answers a save question with No. Whether one was asked: $asked.
close() {
  click_popup $((MX + 18)) $((MY + 13))
  xdotool key --delay 120 Up Return
  asked=0
  for i in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    if box=$(xdotool search --onlyvisible --name "^Thornquaile\$" 2>/dev/null | head -n 1) && [ -n "$box" ]; then
      asked=1
      snap
      cp "$shot" "$out/question.png"
      eval "$(xdotool getwindowgeometry --shell "$box")"
      xdotool mousemove $((X + 20)) $((Y + 20))
      sleep 0.2
      xdotool key n
    fi
    sleep 0.1
  done
  code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" = 0 ] || fail "the program ended with $code"
}

# Drags the kind's payload from the stranger's window to x y, in small steps
# (the drop protocol follows the pointer), and waits for the stranger to end.
drag() {
  "$source_program" "$1" "$pid" "$work/media" >>"$work/source.log" 2>&1 &
  source_pid=$!
  win=$(pid=; wait_window "^drag source $1\$") || fail "no drag source for $1"
  eval "$(xdotool getwindowgeometry --shell "$win")"
  sx=$((X + 100))
  sy=$((Y + 75))
  xdotool mousemove $sx $sy
  sleep 0.3
  xdotool mousedown 1
  sleep 0.3
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((sx + ($2 - sx) * step / 10)) $((sy + ($3 - sy) * step / 10))
    sleep 0.1
  done
  xdotool mousemove $(($2 + 2)) $(($3 + 2))
  sleep 0.3
  xdotool mouseup 1
  for i in $(seq 100); do
    kill -0 "$source_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$source_pid" 2>/dev/null; then
    kill "$source_pid"
    fail "the drag of $1 never ended"
  fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended at a drop of $1"
  # A drop menu may offer choices for what it took: none may show.
  sleep 0.5
  xdotool key Escape
}

# The drops reach the program: a good picture on the menu canvas is taken.
start_past_tip
drag picture $((MX + 400)) $((MY + 300))
grep -q "drag picture ended: [1-9]" "$work/source.log" || fail "the canvas refused a good picture: $(cat "$work/source.log")"
echo "ok: a good picture is taken by the canvas"
close

# The strangers' payloads on the menu canvas, the project tree, the widget palette.
start_past_tip
# The palette is docked at the window's right edge.
for target in "400 300" "100 150" "$((MW - 100)) 250"; do
  set -- $target
  for kind in objects-foreign objects-unknown objects-short pointers uris; do
    drag "$kind" $((MX + $1)) $((MY + $2))
    echo "ok: $kind dropped at $1,$2"
  done
done
snap
# Nothing was made: the program closes without a question.
close
[ "$asked" = 0 ] || fail "closing asked to save: a drop changed the project"
grep -q "ERROR: AddressSanitizer\|runtime error:" "$work/program.log" && fail "a sanitizer report"
echo "foreign drag session: all checks passed"
