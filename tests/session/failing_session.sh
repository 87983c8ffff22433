#!/bin/sh
# The session helpers' own check: a session that loses its program says how
# the program ended and prints the crash report it wrote, whichever step
# meets the loss. Each case is a session made to fail, on a copy of the
# program installed in the work folder, so that its report lands there, not
# beside the built program where every other session looks for one.
# Usage: failing_session.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"

# The session made to fail: the program killed with the signal $4, then the
# step $5: `fail` (a check fails), `place` (the main window's place read, as
# every click needs) or `xdotool` (a window read under set -e, which stops
# the script; any process serves as the program there, and a window that
# never was as its window).
if [ "${3:-}" = killed ]; then
  session_enter "$0" "$@"
  step 1 "the program killed"
  ulimit -c 0
  if [ "$5" = xdotool ]; then
    sleep 600 &
    pid=$!
    main=0x1fffffff
  else
    start
  fi
  kill -"$4" "$pid"
  for i in $(seq 300); do
    alive "$pid" || break
    sleep 0.1
  done
  # The X server lets the program's windows go once it has seen it end.
  for _ in $(seq 100); do
    xwininfo -id "$main" >/dev/null 2>&1 || break
    sleep 0.1
  done
  case $5 in
    fail) fail "made to fail with the program killed" ;;
    place) focus_main ;;
    xdotool) xdotool getwindowname "$main" >/dev/null ;;
  esac
  echo "the step went on"
  exit 0
fi

program=$1
out=$2
run_inside_xvfb "$@"
mkdir -p "$out"
built=$(dirname "$(readlink -f "$program")")
copy=$TQ_WORK/installed
mkdir -p "$copy"
cp "$built/thornquaile" "$built/thornquaileENU.res" "$built"/*.txt "$built"/*.png "$copy/"
cp -r "$built/shapes" "$built/buttons" "$built/dropzones" "$built/templates" "$copy/"
# signal | its number | step | the session's status | its FAIL line, after the
# step's name
while IFS='|' read -r signal number then status said; do
  code=0
  sh "$0" "$copy/thornquaile" "$out/$signal-$then" killed "$signal" "$then" </dev/null >"$TQ_WORK/failed.txt" 2>&1 || code=$?
  cat "$TQ_WORK/failed.txt"
  echo "== the failed session's output ends ($signal, $then)"
  [ "$code" = "$status" ] || fail "$signal, $then: the session made to fail ended with $code"
  grep -q "FAIL: step 1 (the program killed): $said" "$TQ_WORK/failed.txt" ||
    fail "$signal, $then: the failure was not reported"
  grep -q "the program had ended, by the signal $number ($signal)" "$TQ_WORK/failed.txt" ||
    fail "$signal, $then: the failure does not say how the program ended"
  ! grep -q "the step went on" "$TQ_WORK/failed.txt" || fail "$signal, $then: the step went on without the program"
  [ "$signal" = SEGV ] || continue
  grep -q "crash report $copy/ERRORLOG.TXT:" "$TQ_WORK/failed.txt" ||
    fail "$signal, $then: the failure does not name the crash report"
  grep -q "Exception handler called" "$TQ_WORK/failed.txt" || fail "$signal, $then: the failure does not print the crash report"
done <<EOF
SEGV|11|fail|1|made to fail
KILL|9|place|1|the window [0-9x]* cannot be read: the program is gone
KILL|9|xdotool|1|the script stopped with status 1, on the error above
EOF
echo "failing session passed"
