#!/bin/sh
# The CTest entries of a program's cases (tests/TestCases.cmake), tried on a small program of
# its own: a head over two lines and an indented one get entries; a disabled case's entry and a
# failing case's entry fail; a case added after the first build gets its entry from a plain
# build; a case the reading cannot see fails <program>.cases with a message that says what to do.
# sh cases.sh <TestCases.cmake> <work folder>
set -eu
module=$1
work=$2
rm -rf "$work"
mkdir -p "$work/src"
fail() { echo "FAIL: $*"; exit 1; }

cat >"$work/src/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(cases CXX)
find_package(GTest REQUIRED)
enable_testing()
include($module)
add_executable(prog cases.cpp)
target_link_libraries(prog PRIVATE GTest::gtest GTest::gtest_main)
tq_add_test_cases(prog entries cases.cpp)
EOF
cat >"$work/src/cases.cpp" <<'EOF'
#include <gtest/gtest.h>
TEST(Reg, OneLine) {}
TEST(Reg,
     TwoLines) {}
  TEST(Reg, Indented) {}
TEST(Reg, DISABLED_Off) {}
TEST(Reg, Fails) { FAIL() << "as it should"; }
EOF
cmake -S "$work/src" -B "$work/build" -G Ninja >/dev/null
cmake --build "$work/build" >/dev/null

entries() { (cd "$work/build" && ctest -N) | sed -n 's/^ *Test *#[0-9]*: //p' | sort | tr '\n' ' '; }
run() { (cd "$work/build" && ctest --output-on-failure -R "$1") >"$work/run.txt" 2>&1; }

got=$(entries)
want="prog.Reg.DISABLED_Off prog.Reg.Fails prog.Reg.Indented prog.Reg.OneLine prog.Reg.TwoLines prog.cases "
[ "$got" = "$want" ] || fail "entries after the first build: '$got', not '$want'"
run '^prog\.(Reg\.(OneLine|TwoLines|Indented)|cases)$' || { cat "$work/run.txt"; fail "the cases that pass did not"; }
if run '^prog\.Reg\.DISABLED_Off$'; then cat "$work/run.txt"; fail "the disabled case's entry passed, running nothing"; fi
grep -q "must run exactly one case; it ran 0 " "$work/run.txt" ||
    { cat "$work/run.txt"; fail "the disabled case's entry does not say it ran nothing"; }
if run '^prog\.Reg\.Fails$'; then cat "$work/run.txt"; fail "the failing case's entry passed"; fi

# A case added to the source: a plain build gives it its entry.
printf 'TEST(Reg, Added) {}\n' >>"$work/src/cases.cpp"
cmake --build "$work/build" >/dev/null
got=$(entries)
case "$got" in *" prog.Reg.Added "* | "prog.Reg.Added "*) ;; *) fail "no entry for a case added after the first build: '$got'" ;; esac
run '^prog\.(Reg\.Added|cases)$' || { cat "$work/run.txt"; fail "the added case or .cases failed"; }

# A case no reading of heads can see: .cases fails naming it and saying what to do.
printf '#define HIDDEN(name) TEST(Reg, name) {}\nHIDDEN(Hidden)\n' >>"$work/src/cases.cpp"
cmake --build "$work/build" >/dev/null
if run '^prog\.cases$'; then cat "$work/run.txt"; fail ".cases passed with a case that has no entry"; fi
grep -q "cases the program has but CTest does not run: Reg.Hidden" "$work/run.txt" &&
    grep -q "write the missing cases' heads so" "$work/run.txt" ||
    { cat "$work/run.txt"; fail ".cases does not name the case and say what to do"; }
rm -rf "$work"
echo "case registration: every check passed"
