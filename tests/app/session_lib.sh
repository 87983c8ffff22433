# Shared by the sessions that run the real program on a virtual X server and
# drive it with xdotool. Sourced by a script started as
# `sh <script> <program> <output folder>`; the script sets `shot` (the
# screenshot file), `work` and `pid` (the program's, or empty) before it
# calls these.

# Runs the calling script again under xvfb-run on a 1280x1024 screen, with a
# fresh work folder (removed at the end) holding a private home, settings,
# data and runtime folder, and ends with its status. Inside, TQ_WORK names
# the work folder and this returns at once. Arguments: the script's own.
run_inside_xvfb() {
  [ "${TQ_SESSION_INNER:-}" = 1 ] && return 0
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/home" "$work/run"
  chmod 700 "$work/run"
  TQ_SESSION_INNER=1 TQ_WORK="$work" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1280x1024x24" sh "$0" "$@"
  exit $?
}

fail() {
  echo "FAIL: $*"
  tail -20 "$work/program.log" 2>/dev/null || true
  import -window root "$out/failure.png" 2>/dev/null || true
  [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
  exit 1
}
# Waits (up to 60 s) for a visible window whose name matches; prints its id.
wait_window() {
  for i in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
wait_gone() {
  for i in $(seq 600); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# A screenshot after a short pause (snap_pause seconds, 0.4 unless set).
snap() { sleep "${snap_pause:-0.4}"; import -window root "$shot"; }
pixel() {
  convert "$shot" -format "%[pixel:p{$1,$2}]" info: |
    sed -e 's/,1)$/)/' -e 's/^srgba\{0,1\}(\(.*\))$/\1/' -e 's/^gray(\(.*\))$/\1,\1,\1/'
}
# A pixel of the screen as it settles: the screenshot is taken again (for up
# to about 15 s) until the pixel shows the colour.
expect_pixel() {
  for try in $(seq 30); do
    got=$(pixel "$1" "$2")
    [ "$got" = "$3" ] && { echo "ok: $4 ($got)"; return 0; }
    snap
  done
  fail "$4: pixel ($1,$2) is $got, expected $3"
}
# The program's visible windows (menus and popups included).
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
# Clicks at x y and waits until a popup of the program shows.
click_popup() {
  before=$(windows)
  xdotool mousemove "$1" "$2" click 1
  for i in $(seq 300); do
    [ "$(windows)" -gt "$before" ] && { sleep 0.2; return 0; }
    sleep 0.1
  done
  fail "no popup after a click at $1,$2"
}
# The text in an area x y w h of the screenshot as tesseract reads it, in
# lower case on one line; $5 is tesseract's page layout (7, one line, unless
# given). The area is enlarged four times first: the bars' small type is read
# reliably only that way.
read_text() {
  convert "$shot" -crop "$3x$4+$1+$2" +repage -colorspace Gray -resize 400% "$work/text.png"
  tesseract "$work/text.png" - --psm "${5:-7}" 2>/dev/null | tr 'A-Z\n' 'a-z '
}
# Arguments: the area (x y w h), tesseract's page layout, what is checked,
# then the texts that must each stand in the area's reading.
expect_texts() {
  got=$(read_text "$1" "$2" "$3" "$4" "$5")
  what=$6
  shift 6
  for text in "$@"; do
    case "$got" in *"$text"*) ;; *) fail "$what: no \"$text\" in \"$got\"" ;; esac
  done
  echo "ok: $what ($*)"
}

# Starts the program (its output into the work folder's log; pid set), waits
# for the first start's tip of the day and closes it with Escape, then waits
# for the main window and sets MX and MY to its place.
start_past_tip() {
  "$program" >>"$work/program.log" 2>&1 &
  pid=$!
  tip=$(wait_window "Tip of the day") || fail "no tip of the day"
  eval "$(xdotool getwindowgeometry --shell "$tip")"
  xdotool mousemove $((X + 100)) $((Y + 100))
  sleep 0.2
  xdotool key Escape
  wait_gone "Tip of the day" || fail "the tip did not close"
  main=$(wait_window " - Thornquaile") || fail "no main window"
  eval "$(xdotool getwindowgeometry --shell "$main")"
  MX=$X
  MY=$Y
}
