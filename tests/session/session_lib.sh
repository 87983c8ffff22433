# Shared by the scripts that run the real program on a virtual X server and
# drive it only through X input (xdotool), reading back only files, window
# titles and screenshots.
#
# Two ways in. A short session script sets `program` and `out` and calls
#   run_inside_xvfb "$@"
# (no window manager; it names its screenshot file in `shot`). A whole-program
# session calls
#   session_enter "$0" <thornquaile> <output folder> [args...]
# instead: the same fresh home, then openbox as window manager. Each of its
# steps begins with `step N "name"`; `shot` keeps the step's screenshot as
# NN-name.png in the output folder, and a failing step (`fail`) keeps
# NN-name-FAILED.png, names itself and ends the script with 1.
# `waiting N "name" "why"` reports a step that cannot run here and goes on.

# Outside the X server: runs the calling script again on an X server of its
# own (tests/fixtures/xvfb_run.sh) with a 1280x1024 screen and a fresh work
# folder (removed at the end) holding a private home, settings, data, runtime
# (0700) and temporary folder, and ends with its status. Inside, TQ_WORK and
# `work` name the work folder and this returns at once. Arguments: the
# script's own.
run_inside_xvfb() {
  if [ "${TQ_SESSION_INNER:-}" = 1 ]; then
    TQ_WORK=${TQ_WORK:?}
    work=$TQ_WORK
    shot=${shot:-$TQ_WORK/screen.png}
    snap_pause=${snap_pause:-0.4}
    return 0
  fi
  script=$(readlink -f "$0")
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home/.config" "$work/home/.local/share" "$work/run" "$work/tmp"
  chmod 700 "$work/run"
  # A script that mounts file systems of its own runs in a private mount
  # namespace where the system gives one.
  private=
  if [ -n "${TQ_SESSION_PRIVATE_MOUNTS:-}" ] && unshare -m true 2>/dev/null; then
    private="unshare -m"
  fi
  code=0
  TQ_SESSION_INNER=1 TQ_WORK="$work" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=xcb $private sh "${script%/tests/*}/tests/fixtures/xvfb_run.sh" -s "-screen 0 1280x1024x24" sh "$script" "$@" || code=$?
  # In a checked build (scripts/check-memory, scripts/check-threads) a report
  # changes only the status of a copy that ends by itself; a copy killed on
  # purpose, or one whose status the session does not read (a start the
  # program makes itself), leaves it only in the program's output. Each
  # report is printed from its first line to its summary.
  reports='WARNING: ThreadSanitizer|ERROR: (AddressSanitizer|LeakSanitizer)|: runtime error: '
  if grep -Eq "$reports" "$work/program.log" 2>/dev/null; then
    echo "FAIL: the program's output holds a sanitizer report:"
    awk -v start="$reports" '
      $0 ~ start { on = 1; stack = /runtime error: /; n = 0; print; next }
      on && stack && !/^ *#[0-9]/ { on = 0 }
      on { print; if (/^SUMMARY: |^==================$|==ABORTING/ || ++n >= 200) on = 0 }' "$work/program.log"
    code=1
  fi
  exit $code
}

session_enter() {
  shift
  TQ_PROGRAM=$(readlink -f "$1")
  program=$TQ_PROGRAM
  mkdir -p "$2"
  TQ_OUT=$(readlink -f "$2")
  out=$TQ_OUT
  [ "${TQ_SESSION_INNER:-}" = 1 ] || rm -f "$TQ_OUT"/*.png
  run_inside_xvfb "$@"
  snap_pause=0
  STEP_NO=0
  STEP_NAME=start
  pid=
  wm=
  trap 'session_cleanup' EXIT
  start_window_manager
  # A crash report goes beside the program: remember what was there before.
  TQ_CRASH_BEFORE=$(crash_reports)
}

# The window manager, openbox, when it is installed (its process in wm):
# dialogs, focus and modal windows as on a desktop.
start_window_manager() {
  if command -v openbox >/dev/null 2>&1; then
    openbox --sm-disable >"$TQ_WORK/wm.log" 2>&1 &
    wm=$!
    wait_window_manager
  else
    echo "note: openbox missing, the session runs without a window manager"
  fi
}

# Waits (up to 30 s) until a window manager has announced itself on the root
# window (its check window; openbox's own window is never mapped, so a search
# by name waited the whole time). 10 s was not enough for openbox to start on
# a machine loaded by a sanitizer run beside other suites.
wait_window_manager() {
  for i in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  echo "note: no window manager announced itself"
}

# At the script's end. A script that a shell error stopped (a value not set,
# a command that failed under set -e) rather than `fail`, as when the program
# vanished under a step that read its windows, is reported as `fail` reports a
# failing step, with how the program ended; it keeps its status. 77 is a
# skip.
session_cleanup() {
  code=$?
  if [ "$code" != 0 ] && [ "$code" != 77 ] && [ -z "${fail_reported:-}" ]; then
    fail_report "the script stopped with status $code, on the error above"
  fi
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  true
}

crash_reports() {
  for f in "$(dirname "$TQ_PROGRAM")/ERRORLOG.TXT" "$XDG_DATA_HOME/Mirolan/Thornquaile/ERRORLOG.TXT"; do
    [ -f "$f" ] && stat -c '%n %Y' "$f"
  done
  true
}

step() {
  STEP_NO=$1
  STEP_NAME=$2
  echo "== step $STEP_NO: $STEP_NAME ($(date -u +%T))"
}

step_file() { printf '%s/%02d-%s%s.png' "$TQ_OUT" "$STEP_NO" "$(echo "$STEP_NAME" | tr ' /' '--')" "$1"; }

# A step that cannot run yet: reported, not failed.
waiting() {
  echo "WAITING step $1 ($2): $3"
}

# Names the failing step (when the script has steps), shows the end of the
# program's log and how the program ended, keeps the screen and ends the
# script with 1.
fail() {
  fail_report "$@"
  exit 1
}

fail_report() {
  fail_reported=1
  if [ -n "${STEP_NO:-}" ]; then
    echo "FAIL: step $STEP_NO ($STEP_NAME): $*"
    failed=$(step_file -FAILED)
  else
    echo "FAIL: $*"
    failed=$out/failure.png
  fi
  tail -20 "$TQ_WORK/program.log" 2>/dev/null || true
  program_end_report
  import -window root "$failed" 2>/dev/null || true
  echo "screenshot: $failed"
  [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
  true
}

ok() { echo "ok: $*"; }

# True while the process $1 runs (a finished one that nobody has reaped yet
# shows as Z and counts as ended).
alive() {
  state=$(sed -n 's/^[0-9]* (.*) \(.\) .*/\1/p' "/proc/$1/stat" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ]
}

# For a failure: whether the program ($pid) still ran and, when not, how it
# ended (its status, or the signal that ended it), then every crash report
# written since the session began (the work folder, and the data folder a
# report may go to, go with the session): its first 100 lines, the fault,
# the registers and the stack's top (the report is UTF-16 text).
program_end_report() {
  if [ -n "${pid:-}" ]; then
    if alive "$pid"; then
      echo "the program (process $pid) was still running"
    else
      ended=0
      wait "$pid" 2>/dev/null || ended=$?
      pid=
      if [ "$ended" = 127 ]; then
        echo "the program had ended (its status is not known here: the session did not start it)"
      elif [ "$ended" -gt 128 ]; then
        echo "the program had ended, by the signal $((ended - 128)) ($(kill -l $((ended - 128)) 2>/dev/null || echo unknown)) (status $ended)"
      else
        echo "the program had ended with status $ended"
      fi
    fi
  fi
  [ -n "${TQ_PROGRAM:-}" ] || return 0
  crash_reports | grep -vxF "${TQ_CRASH_BEFORE:-}" | while read -r report; do
    report=${report% *}
    echo "crash report $report:"
    iconv -f UTF-16 -t UTF-8 "$report" | tr -d '\r' >"$TQ_WORK/report.txt" || cp "$report" "$TQ_WORK/report.txt"
    head -n 100 "$TQ_WORK/report.txt"
    lines=$(wc -l <"$TQ_WORK/report.txt")
    [ "$lines" -le 100 ] || echo "(and $((lines - 100)) lines more)"
    [ -f "$(dirname "$report")/CRASH.DMP" ] && echo "and its dump: $(dirname "$report")/CRASH.DMP"
  done
  true
}

# The screen, after a pause of snap_pause seconds, in the file $shot.
snap() {
  sleep "${snap_pause:-0}"
  import -window root "$shot"
}
# Takes the screen (up to about 15 s) until more than N pixels of the crop
# "WxH+X+Y" differ from a reference picture; the count is left in n.
wait_changed() {
  for try in $(seq 50); do
    snap
    n=$(changed_pixels "$1" "$shot" "$2")
    [ "$n" -gt "$3" ] 2>/dev/null && return 0
    sleep 0.3
  done
  return 1
}
# Takes the screen (up to about 15 s) until the crop "WxH+X+Y" is the same
# as in a reference picture again; the count of pixels that still differ is
# left in n.
wait_unchanged() {
  for try in $(seq 50); do
    snap
    n=$(changed_pixels "$1" "$shot" "$2")
    [ "$n" = 0 ] && return 0
    sleep 0.3
  done
  return 1
}
# Takes the screen until the crop "WxH+X+Y" of it has stayed the same for
# about a second (up to about 30 s, then goes on with the screen as it is).
# A loaded machine or the sanitizer build paints a change late or in parts:
# a picture taken halfway, kept to compare with later, would differ from the
# finished one. A text field's blinking caret is still: a picture the same
# as the one before the last is counted as unchanged, since rounds that come
# about as often as the caret blinks would otherwise never see it rest.
snap_steady() {
  snap
  cp "$shot" "$TQ_WORK/steady.png"
  rm -f "$TQ_WORK/steady-before.png"
  same=0
  for try in $(seq 80); do
    sleep 0.3
    snap
    n=$(changed_pixels "$TQ_WORK/steady.png" "$shot" "$1")
    if [ "$n" != 0 ] && [ -e "$TQ_WORK/steady-before.png" ] &&
      [ "$(changed_pixels "$TQ_WORK/steady-before.png" "$shot" "$1")" = 0 ]; then
      same=$((same + 1))
      mv "$TQ_WORK/steady.png" "$TQ_WORK/steady-before.png"
      cp "$shot" "$TQ_WORK/steady.png"
    elif [ "$n" = 0 ]; then
      same=$((same + 1))
    else
      same=0
      mv "$TQ_WORK/steady.png" "$TQ_WORK/steady-before.png"
      cp "$shot" "$TQ_WORK/steady.png"
    fi
    [ "$same" -ge 3 ] && return 0
  done
  return 0
}
# The step's screenshot (an optional suffix tells several apart).
shot() {
  sleep 0.3
  snap
  cp "$shot" "$(step_file "${1:+-$1}")"
}

pixel() {
  convert "$shot" -format "%[pixel:p{$1,$2}]" info: |
    sed -e 's/,1)$/)/' -e 's/^srgba\{0,1\}(\(.*\))$/\1/' -e 's/^gray(\(.*\))$/\1,\1,\1/'
}

# True when the colour "r,g,b" $1 differs by at most 3 in each channel from
# $2, or from one of the colours "r,g,b|r,g,b..." there (pictures reach the
# screen through colour conversions that may round; a place that shows one of
# several parts of a control, a scroll bar's trough or thumb, has several).
near() {
  echo "$1 $2" | awk '{ split($1, got, ","); n = split($2, wants, "|")
    for (a = 1; a <= n; a++) { split(wants[a], want, ","); hit = 1
      for (i = 1; i <= 3; i++) { d = got[i] - want[i]; if (d > 3 || d < -3) hit = 0 }
      if (hit) exit 0 }
    exit 1 }'
}
# The colours of a scroll bar's place: its trough, or its thumb where a wider
# window shows more of what it scrolls.
scroll_bar="230,230,230|245,245,245"

# Waits (up to 15 s) until the pixel at x y shows the colour "r,g,b".
expect_pixel() {
  for try in $(seq 50); do
    import -window root "$shot"
    got=$(pixel "$1" "$2")
    near "$got" "$3" && { ok "$4 ($got)"; return 0; }
    sleep 0.3
  done
  fail "$4: pixel ($1,$2) is $got, expected $3"
}

# Waits (up to 15 s) until the pixel at x y is no longer the colour "r,g,b".
expect_pixel_not() {
  for try in $(seq 50); do
    import -window root "$shot"
    got=$(pixel "$1" "$2")
    near "$got" "$3" || { ok "$4 ($got)"; return 0; }
    sleep 0.3
  done
  fail "$4: pixel ($1,$2) stays $3"
}

# The number of pixels that differ between two crops "WxH+X+Y" of two pictures.
changed_pixels() {
  # Cropped as they are read, by one process: the waits for a still screen
  # compare a pair every few tenths of a second, in every session at once.
  n=$(compare -metric AE "$1[$3]" "$2[$3]" null: 2>&1 || true)
  echo "${n%% *}"
}

# `xdotool search` with the arguments given; prints the ids found, fails when
# none is. This xdotool ends a whole search with an X error when any window
# goes while it reads it (a box or popup closing), so a window that stays was
# missed; such a search is made again.
xsearch() {
  for _ in $(seq 50); do
    found=$(xdotool search "$@" 2>"$TQ_WORK/xsearch.err") && { echo "$found"; return 0; }
    grep -q "X Error" "$TQ_WORK/xsearch.err" || return 1
  done
  return 1
}

# The track editor's rows as the screen shows them: the middle of each row's
# head, top to bottom, one a line, found in the screen column $1 (through the
# heads) from y $2 to $3 as a run of at least 20 pixels of the heads' grey
# under the black line that opens a row. Their places follow the editor's
# height (a short editor gives the preview some of the rows' height), so a
# script finds them here instead of at fixed places. Waits (up to about 15 s)
# until the editor shows a row; fails when it shows none.
timeline_rows() {
  for try in $(seq 50); do
    snap
    rows=$(convert "$shot" -crop "1x$(($3 - $2))+$1+$2" +repage txt:- | awk -v top="$2" '
      NR == 1 { next }
      { split($1, at, "[,:]"); y = top + at[2]; c = substr($3, 1, 7) }
      c == "#DDDDDD" && (run || prev == "#000000") { if (!run) start = y; run++; prev = c; next }
      { if (run >= 20) print start + int(run / 2); run = 0; prev = c }
      END { if (run >= 20) print start + int(run / 2) }')
    [ -n "$rows" ] && { echo "$rows"; return 0; }
    sleep 0.3
  done
  return 1
}

# The track editor's time scale as the screen shows it: the middle of its
# upper half (where a click adds a chapter mark), found in the screen column
# $1 (through the heads) from y $2 to $3; with $4 = 3, the middle of its lower
# half (where a click moves the cursor). The scale lies between the time
# display's grey top edge and the black line that opens the video row (found
# as timeline_rows finds it); its place follows the editor's height. Waits
# (up to about 15 s) until the editor shows it; fails when it shows none.
timeline_scale() {
  for try in $(seq 50); do
    snap
    at=$(convert "$shot" -crop "1x$(($3 - $2))+$1+$2" +repage txt:- | awk -v top="$2" -v quarter="${4:-1}" '
      NR == 1 { next }
      { split($1, at, "[,:]"); c[top + at[2]] = substr($3, 1, 7) }
      END {
        for (y = top; (y in c) && !row; y++) {
          if (c[y] != "#000000")
            continue
          for (k = y + 1; c[k] == "#DDDDDD"; k++)
            ;
          if (k - y > 20)
            row = y
        }
        if (!row)
          exit
        for (y = row - 10; y >= top; y--)
          if (c[y] == "#808080") {
            print y + int((row - y) * quarter / 4)
            exit
          }
      }')
    [ -n "$at" ] && { echo "$at"; return 0; }
    sleep 0.3
  done
  return 1
}

# The screen x of the first chapter mark's flag (light blue) right of x $1
# in the time scale's upper half around the screen row $2 (as
# timeline_scale finds it), looked for over $3 pixels of the screenshot:
# inside the flag, near the mark's line, where a click chooses the mark.
mark_flag() {
  convert "$shot" -crop "${3}x12+$1+$(($2 - 6))" +repage txt:- | awk -v x0="$1" '
    NR > 1 { split($1, at, "[,:]"); gsub(/[()]/, "", $2); split($2, c, ",")
      if (c[3] > 220 && c[3] - c[1] > 30) { print x0 + at[1] + 3; exit } }'
}

# The screen x where the track editor's rows' heads end (and the bars
# begin) along the row y $2 of the screenshot, looked for right of x $1 (in
# the heads' column).
heads_end() {
  convert "$shot" -crop "${MW}x1+$MX+$2" +repage txt:- | awk -v x="$MX" -v from="$1" '
    NR == 1 { next }
    { split($1, at, "[,:]"); px = x + at[1] }
    px > from && substr($3, 1, 7) == "#DDDDDD" { run = 1; last = px; next }
    run && px > last { print last + 1; exit }'
}

# The tool bars' drop-down arrows in the area x y w h of the screenshot, one
# "x y" a line (the middle of the arrow's top), left to right: small
# triangles of dark grey, each row two pixels narrower than the one above
# it. Only the dark pixels of no colour are listed for the search (coloured
# ones turned white first), which keeps it quick.
drop_arrows() {
  convert "$shot" -crop "${3}x${4}+$1+$2" +repage \( +clone -colorspace HSL -channel G -separate +channel \
    -threshold 1% \) -compose lighten -composite -colorspace Gray -threshold 50% -transparent white sparse-color:- |
    tr ' ' '\n' | awk -F, -v x0="$1" -v y0="$2" '
    NF >= 2 { dark[$1, $2] = 1 }
    function run(x, y,   n) {
      if ((x - 1, y) in dark)
        return 0
      for (n = 0; (x + n, y) in dark; n++)
        ;
      return n
    }
    END {
      for (at in dark) {
        split(at, p, SUBSEP)
        x = p[1] + 0
        y = p[2] + 0
        n = run(x, y)
        if (n < 6 || n > 10 || n % 2 || run(x + 1, y + 1) != n - 2 || run(x + 2, y + 2) != n - 4)
          continue
        clear = 1
        for (k = 0; k < n; k++)
          if ((x + k, y - 1) in dark)
            clear = 0
        if (clear)
          print x0 + x + n / 2, y0 + y + 1
      }
    }' | sort -n
}

# The program's visible windows (menus and popups included).
shown_windows() { xsearch --onlyvisible --pid "$pid"; }

# The visible windows whose name matches: the program's once it runs (the
# window manager's own windows may carry a client's title).
named() {
  # shellcheck disable=SC2086
  xsearch --all --onlyvisible ${pid:+--pid $pid} --name "$1"
}

# Waits (up to 60 s) for a visible window whose name matches (the program's
# once it runs); prints its id.
wait_window() {
  for i in $(seq 600); do
    id=$(named "$1" | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

wait_gone() {
  for i in $(seq "${2:-600}"); do
    [ -n "$(named "$1")" ] || return 0
    sleep 0.1
  done
  return 1
}

# Waits (up to $2 s, 60 by default) until the file exists.
wait_file() {
  for i in $(seq $((${2:-60} * 10))); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# A file's identity: its inode and change time. A save writes a temporary
# file and renames it over the old one, so both change once the new file is
# whole.
file_stamp() { stat -c '%i %z' "$1" 2>/dev/null || true; }

# Waits (up to 10 s) until the file's identity differs from the stamp $2.
wait_replaced() {
  for i in $(seq 100); do
    [ "$(file_stamp "$1")" != "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# The geometry of a window's client area into X Y WIDTH HEIGHT, on the screen
# (xdotool's own answer counts the window manager's frame twice). A window
# that is gone leaves them as they were, as a popup closing under a search
# does; unless the program ($pid) went with it: that fails the step.
geometry() {
  if ! place=$(xwininfo -id "$1"); then
    [ -z "${pid:-}" ] || alive "$pid" || fail "the window $1 cannot be read: the program is gone"
  fi
  eval "$(echo "$place" | sed -n -e 's/^ *Absolute upper-left X: *\(-*[0-9]*\)/X=\1/p' \
    -e 's/^ *Absolute upper-left Y: *\(-*[0-9]*\)/Y=\1/p' -e 's/^ *Width: *\([0-9]*\)/WIDTH=\1/p' \
    -e 's/^ *Height: *\([0-9]*\)/HEIGHT=\1/p')"
}

# Starts the program (arguments passed on) and waits for its main window; MX
# and MY are its client area's top left.
start() {
  "$program" "$@" >>"$TQ_WORK/program.log" 2>&1 &
  pid=$!
  main=$(wait_window " - Thornquaile$") || fail "no main window"
  focus_main
}

focus_main() {
  xdotool windowactivate --sync "$main" 2>/dev/null || true
  # With a window manager, keys wait (up to 5 s) for the keyboard focus.
  for i in $(seq 25); do
    [ -z "${wm:-}" ] || [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main" ] && break
    sleep 0.2
  done
  geometry "$main"
  MX=$X
  MY=$Y
  MW=$WIDTH
  MH=$HEIGHT
}

# A click at x y of the main window's client area, then a pause of $3 seconds.
click_at() {
  xdotool mousemove $((MX + $1)) $((MY + $2)) click 1
  sleep "$3"
}

# True when a window of the program shows that is not one of the ids $1
# (one per line).
# shellcheck disable=SC2046
new_shown() { any_new "$1" $(shown_windows || true); }
# True when one of the ids $2... is not one of the ids $1 (one per line).
any_new() {
  known=$1
  shift
  for id in "$@"; do
    echo "$known" | grep -qx "$id" || return 0
  done
  return 1
}

# Clicks at x y and waits until a new window of the program shows.
# A click that opened nothing within 10 s is made again (twice at most): a
# window that has just closed a modal dialog takes input again only once the
# dialog's loop has ended, which a loaded machine or the sanitizer build can
# leave until after the dialog is gone from the screen.
# The windows shown before are compared by id, not counted: a tool tip shown
# where the pointer rested (a tab's, a button's) hides as the click moves the
# pointer, and a count then missed the popup that took its place; the click
# made again closed it.
click_popup() {
  before=$(shown_windows || true)
  xdotool mousemove "$1" "$2" click "${3:-1}"
  for i in $(seq 300); do
    new_shown "$before" && { sleep 0.2; return 0; }
    [ "$i" = 100 ] || [ "$i" = 200 ] && xdotool click "${3:-1}"
    sleep 0.1
  done
  fail "no popup after a click at $1,$2"
}

# Menu-bar titles, left to right, by their place on the bar.
menu_x() {
  case $1 in
    File) echo 18 ;; Edit) echo 56 ;; View) echo 95 ;; Project) echo 143 ;;
    Build) echo 192 ;; Tools) echo 235 ;; Help) echo 277 ;;
  esac
}

# Opens a main-menu popup and presses keys in it: menu File Down Return.
menu() {
  at=$(menu_x "$1")
  shift
  focus_main
  click_popup $((MX + at)) $((MY + 13))
  xdotool key --delay 120 "$@"
}

# Keys to the main window.
keys() {
  focus_main
  xdotool key --delay 80 "$@"
}

# Gives the keyboard to the window $1: the pointer moved into it at $2 $3
# from its corner (without a window manager the keyboard goes where the
# pointer is), then, with one, the window activated until the keyboard focus
# is on it (up to 15 s). Keys typed before that went to the window that had
# the keyboard, and a dialog's typed name was lost. Sets X Y WIDTH HEIGHT.
give_keyboard() {
  geometry "$1"
  xdotool mousemove $((X + $2)) $((Y + $3))
  if [ -z "${wm:-}" ]; then
    sleep 0.3
    return 0
  fi
  for i in $(seq 75); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] && return 0
    [ $((i % 5)) = 1 ] && { xdotool windowactivate "$1" 2>/dev/null || true; }
    sleep 0.2
  done
  fail "the window $(xdotool getwindowname "$1" 2>/dev/null) never got the keyboard"
}

# A file dialog titled $1: the typed path, then Enter, once the dialog has
# the keyboard.
file_dialog() {
  dialog=$(wait_window "$1") || fail "no $1 dialog"
  geometry "$dialog"
  give_keyboard "$dialog" 40 40
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
  wait_gone "$1" || fail "the $1 dialog stays"
}

# Tools > the stream conversion tool; DX DY DW DH are its client area.
open_conversion_tool() {
  menu Tools Down Down Down Return
  tool=$(wait_window "^Stream conversion$") || fail "no stream conversion dialog"
  geometry "$tool"
  DX=$X
  DY=$Y
  DW=$WIDTH
  DH=$HEIGHT
}

# A second start of the program with the document $1, as the file manager
# makes it while the window $2 of the running copy (a file dialog with a
# name typed) is open: it hands the path over and must end at once with 0,
# the window still open. Its screenshot before is kept as "typed".
second_copy() {
  shot typed
  code=0
  timeout 120 "$program" "$1" >>"$TQ_WORK/program.log" 2>&1 || code=$?
  [ "$code" = 0 ] || fail "the second copy ended with $code"
  shown_windows | grep -qx "$2" || fail "the dialog closed when the second copy handed $(basename "$1") over"
  ok "the second copy handed $(basename "$1") over and ended"
}

# True while the tool bar's Build button is greyed in the last screenshot
# (a build runs).
building() { ! near "$(pixel $((MX + 448)) $((MY + 42)))" "170,190,230"; }

# A description $1 of twelve tracks of one 60 s video (links to one file
# under other names, beside the description): its build runs long enough for
# the user to act during it.
long_build_description() {
  make_pal_video "$(dirname "$1")/long.mpg" 60 || fail "ffmpeg could not make the media"
  names=long
  for n in $(seq 2 12); do
    ln "$(dirname "$1")/long.mpg" "$(dirname "$1")/t$n.mpg"
    names="$names t$n"
  done
  # shellcheck disable=SC2086
  write_description "$1" $names
}
# F7 to the window that has the keyboard; waits (about 10 s) until a build
# runs.
start_build() {
  xdotool key F7
  for i in $(seq 100); do
    snap
    building && return 0
    sleep 0.1
  done
  fail "F7 started no build"
}

# File > Exit; the program must end with status 0.
quit() {
  menu File Up Return
  code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" = 0 ] || fail "the program ended with $code"
}

# File > Exit from the main window at MX, MY, the question to save answered
# No (its box kept as $out/$1 when a name is given); the program must end with
# status 0.
quit_answering_no() {
  click_popup $((MX + 18)) $((MY + 13))
  xdotool key --delay 120 Up Return
  box=$(wait_window "^Thornquaile$") || fail "closing did not ask to save"
  if [ -n "${1:-}" ]; then
    snap
    cp "$shot" "$out/$1"
  fi
  # No by its letter: the box's buttons move with its text and icon.
  give_keyboard "$box" 20 20
  xdotool key n
  code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" = 0 ] || fail "the program ended with $code"
}

# Fails unless the program still runs and shows its main window (after $1).
expect_running() {
  kill -0 "$pid" 2>/dev/null || { code=0; wait "$pid" || code=$?; pid=; fail "the program ended ($code) after $1"; }
  [ -n "$(named ' - Thornquaile$')" ] || fail "no main window after $1"
}
# Closes the program with Alt+F4, answering No when it asks to save (a
# session that saved last asks nothing); it must end with status 0.
close_program() {
  keys alt+F4
  program_ends 30 Alt+F4 answer_no_to_saving
}
# No to the question to save, when it shows.
answer_no_to_saving() {
  if box=$(named "^Thornquaile$" | head -n 1) && [ -n "$box" ]; then
    give_keyboard "$box" 20 20
    xdotool key alt+n
  fi
}
# No crash report since the session began.
expect_no_crash_report() {
  [ "$(crash_reports)" = "$TQ_CRASH_BEFORE" ] || fail "a crash report was written: $(crash_reports)"
}

# Presses at x1 y1 and moves to x2 y2 in steps ($5, 8 by default) as a hand
# does, the button still held.
press_and_move() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  steps=${5:-8}
  for i in $(seq "$steps"); do
    xdotool mousemove $(($1 + ($3 - $1) * i / steps)) $(($2 + ($4 - $2) * i / steps))
    sleep 0.08
  done
}

# Press, move in steps, release: a drag as a hand makes it.
drag() {
  press_and_move "$@"
  sleep 0.2
  xdotool mouseup 1
  sleep 0.3
}

# Presses at x1 y1 and moves to x2 y2 in 30 steps, the button still held.
drag_held() {
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in $(seq 30); do
    xdotool mousemove $(($1 + ($3 - $1) * i / 30)) $(($2 + ($4 - $2) * i / 30))
    sleep 0.04
  done
}

# A drag from x1 y1 to x2 y2 that ends on a drop strip: once the program shows
# the strip for the drag's last point, the pointer moves onto its entry N
# (from 0), waits until the strip highlights that entry and lets go there.
# On a loaded machine the program can fall behind the pointer and show the
# strip for a point the drag passed (moved again once the later moves are
# handled), so a strip counts only at the last point: its top left 10 pixels
# before it, or its far corner 10 pixels past it where the screen's edge
# turned it. A drop made before the strip took the pointer, or beside it,
# does nothing. With a sixth argument "any", a strip the program shows for
# any point of the drag counts: a drag from another program sends the
# pointer's places one at a time and may leave out the last of them on a
# loaded machine. DX DY are the point the strip opened for (10 pixels past
# its top left with "any"), where the drop lands.
drag_to_strip() {
  shown=$(shown_windows | sort)
  drag_held "$@"
  strip=
  for i in $(seq 100); do
    for id in $(shown_windows | sort); do
      echo "$shown" | grep -qx "$id" && continue
      geometry "$id"
      [ "$WIDTH" -gt 50 ] || continue
      [ "${6:-}" = any ] && { strip=$id; break; }
      { [ "$X" = $(($3 - 10)) ] || [ "$X" = $(($3 - WIDTH + 10)) ]; } &&
        { [ "$Y" = $(($4 - 10)) ] || [ "$Y" = $(($4 - HEIGHT + 10)) ]; } && { strip=$id; break; }
    done
    [ -n "$strip" ] && break
    sleep 0.1
  done
  [ -n "$strip" ] || { xdotool mouseup 1; fail "no drop strip at the drag's end $3,$4 (last window seen at ${X:-},${Y:-})"; }
  DX=$3
  DY=$4
  [ "${6:-}" = any ] && { DX=$((X + 10)); DY=$((Y + 10)); }
  area="${WIDTH}x$HEIGHT+$X+$Y"
  import -window root "$TQ_WORK/strip.png"
  tx=$((X + WIDTH / 2))
  ty=$((Y + 22 + 44 * $5))
  for i in $(seq 6); do
    xdotool mousemove $(($3 + (tx - $3) * i / 6)) $(($4 + (ty - $4) * i / 6))
    sleep 0.05
  done
  lit=
  for i in $(seq 50); do
    import -window root "$shot"
    n=$(changed_pixels "$TQ_WORK/strip.png" "$shot" "$area")
    [ "$n" -gt 200 ] 2>/dev/null && { lit=1; break; }
    # Another program's drag sends no new place while the program has not
    # answered the last one, and none once the pointer rests: a pixel's move
    # every two seconds makes it send where the pointer is now.
    [ $((i % 10)) = 0 ] && xdotool mousemove $((tx + i / 10 % 2)) "$ty"
    sleep 0.2
  done
  [ -n "$lit" ] || { xdotool mouseup 1; fail "the drop strip did not highlight entry $5 under the pointer ($n pixels)"; }
  xdotool mouseup 1
  sleep 0.5
}

# Drags from another program: $source_program is the foreign drag source
# (tests/ui/shell/foreign_drag), $media the folder its files are in.
# The stranger's window offering the file $1 (in the media folder) as a
# uri-list; sets SX SY to its middle.
stranger() {
  "$source_program" "file:$1" "$pid" "$media" >>"$TQ_WORK/source.log" 2>&1 &
  source_pid=$!
  win=$(wait_window_any "^drag source file:$1\$") || fail "no drag source for $1"
  geometry "$win"
  SX=$((X + WIDTH / 2))
  SY=$((Y + HEIGHT / 2))
}
# wait_window for a window of any program.
wait_window_any() { (pid=; wait_window "$1"); }
# Waits for the stranger to end its drag.
stranger_done() {
  for i in $(seq 150); do
    kill -0 "$source_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill "$source_pid" 2>/dev/null || true
  fail "the stranger's drag never ended"
}
# The file $1 dragged from the stranger to x y and dropped on the strip's
# entry $4 (drag_to_strip's "any": DX DY are where the drop lands).
drop_file() {
  stranger "$1"
  drag_to_strip "$SX" "$SY" "$2" "$3" "$4" any
  stranger_done
}

# Closes the tip of the day shown at start-up (exactly one); with an
# argument, keeps its screenshot and checks its picture strip first. While
# the tip stays after an Escape, its Close button is clicked (three times at
# most): on a loaded machine the tip sometimes took no key.
close_tip() {
  tip=$(wait_window "^Tip of the day$") || fail "no tip of the day at start-up"
  [ "$(named '^Tip of the day$' | wc -l)" = 1 ] || fail "more than one tip"
  geometry "$tip"
  TX=$X
  TY=$Y
  give_keyboard "$tip" 100 100
  [ -n "${1:-}" ] && { shot tip; expect_pixel $((TX + 30)) $((TY + 150)) "132,130,132" "tip strip"; }
  for try in 1 2 3; do
    xdotool key Escape
    wait_gone "^Tip of the day$" 50 && return 0
    # An Escape the tip never took (seen under load): its Close button.
    geometry "$tip"
    snap
    if at=$(word_at "$X" "$Y" "$WIDTH" "$HEIGHT" Close); then
      xdotool mousemove ${at% *} ${at#* } click 1
      wait_gone "^Tip of the day$" 50 && return 0
    fi
    give_keyboard "$tip" 100 100
  done
  fail "the tip did not close"
}

# Starts the program, waits for the first start's tip of the day and closes
# it with Escape, then waits for the main window and sets MX and MY to its
# place, MW and MH to its size (no window manager: the pointer gives the
# keyboard its window).
start_past_tip() {
  "$program" >>"$work/program.log" 2>&1 &
  pid=$!
  close_tip
  main=$(wait_window " - Thornquaile") || fail "no main window"
  geometry "$main"
  MX=$X
  MY=$Y
  MW=$WIDTH
  MH=$HEIGHT
}

# The text in an area x y w h of the screenshot as tesseract reads it, in
# lower case on one line; $5 is tesseract's page layout (7, one line, unless
# given). The area is enlarged four times first: the bars' small type is read
# reliably only that way.
read_text() {
  convert "$shot" -crop "$3x$4+$1+$2" +repage -colorspace Gray -resize 400% "$work/text.png"
  # One thread: on a busy machine its worker threads spin for minutes over one small image.
  # Letters read with accents ("doés") are taken as their plain letters, as every text here is English.
  OMP_THREAD_LIMIT=1 tesseract "$work/text.png" - --psm "${5:-7}" 2>/dev/null |
    LC_ALL=C.UTF-8 iconv -c -f UTF-8 -t ASCII//TRANSLIT | tr 'A-Z\n' 'a-z '
}
# Arguments: the area (x y w h), tesseract's page layout, what is checked,
# then the texts that must each stand in the area's reading.
expect_texts() {
  texts_read "$@" || fail "$what: no \"$missing\" in \"$got\""
  echo "ok: $what ($texts)"
}
# As expect_texts, on the screen taken again (up to about 10 s) until every
# text stands there: for what the program fills in after the click shown.
wait_texts() {
  for try in $(seq 20); do
    texts_read "$@" && { echo "ok: $what ($texts)"; return 0; }
    sleep 0.5
    snap
  done
  fail "$what: no \"$missing\" in \"$got\""
}
# Reads the area of the last screenshot into got; fails naming in missing a
# text not in it (the arguments as expect_texts'; what and texts name them).
texts_read() {
  got=$(read_text "$1" "$2" "$3" "$4" "$5")
  what=$6
  shift 6
  texts=$*
  missing=
  for text in "$@"; do
    case "$got" in *"$text"*) ;; *) missing=$text; return 1 ;; esac
  done
}

# The project wizard from Project > Wizard...; WX and WY are its corner.
wizard_open() {
  click_popup $((MX + $(menu_x Project))) $((MY + 13))
  xdotool key --delay 120 Down Down Down Down Return
  wizard=$(wait_window "^Project wizard$") || fail "no wizard"
  geometry "$wizard"
  WX=$X
  WY=$Y
}
# Shows the wizard's page N (from 0) by its entry (40 pixels each) in the page list.
wizard_page() {
  xdotool mousemove $((WX + 72)) $((WY + 31 + 40 * $1)) click 1
  sleep 0.5
}
# Next (Finish on the last page).
wizard_next() { xdotool mousemove $((WX + 545)) $((WY + 460)) click 1; }
# The tracks page's Add: from the folder $1 the files named after it, chosen
# together in the file dialog.
wizard_add() {
  wizard_page 1
  xdotool mousemove $((WX + 635)) $((WY + 47)) click 1
  dialog=$(wait_window "^Open$") || fail "no file dialog"
  geometry "$dialog"
  give_keyboard "$dialog" 300 100
  xdotool type --delay 10 "$1/"
  # The names are typed once the dialog shows the folder: typed while it
  # still changes folder, they were lost on a loaded machine. The list
  # (above the name field and its blinking caret) is what changes.
  list="${WIDTH}x$((HEIGHT * 6 / 10))+$X+$Y"
  snap
  cp "$shot" "$TQ_WORK/folder-typed.png"
  xdotool key Return
  wait_changed "$TQ_WORK/folder-typed.png" "$list" 500 || true
  snap_steady "$list"
  shift
  names=
  for name in "$@"; do names="$names \"$name\""; done
  xdotool type --delay 10 "${names# }"
  xdotool key Return
  wait_gone "^Open$" || fail "the file dialog stays"
  sleep 1
}
# The chapter count $1 typed for the chosen entry (Enter), then given to all
# entries (the question answered Yes).
wizard_chapters_to_all() {
  xdotool mousemove $((WX + 525)) $((WY + 331)) click 1
  sleep 0.2
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  xdotool key Return
  xdotool mousemove $((WX + 450)) $((WY + 409)) click 1
  box=$(wait_window "^Thornquaile$") || fail "apply to all asked nothing"
  give_keyboard "$box" 20 20
  xdotool key y
  wait_gone "^Thornquaile$" || fail "the question stays"
}
# Both menu pages: the menu template of still buttons (a quick build).
wizard_still_menus() {
  for p in 2 3; do
    wizard_page $p
    xdotool mousemove $((WX + 198)) $((WY + 215)) click 1
    sleep 0.3
  done
}

# The wizard's project of the videos one.mpg and two.mpg in the folder $1,
# with still menus, made in the running program.
wizard_two_videos() {
  wizard_open
  wizard_add "$1" one.mpg two.mpg
  wizard_still_menus
  wizard_page 4
  wizard_next
  wait_gone "^Project wizard$" || fail "Finish left the wizard open"
  focus_main
}

# An XML project description in the file $1 (PAL, 4:3): one menu "Main" with
# the first track's video as its background and one button to the first
# track, then a track for each name in $2... (track "One" from one.mpg: the
# video and the sound of a file of that name beside the description), the
# first play on the menu.
write_description() {
  file=$1
  shift
  {
    echo '<?xml version="1.0" encoding="ISO-8859-1"?>'
    echo '<dvd type="pal" wide="false">'
    echo "  <menus><menu><name>Main</name><bkgnd size=\"720,576\">$1.mpg</bkgnd><buttons>"
    echo '    <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>'
    echo '  </buttons></menu></menus>'
    echo '  <tracks>'
    for name in "$@"; do
      title=$(echo "$name" | sed 's/^./\U&/')
      echo "    <track><name>$title</name><video>$name.mpg</video><audio>$name.mpg</audio><end type=\"1\" index0=\"0\"/></track>"
    done
    echo '  </tracks>'
    echo '  <first type="1" index0="0"/>'
    echo '</dvd>'
  } >"$file"
}

# An XML project description in the file $1 (PAL, 4:3) beside one.mpg: 20
# menus "Menu 1" to "Menu 20" on its video, each with a button that plays
# one of the 10 tracks "Track 1" to "Track 10" of it; the first play on the
# first menu. More than a project tree shows at once.
many_menus_description() {
  {
    echo '<?xml version="1.0" encoding="ISO-8859-1"?>'
    echo '<dvd type="pal" wide="false">'
    echo '  <menus>'
    for m in $(seq 20); do
      echo "    <menu><name>Menu $m</name><bkgnd size=\"720,576\">one.mpg</bkgnd><buttons>"
      echo "      <button><name>Play</name><pos>80,80,240,170</pos><target type=\"3\" index0=\"$(((m - 1) % 10))\"/></button>"
      echo '    </buttons></menu>'
    done
    echo '  </menus>'
    echo '  <tracks>'
    for t in $(seq 10); do
      echo "    <track><name>Track $t</name><video>one.mpg</video><audio>one.mpg</audio><end type=\"1\" index0=\"0\"/></track>"
    done
    echo '  </tracks>'
    echo '  <first type="1" index0="0"/>'
    echo '</dvd>'
  } >"$1"
}

# An XML project description in the file $1 (PAL, 4:3) beside one.mpg: the
# menu "Main" on its video with the buttons $2 (their XML), the track "Film"
# of it, the first play on the menu.
film_description() {
  cat >"$1" <<XML
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu><name>Main</name><bkgnd size="720,576">one.mpg</bkgnd><buttons>
      $2
    </buttons></menu>
  </menus>
  <tracks>
    <track><name>Film</name><video>one.mpg</video><audio>one.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML
}

# A PAL 4:3 MPEG-2 program stream of $2 seconds with a sine sound, in $1:
# the test pattern, or the picture of the lavfi source $3 ("color=c=blue").
make_pal_video() {
  case ${3:-testsrc} in
    *=*) video_source="$3:" ;;
    *) video_source="${3:-testsrc}=" ;;
  esac
  ffmpeg -nostdin -loglevel error -y -f lavfi -i "${video_source}size=720x576:rate=25:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" -c:v mpeg2video -g 12 -b:v 4M -maxrate 9M \
    -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$1"
}

# Words on the screen, read by tesseract: screen_words lists them, word_at
# finds some in a row, wait_word takes the screen until they show.
#
# The words read in the area x y w h of the screenshot, one a line as
# "X Y W H line text" in screen pixels. The area is read enlarged three
# times (the panes' small type reads reliably only that way), then once more
# with only its lightest pixels, dark on white, for light text on a dark or
# selected ground; line tells the lines of each reading apart.
screen_words() {
  convert "$shot" -crop "$3x$4+$1+$2" +repage -colorspace Gray -resize 300% "$work/words.png"
  convert "$work/words.png" -threshold 75% -negate "$work/words-negative.png"
  for picture in words words-negative; do
    OMP_THREAD_LIMIT=1 tesseract "$work/$picture.png" - --psm 11 tsv 2>/dev/null | awk -F'\t' -v x="$1" -v y="$2" -v p="$picture" '
      NR > 1 && $12 != "" {
        printf "%d %d %d %d %s.%s.%s.%s %s\n", x + $7 / 3, y + $8 / 3, $9 / 3, $10 / 3, p, $3, $4, $5, $12
      }'
  done
}

# The middle "X Y" on the screen of the words $5... read in a row on one line
# of the area x y w h of the screenshot (case ignored; a word ending in *
# stands for any word that begins so); fails when they are not there.
word_at() {
  area="$1 $2 $3 $4"
  shift 4
  # shellcheck disable=SC2086
  screen_words $area | awk -v want="$(echo "$*" | tr 'A-Z' 'a-z')" '
    function fits(got, w) {
      return w ~ /\*$/ ? index(got, substr(w, 1, length(w) - 1)) == 1 : got == w
    }
    BEGIN { n = split(want, w, " ") }
    { x[NR] = $1; y[NR] = $2; wd[NR] = $3; h[NR] = $4; line[NR] = $5; t[NR] = tolower($6) }
    END {
      for (i = 1; i + n - 1 <= NR; i++) {
        for (k = 1; k <= n && fits(t[i + k - 1], w[k]) && line[i + k - 1] == line[i]; k++)
          ;
        if (k > n) {
          last = i + n - 1
          print int((x[i] + x[last] + wd[last]) / 2), int(y[i] + h[i] / 2)
          found = 1
          exit
        }
      }
      exit !found
    }'
}

# Takes the screen (up to about 10 s) until word_at finds the words $5... in
# the area x y w h; WX WY are their middle. Fails (status 1, what was read
# on the error output) when they do not show.
wait_word() {
  for try in $(seq 20); do
    snap
    at=$(word_at "$@") && { WX=${at% *}; WY=${at#* }; return 0; }
    sleep 0.3
  done
  # shellcheck disable=SC2046
  echo "read instead of \"$(echo "$@" | cut -d' ' -f5-)\": $(screen_words "$1" "$2" "$3" "$4" | awk '{ printf "%s ", $6 }')" >&2
  return 1
}

# The first reading like a time code (HH:MM:SS:FF, a letter O taken for a
# nought) in the area x y w h of the screenshot, as "X Y W H" on the screen;
# fails when there is none.
time_code_at() {
  screen_words "$@" | awk '
    { t = $6; gsub(/[oO]/, "0", t) }
    t ~ /^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]:[0-9][0-9]$/ { print $1, $2, $3, $4; found = 1; exit }
    END { exit !found }'
}

# The ffmpeg tool, quiet but for errors, overwriting: for a script's own media.
ff() { ffmpeg -nostdin -loglevel error -y "$@"; }

# A PAL 4:3 MPEG program stream $1 of $2 seconds (25 frames a second) with a
# tone, whose picture names its frame: eight upright stripes of 90 pixels,
# each white where its bit of the frame number is set (the lowest bit at the
# left); frame 0 is black all over. A frame is told from its neighbours at
# any size.
stripe_video() {
  ffmpeg -nostdin -loglevel error -y \
    -f lavfi -i "color=black:size=720x576:rate=25:duration=$2,format=yuv420p,geq=lum='255*mod(floor(N/pow(2\,floor(X/90)))\,2)':cb=128:cr=128" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$2" \
    -c:v mpeg2video -g 12 -b:v 8M -maxrate 9M -bufsize 1835k -aspect 4:3 -ac 2 -c:a mp2 -b:a 192k -f vob "$1"
}

# A project description $1/disc.xml beside a stripe video $1/bits.mpg of $2
# seconds (see stripe_video): menus "Main menu" (a button playing the track)
# and "Second menu" (a button back to Main menu) on that video, and the track
# "Bits" of it, ending in Main menu.
stripe_project() {
  stripe_video "$1/bits.mpg" "$2" || return 1
  cat >"$1/disc.xml" <<'XML'
<?xml version="1.0" encoding="ISO-8859-1"?>
<dvd type="pal" wide="false">
  <menus>
    <menu>
      <name>Main menu</name>
      <bkgnd size="720,576">bits.mpg</bkgnd>
      <buttons>
        <button><name>Play</name><pos>80,80,240,170</pos><target type="3" index0="0"/></button>
      </buttons>
    </menu>
    <menu>
      <name>Second menu</name>
      <bkgnd size="720,576">bits.mpg</bkgnd>
      <buttons>
        <button><name>Back</name><pos>300,300,600,400</pos><target type="1" index0="0"/></button>
      </buttons>
    </menu>
  </menus>
  <tracks>
    <track><name>Bits</name><video>bits.mpg</video><audio>bits.mpg</audio><end type="1" index0="0"/></track>
  </tracks>
  <first type="1" index0="0"/>
</dvd>
XML
}

# Closes the program with the window manager's close (Alt+F4) and answers
# the question to save with No, by its letter; the program must end with
# status 0.
quit_saying_no() {
  keys alt+F4
  box=$(wait_window "^Thornquaile$") || fail "closing did not ask to save"
  give_keyboard "$box" 20 20
  xdotool key alt+n
  code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" = 0 ] || fail "the program ended with $code"
}
# The window manager's menu (Alt+Space): Maximize (x) or Restore (e); waits
# until the main window has the new size: maximised, it is as wide as the
# screen (less 20 pixels for the frame); restored, narrower. The key goes
# only to a menu on the screen (seen as a window not shown before); a menu that
# opened too late for its key, or a key the menu missed, is tried again.
# The windows are compared by id: the key hides a tool tip the pointer had
# raised, and a count missed the menu that showed as the tip went.
wm_windows() { xdotool search --onlyvisible --name '' 2>/dev/null || true; }
screen_width() { xwininfo -root | sed -n 's/^ *Width: *\([0-9]*\)/\1/p'; }
wm_size() {
  wide=$(($(screen_width) - 20))
  for attempt in 1 2 3; do
    focus_main
    [ "$MW" "$2" "$wide" ] && return 0
    before=$(wm_windows)
    xdotool key alt+space
    shown=
    for i in $(seq 50); do
      # shellcheck disable=SC2046
      any_new "$before" $(wm_windows) && { shown=1; break; }
      sleep 0.1
    done
    if [ -n "$shown" ]; then
      sleep 0.2
      xdotool key "$1"
      for i in $(seq 75); do
        geometry "$main"
        [ "$WIDTH" "$2" "$wide" ] && { focus_main; return 0; }
        sleep 0.2
      done
    fi
    echo "note: the window manager's $1 not seen (attempt $attempt, ${WIDTH}x$HEIGHT); again"
    xdotool key Escape
    sleep 0.5
  done
  focus_main
  fail "the window manager's $1 left the window ${MW}x$MH"
}
maximise() { wm_size x -gt; }
restore() { wm_size e -lt; }

# The top of the properties pane's grey caption under the project tree, on
# the screen: the left column gives the tree and the pane shares of the
# window's height, so the caption's place follows the window. Waits (up to
# about 15 s) until it shows; fails when it does not.
properties_top() {
  for try in $(seq 50); do
    snap
    at=$(convert "$shot" -crop "1x$((MH - 100))+$((MX + 100))+$((MY + 100))" +repage txt:- | awk -v top=$((MY + 100)) '
      NR == 1 { next }
      { split($1, at, "[,:]"); c = substr($3, 1, 7) }
      c == "#DDDDDD" { if (!run) start = top + at[2]; run++; if (run >= 12) { print start; exit }; next }
      { run = 0 }')
    [ -n "$at" ] && { echo "$at"; return 0; }
    sleep 0.3
  done
  return 1
}

# A message box of the program: a new visible window that is not the main one.
wait_message() {
  for i in $(seq 300); do
    for id in $(shown_windows); do
      [ "$id" = "$main" ] && continue
      # A box has a caption; a window without one (a list shown for a
      # moment) is not the message.
      [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] || continue
      # A window that goes while it is measured leaves the last window's
      # width behind; and one that goes right after (a window of the open
      # just ending, on a slow build) is not the message either.
      WIDTH=0
      geometry "$id" 2>/dev/null
      [ "$WIDTH" -gt 100 ] || continue
      sleep 0.3
      shown_windows | grep -qx "$id" && { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The runs of the colour "r,g,b" (within 3 in each channel) along the screen
# row y from x $2 to $3 of the screenshot, longest first: "start length" a line.
colour_runs() {
  convert "$shot" -crop "$(($3 - $2))x1+$2+$1" +repage txt:- | awk -v x0="$2" -v want="$4" '
    BEGIN { split(want, w, ",") }
    NR == 1 { next }
    { split($1, at, "[,:]"); x = x0 + at[1]; gsub(/[()]/, "", $2); split($2, c, ",")
      hit = 1; for (i = 1; i <= 3; i++) { d = c[i] - w[i]; if (d > 3 || d < -3) hit = 0 }
      if (hit) { if (!run) start = x; run++ } else if (run) { print start, run; run = 0 } }
    END { if (run) print start, run }' | sort -k2 -n -r
}

# The media most editing sessions start from, in $HOME/media: one.mpg (8 s
# PAL with MPEG audio, a key frame every 12 frames) and disc.xml, which
# describes a track of it and a menu "Main" whose one button plays it.
make_one_track_disc() {
  mkdir -p "$HOME/media"
  make_pal_video "$HOME/media/one.mpg" 8 || fail "ffmpeg could not make the media"
  write_description "$HOME/media/disc.xml" one
}

# Starts the program with $HOME/media/disc.xml, maximised, and saves it as
# the project file $1 (File > Save As...).
start_saved_as() {
  start "$HOME/media/disc.xml"
  close_tip
  maximise
  menu File Down Down Down Down Return
  file_dialog "^Save" "$1"
  wait_window "^$(basename "$1") - Thornquaile$" >/dev/null || fail "not saved as $1"
}

# Ctrl+S; waits until the project file $1 is replaced.
save_with_keys() {
  stamp=$(file_stamp "$1")
  keys ctrl+s
  wait_replaced "$1" "$stamp" || fail "Ctrl+S did not save"
}

# What the saved project file $project holds, as the reader named by
# TQ_FACTS_READER prints it.
project_facts() { "${TQ_FACTS_READER:?the project reader}" "$project" || fail "the saved project cannot be read"; }

# Waits (up to $1 seconds) until the program ends, which must be with
# status 0; $2 names what ended it. $3, when given, is a command run every
# tenth of a second meanwhile (a check that may fail the session).
program_ends() {
  for i in $(seq $(($1 * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    [ -z "${3:-}" ] || $3
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "the program still runs $1 s after $2"
  code=0
  wait "$pid" || code=$?
  pid=
  [ "$code" = 0 ] || fail "the program ended with $code after $2"
}

# Waits (up to 10 s) until the program's window $1 is gone.
wait_closed() {
  for i in $(seq 100); do
    shown_windows | grep -qx "$1" || return 0
    sleep 0.1
  done
  return 1
}

# The text of the message box $1 as tesseract reads it, in lower case on one
# line, into `said`.
message_text() {
  snap
  geometry "$1"
  # A box's icon stands left of its first lines and was read as letters inside the text
  # ("cannot be a \ used"): when the icon's square is coloured (text is black), it is painted
  # over with the box's face before the text is read.
  colour=$(convert "$shot" -crop "32x32+$((X + 14))+$((Y + 12))" +repage -colorspace HSL -channel G -separate \
    -format "%[fx:mean > 0.1]" info:)
  if [ "$colour" = 1 ]; then
    face=$(convert "$shot" -crop "1x1+$((X + 4))+$((Y + HEIGHT - 4))" +repage -format "%[pixel:p{0,0}]" info:)
    convert "$shot" -fill "$face" -draw "rectangle $((X + 8)),$((Y + 6)) $((X + 54)),$((Y + 50))" "$work/box.png"
    kept=$shot
    shot=$work/box.png
    said=$(read_text "$X" "$Y" "$WIDTH" "$HEIGHT" 6)
    shot=$kept
  else
    said=$(read_text "$X" "$Y" "$WIDTH" "$HEIGHT" 6)
  fi
}

# Waits for a message box, checks that its text holds each of the texts $2...
# (what is checked: $1) and closes it with Enter.
expect_message() {
  what=$1
  shift
  # A window that went while it was read (the last moment of a dialog that
  # was closing, on a busy machine) was not the message: look again.
  for try in 1 2 3; do
    box=$(wait_message) || fail "$what: no message"
    message_text "$box" 2>/dev/null
    shown_windows | grep -qx "$box" && break
  done
  read_box=$box
  expect_box "$box" "$what" "$@"
}

# As expect_message, for the box $1 already found (one over another window
# than the main one: a dialog's own message); $2 is what is checked.
expect_box() {
  box=$1
  what=$2
  shift 2
  [ "${read_box:-}" = "$box" ] || message_text "$box"
  read_box=
  # Compared without spaces: the reading puts spaces into paths ("first. mpg", "tmp. p6x").
  packed=$(echo "$said" | tr -d ' ')
  for text in "$@"; do
    case "$packed" in *"$(echo "$text" | tr -d ' ')"*) ;; *) shot message; fail "$what: no \"$text\" in \"$said\"" ;; esac
  done
  ok "$what: \"$said\""
  give_keyboard "$box" 20 20
  xdotool key Return
  for i in $(seq 100); do
    shown_windows | grep -qx "$box" || return 0
    sleep 0.1
  done
  fail "$what: the message stays"
}

# The place "TX TY" to grab the slider whose thumb lies in the area x y w h
# of the screenshot: the thumb's black outline is the highest black there
# (the groove's black line runs lower), grabbed a few pixels below its top.
slider_thumb() {
  at=$(convert "$shot" -crop "$3x$4+$1+$2" +repage txt:- | awk -v ox="$1" -v oy="$2" 'NR > 1 && $3 ~ /^#000000/ {
      split($1, at, "[,:]"); x = at[1]; y = at[2]
      if (top == "" || y < top) { top = y; sx = 0; n = 0 }
      if (y == top) { sx += x; n++ } }
    END { if (n) printf "%d %d\n", ox + sx / n, oy + top + 4 }')
  [ -n "$at" ] || return 1
  TX=${at% *}
  TY=${at#* }
}

# The menu's picture on the canvas, CX0 CY0 to CX1 CY1 on the screen: where
# the grey around it ends across the window's middle row, then down a column
# just inside the picture's left edge (an empty menu's hint stands in its
# middle, in that grey).
grey_bounds() {
  convert "$shot" -crop "$1" +repage txt:- | awk -v crop="$1" '
    BEGIN { split(crop, g, "[x+]"); row = g[2] == 1; origin = row ? g[3] : g[4] }
    NR == 1 { next }
    { split($1, at, "[,:]"); i = origin + (row ? at[1] : at[2]); grey = substr($3, 1, 7) == "#888888" }
    grey { seen = 1; if (inside) { print first, i - 1; exit } next }
    seen && !inside { inside = 1; first = i }'
}
find_picture() {
  snap
  # shellcheck disable=SC2046
  set -- $(grey_bounds "${MW}x1+$MX+$((MY + MH / 2))")
  [ $# = 2 ] || fail "no menu picture across the canvas"
  CX0=$1
  CX1=$2
  # shellcheck disable=SC2046
  set -- $(grey_bounds "1x$MH+$((CX0 + 3))+$MY")
  [ $# = 2 ] || fail "no menu picture down the canvas"
  CY0=$1
  CY1=$2
  echo "the menu's picture: $CX0,$CY0 to $CX1,$CY1"
}
# The place "x y" on the screen of the menu's pixel $1 $2 (720 x 576).
on_menu() { echo $((CX0 + $1 * (CX1 - CX0 + 1) / 720)) $((CY0 + $2 * (CY1 - CY0 + 1) / 576)); }

# The program's window that shows now and was not among the ids $1 (the main
# window never counts); with a second argument, only one with a title. Waits
# up to 30 s; prints its id.
new_window() {
  for i in $(seq 300); do
    for id in $(shown_windows); do
      [ "$id" = "$main" ] && continue
      echo "$1" | grep -qx "$id" && continue
      [ -z "${2:-}" ] || [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ] || continue
      echo "$id"
      return 0
    done
    sleep 0.1
  done
  return 1
}

# Rests the pointer at x y until a tool tip shows: a small window of the
# program other than the main window and the ids $3... (up to 5 s). Sets
# TIP, and X Y WIDTH HEIGHT to its place; fails when none shows.
wait_tip() {
  at_x=$1
  at_y=$2
  shift 2
  # A move of one pixel after the first: the tip starts on a move within.
  xdotool mousemove "$at_x" "$at_y"
  sleep 0.2
  xdotool mousemove $((at_x + 1)) "$at_y"
  TIP=
  for try in $(seq 50); do
    for id in $(shown_windows); do
      [ "$id" = "$main" ] && continue
      case " $* " in *" $id "*) continue ;; esac
      geometry "$id"
      [ "$HEIGHT" -lt 60 ] && { TIP=$id; return 0; }
    done
    sleep 0.1
  done
  fail "no tool tip at $at_x,$at_y"
}

# Fails unless every word $3... is read whole (case ignored) in the area
# "x y w h" $1, the screen taken again (up to about 5 s) while it paints.
expect_words() {
  area=$1
  what=$2
  shift 2
  for try in 1 2 3 4 5 6 7 8 9 10; do
    snap
    # shellcheck disable=SC2086
    screen_words $area >"$TQ_WORK/words.txt"
    missing=
    for word in "$@"; do
      # Stops and bars read at a word's end (an edge beside it) are no letters.
      awk -v w="$word" 'BEGIN { w = tolower(w); sub(/[.,:;|]+$/, "", w) }
        { t = tolower($6); sub(/[.,:;|]+$/, "", t) } t == w { found = 1 } END { exit !found }' "$TQ_WORK/words.txt" ||
        missing="$missing $word"
    done
    [ -z "$missing" ] && { ok "$what: $*"; return 0; }
    sleep 0.5
  done
  fail "$what: not read whole:$missing (read: $(awk '{ printf "%s ", $6 }' "$TQ_WORK/words.txt"))"
}

# The keyboard's key $1 to the window that has it, then the program's next
# idle rounds (the tool bars' and the pages' buttons are updated there): the
# main window stays as it is for a second. The program must still run.
settled() {
  xdotool key "$1"
  snap_steady "${MW}x$MH+$MX+$MY"
  expect_running "$1"
}

# Shows the view's tab captioned $1... (read in the main window's top 120 px).
show_tab() {
  snap
  at=$(word_at "$MX" "$MY" "$MW" 120 "$@") || fail "no $* tab"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}

# Clicks the words $5... once they show in the area x y w h (wait_word), and
# leaves the program a second to answer.
click_words() {
  wait_word "$@" || fail "no \"$*\" on the screen"
  xdotool mousemove "$WX" "$WY" click 1
  sleep 1
}

# The main window's areas as "x y w h" for screen_words and its callers: the
# left column's tree above its properties, the column's right edge where the
# properties' grey caption ends, the editors right of it. Sets PY (the
# properties' top), right, column, tree, props and middle.
pane_areas() {
  PY=$(properties_top) || fail "no properties pane"
  snap
  run=$(colour_runs $((PY + 4)) "$MX" $((MX + MW / 2)) "221,221,221" | head -n 1)
  [ -n "$run" ] || fail "no caption over the properties"
  right=$((${run% *} + ${run#* }))
  column=$((right - MX))
  props="$MX $PY $column $((MY + MH - PY))"
  tree="$MX $MY $column $((PY - MY))"
  middle="$right $MY $((MW - column)) $MH"
}

# Clicks the tab whose caption begins with $2 in the strip along the screen
# row $1 of the properties (as pane_areas finds them): the strip's right arrow, at the pane's right
# edge, scrolls the tabs until the caption is read. Leaves WY at the row.
strip_tab() {
  at=
  for try in 1 2 3 4 5; do
    snap
    # shellcheck disable=SC2086
    at=$(screen_words $props | awk -v row="$1" -v want="$2" '{ y = $2 + int($4 / 2) }
      y - row < 8 && row - y < 8 && index($6, want) == 1 { print $1 + int($3 / 2), y; exit }')
    [ -n "$at" ] && break
    xdotool mousemove $((right - 10)) "$1" click 1
    sleep 1
  done
  [ -n "$at" ] || fail "the strip never showed the tab $2"
  xdotool mousemove ${at% *} ${at#* } click 1
  WY=$1
  sleep 1
}

# Fails unless the project tree, between the tool bar and the properties
# pane of the maximised window, lists the words $1... (an object's name)
# within about 10 s.
expect_tree_lists() {
  top=$(properties_top) || fail "no properties pane"
  wait_word "$MX" $((MY + 60)) 230 $((top - MY - 60)) "$@" || fail "the project tree does not list $*"
  ok "the project tree lists $*"
}

# Clicks the middle of the orange button picture in the area "x y w h" $1: the
# rows with at least 100 orange pixels (the menu's colour band has a few).
click_orange() {
  # shellcheck disable=SC2086
  set -- $1
  snap
  at=$(convert "$shot" -crop "${3}x${4}+${1}+${2}" +repage -fuzz 8% -fill black +opaque "#FFA500" \
    -fill white -opaque "#FFA500" txt:- | awk -v ox="$1" -v oy="$2" '
    NR > 1 && $3 ~ /^#FFFFFF/ { split($1, a, "[,:]"); n[a[2]]++; sx[a[2]] += a[1] }
    END {
      for (y in n) if (n[y] >= 100) { c++; ys += y; xs += sx[y] / n[y] }
      if (c) print int(ox + xs / c), int(oy + ys / c)
      exit !c
    }') || fail "no button picture on the menu"
  # shellcheck disable=SC2086
  xdotool mousemove $at click 1
}

# Takes the screen (up to $1 tries, about 0.3 s apart) until the main
# window shows a time display; at is its place as time_code_at gives it.
# Fails when none shows.
wait_time_display() {
  at=
  for try in $(seq "$1"); do
    snap
    at=$(time_code_at "$MX" "$MY" "$MW" "$MH") && return 0
    sleep 0.3
  done
  fail "no time display"
}

# The track editor's preview once wait_time_display has found its time
# display (at): preview, the largest black area above the display as
# "WxH+X+Y" (waited for up to about 15 s: the picture shown must be mostly
# black), and TX TY TW TH, the display's area with a margin.
track_preview() {
  above=$(echo "$at" | awk -v top="$MY" '{ print $2 - 4 - top }')
  preview=
  for try in $(seq 50); do
    # Near-black pixels count as black: the scaled picture rounds some of them.
    preview=$(convert "$shot" -crop "${MW}x$above+$MX+$MY" +repage -fuzz 8% -fill white +opaque black -fill black -opaque black \
      -define connected-components:verbose=true -define connected-components:area-threshold=10000 \
      -connected-components 8 null: | awk -v x="$MX" -v y="$MY" '
        $NF == "srgb(0,0,0)" && $4 > best { best = $4; split($2, g, "[x+]"); at = g[1] "x" g[2] "+" (x + g[3]) "+" (y + g[4]) }
        END { if (at) print at }')
    [ -n "$preview" ] && break
    sleep 0.3
    snap
  done
  [ -n "$preview" ] || fail "no preview showing a dark picture"
  # shellcheck disable=SC2086
  set -- $at
  TX=$(($1 - 8))
  TY=$(($2 - 4))
  TW=$(($3 + 16))
  TH=$(($4 + 8))
}

# Starts the program on the project $1 and shows the track editor's preview
# (track_preview). The time display, the reading like a time code below the
# preview, is waited for first: a slow machine paints the editor's parts one
# after another, and the rows not yet painted below the preview would read as
# its black.
show_track_preview() {
  start "$1"
  close_tip
  focus_main
  show_tab Track editor
  wait_time_display 50
  track_preview
}

# Types the time $1 (its eight digits) into the time display (track_preview),
# then Enter.
type_time() {
  xdotool mousemove $((TX + TW / 2)) $((TY + TH / 2)) click 1
  sleep 0.3
  xdotool key Home
  xdotool type --delay 60 "$1"
  xdotool key Return
}

# The track editor's rows once its time display shows in the main window
# (up to about 10 s): TX the display's left edge less 8 (in the rows'
# heads), top just above the display, rows their middles one a line (as
# timeline_rows finds them). Fails when the editor shows no display or rows.
track_rows() {
  wait_time_display 30
  TX=$((${at%% *} - 8))
  at=${at#* }
  top=$((${at%% *} - 10))
  rows=$(timeline_rows $((TX + 4)) "$top" $((MY + MH - 20))) || fail "the track editor shows no rows"
}

# The track editor's rows (track_rows), then the screen x where their bars
# begin right of the heads along the first row (left) and the screen row of
# the time scale's upper half (upper), where chapter marks' flags show.
track_scale() {
  track_rows
  first=$(echo "$rows" | sed -n 1p)
  left=$(heads_end "$TX" "$first")
  [ -n "$left" ] || fail "no end of the rows' heads at y $first"
  upper=$(timeline_scale $((TX + 4)) "$top" $((MY + MH - 20))) || fail "the track editor shows no scale"
}

# The editor's header row (after pane_areas), as the screen shows it once the
# editor shown has
# settled: PLAYX PLAYY the middle of its Play button (its green triangle,
# the rightmost green of the row nearest the main tool bar's), DELX the
# middle of the header's Delete button (the red cross left of every other
# red in the row), and header the combo box's area left of it, where the
# name of the editor's object reads.
find_header() {
  snap_steady "${MW}x$MH+$MX+$MY"
  # The header row: the topmost row below the main tool bar with Play's green.
  at=$(convert "$shot" -crop "$((MW - column))x120+$right+$((MY + 70))" +repage txt:- | awk -v x0="$right" -v y0=$((MY + 70)) '
    NR == 1 { next }
    { split($1, at, "[,:]"); c = substr($3, 2, 6) }
    c == "288C46" { k++; px[k] = x0 + at[1]; py[k] = y0 + at[2]; if (top == "" || py[k] < top) top = py[k] }
    END { if (top == "") exit 1
      for (i = 1; i <= k; i++) if (py[i] < top + 16 && px[i] > most) most = px[i]
      for (i = 1; i <= k; i++) if (py[i] < top + 16 && px[i] > most - 12) { n++; xs += px[i]; ys += py[i] }
      print int(xs / n), int(ys / n) }') || fail "no Play button on the editor's header"
  PLAYX=${at% *}
  PLAYY=${at#* }
  DELX=$(convert "$shot" -crop "$((PLAYX - right))x16+$right+$((PLAYY - 8))" +repage txt:- | awk -v x0="$right" '
    NR == 1 { next }
    { split($1, at, "[,:]"); gsub(/[()]/, "", $2); split($2, c, ",") }
    c[1] > 170 && c[2] < 70 && c[3] < 70 { x = x0 + at[1]; if (first == "" || x < first) first = x }
    END { if (first == "") exit 1; print first + 2 }') || fail "no Delete button on the editor's header"
  header="$((right + 2)) $((PLAYY - 12)) $((DELX - 90 - right)) 24"
  echo "header: Play at $PLAYX,$PLAYY, Delete at $DELX,$PLAYY, names read in $header"
}
# Plays the editor's object: Play clicked until Play turns grey (it is
# enabled only while nothing plays), then a second's playing.
play() {
  idle=$(pixel "$PLAYX" "$PLAYY")
  xdotool mousemove "$PLAYX" "$PLAYY" click 1
  for try in $(seq 50); do
    snap
    [ "$(pixel "$PLAYX" "$PLAYY")" != "$idle" ] && { sleep 1; ok "playing"; return 0; }
    sleep 0.2
  done
  fail "Play never turned grey after a click"
}

# Each thread's voluntary context switches (each time it slept and woke) in
# the process $1, one "tid count name" a line, from /proc.
switches() {
  for status in /proc/"$1"/task/*/status; do
    awk '$1 == "Name:" { n = $2 } $1 == "voluntary_ctxt_switches:" { v = $2 }
         END { if (v != "") { split(FILENAME, p, "/"); print p[5], v, n } }' "$status" 2>/dev/null || true
  done
}
# The wake-ups per second of all the threads of the process $1 over $2
# seconds (a thread that began within the span counts from zero).
wakeups_per_second() {
  switches "$1" >"$TQ_WORK/switches-before"
  from=$(date +%s%N)
  sleep "$2"
  switches "$1" >"$TQ_WORK/switches-after"
  to=$(date +%s%N)
  awk -v s="$from" -v e="$to" 'FNR == NR { before[$1] = $2; next } { total += $2 - before[$1] }
    END { printf "%.2f\n", total / ((e - s) / 1e9) }' "$TQ_WORK/switches-before" "$TQ_WORK/switches-after"
}

# Fails when a box of the program (captioned as the program) shows within
# about 3 s; $1 says after what.
expect_no_box() {
  for try in $(seq 15); do
    if box=$(named '^Thornquaile$' | head -n 1) && [ -n "$box" ]; then
      message_text "$box"
      shot box
      fail "$1 showed a box: \"$said\""
    fi
    sleep 0.2
  done
  ok "no box after $1"
}
