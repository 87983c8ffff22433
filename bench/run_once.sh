#!/bin/sh
# Runs one bench once, as CI does, and checks that it ran and printed its
# figures, never their values: status 0 (both sides ran), at least one
# "min/median/max" figure and, last, "goal met" or "goal missed". An argument
# @WORK@ stands for a fresh folder under TMPDIR, removed afterwards.
#   run_once.sh <bench program or script> [arguments...]
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/tq-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
program=$1
shift
for argument in "$@"; do
  shift
  [ "$argument" = @WORK@ ] && argument=$work/work
  set -- "$@" "$argument"
done
"$program" "$@" >"$work/out" 2>"$work/err"
status=$?
cat "$work/out"
cat "$work/err" >&2
fail() { echo "run_once: $program: $*" >&2; exit 1; }
[ "$status" -eq 0 ] || fail "ended with status $status (1: our side failed, 2: a reference could not run)"
grep -q 'min/median/max' "$work/out" || fail "printed no min/median/max figure"
last=$(tail -n 1 "$work/out")
[ "$last" = "goal met" ] || [ "$last" = "goal missed" ] || fail "the last line is not \"goal met\" or \"goal missed\": $last"
exit 0
