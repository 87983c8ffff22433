#!/bin/sh
# Sanitizer reports, from a program of faults built with the sanitizer
# build's flags, reach the check that runs it:
# - under scripts/sanitizer-logs (scripts/session-asan's options), every kind
#   lands in a file of its own and fails the run with the report printed,
#   also one whose program's status nobody reads;
# - on the error output (scripts/check-memory's way), a session's run fails
#   and prints it when the program wrote it to the session's program log.
# Usage: report_files.sh <tq_sanitizer_faults>
set -eu
faults=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=${here%/tests/sanitizer}
. "$root/tests/session/session_lib.sh"

if [ "${2:-}" = session ]; then
  # A session's start of the program whose status is not read, as a start
  # the program makes itself.
  run_inside_xvfb "$@"
  "$faults" overflow >>"$TQ_WORK/program.log" 2>&1 || true
  exit 0
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The faults' argument | how the run ends | a line the run prints
while IFS='|' read -r fault status said; do
  code=0
  "$root/scripts/sanitizer-logs" faults sh -c '"$0" $1 || true' "$faults" "$fault" </dev/null >"$out/run.txt" 2>"$out/error.txt" || code=$?
  cat "$out/run.txt" "$out/error.txt"
  [ "$code" = "$status" ] || fail "$fault: the run ended with $code"
  grep -q "$said" "$out/run.txt" || fail "$fault: the run does not print \"$said\""
  [ "$status" = 0 ] && continue
  grep -q "^faults: 1 sanitizer report(s)$" "$out/run.txt" || fail "$fault: the run does not count one report"
  ! grep -q "$said" "$out/error.txt" || fail "$fault: the report went to the error output"
done <<EOF
overflow|1|Faults.cpp:[0-9]*:[0-9]*: runtime error: signed integer overflow
heap|1|ERROR: AddressSanitizer: heap-buffer-overflow
none|0|faults passed, no sanitizer report
EOF

code=0
sh "$0" "$faults" session </dev/null >"$out/session.txt" 2>&1 || code=$?
cat "$out/session.txt"
[ "$code" = 1 ] || fail "the session ended with $code"
grep -q "FAIL: the program's output holds a sanitizer report:" "$out/session.txt" || fail "the session does not say why it failed"
grep -q "Faults.cpp:[0-9]*:[0-9]*: runtime error: signed integer overflow" "$out/session.txt" ||
  fail "the session does not print the report"
echo "sanitizer report files passed"
