#!/bin/sh
# The session helpers' own check: a session that fails after the program was
# killed says how the program ended and prints the crash report it wrote.
# The session made to fail runs a copy of the program installed in the work
# folder, so its report lands there, not beside the built program where
# every other session looks for one.
# Usage: failing_session.sh <thornquaile> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"

if [ "${3:-}" = killed ]; then
  # The session made to fail: the program killed with the signal of a
  # fault, then a step fails.
  session_enter "$0" "$@"
  step 1 "the program killed"
  ulimit -c 0
  start
  kill -SEGV "$pid"
  for i in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "made to fail with the program killed"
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
code=0
sh "$0" "$copy/thornquaile" "$out" killed >"$TQ_WORK/failed.txt" 2>&1 || code=$?
cat "$TQ_WORK/failed.txt"
echo "== the failed session's output ends"
[ "$code" = 1 ] || fail "the session made to fail ended with $code"
grep -q "FAIL: step 1 (the program killed): made to fail" "$TQ_WORK/failed.txt" || fail "the failure was not reported"
grep -q "the program had ended, by the signal 11 (SEGV)" "$TQ_WORK/failed.txt" ||
  fail "the failure does not say how the program ended"
grep -q "crash report $copy/ERRORLOG.TXT:" "$TQ_WORK/failed.txt" || fail "the failure does not name the crash report"
grep -q "Exception handler called" "$TQ_WORK/failed.txt" || fail "the failure does not print the crash report"
echo "failing session passed"
