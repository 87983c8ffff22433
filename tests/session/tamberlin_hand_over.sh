#!/bin/sh
# Documents handed to the running tamberlin the way a second start hands
# them over (a double-click on a menu document in the file manager while the
# program runs):
# 1. the other copy waits half a second before it sends and ends as soon as
#    it is answered, while the program shows the boxes of the document's
#    movies: the program goes on with the document and ends normally, its
#    settings written;
# 2. a second copy started while the Thumbnail dialog is open ends at once;
#    the document loads when the dialog closes, and what it names but cannot
#    be read back is said: a picture of 0 bytes and a font not installed,
#    whose name the font box keeps;
# 3. a second copy started while Save as... has a name typed: Enter writes
#    the user's document under that name, then the handed document loads;
# 4. the same with Export JPG image...: the picture written is the user's
#    (teal), not the handed document's (red); then the handed one loads;
# 5. two second copies started one after the other while the Thumbnail
#    dialog is open: both documents load when it closes, in the order they
#    came (the first one's box names its font).
# Usage: tamberlin_hand_over.sh <tamberlin> <output folder>
set -eu
. "$(dirname "$0")/session_lib.sh"
session_enter "$0" "$@"

media=$HOME/media
mkdir -p "$media"
ff -f lavfi -i testsrc=size=160x120:rate=25 -frames:v 10 -c:v mpeg2video "$media/clip.mpg" ||
  fail "ffmpeg could not make the movie"
: >"$media/empty.png"

# A menu document: $1 its file, $2 its font, then "clip frame" for items 1...
document() {
  file=$1
  face=$2
  shift 2
  {
    printf 'id=Tamber Lin\r\nversion=100\r\nmenucount=3\r\nthumbs=true\r\nbgcolor=808000\r\n'
    printf 'textcolor=FFFFFF\r\ntextfont=%s\r\ntitle=%s\r\nsubtitle=\r\nfootnote=\r\n' "$face" "$(basename "$file")"
    for k in 1 2 3 4 5 6 7 8 9; do
      clip=
      frame=0
      if [ $# -ge 2 ]; then
        clip=$1
        frame=$2
        shift 2
      fi
      printf 'menucaption%s=Item %s\r\nmenuclip%s=%s\r\nmenuframe%s=%s\r\n' "$k" "$k" "$k" "$clip" "$k" "$frame"
    done
  } >"$file"
}
document "$media/movies.tmbrn" Arial "$media/clip.mpg" 5 "$media/clip.mpg" 7
document "$media/later.tmbrn" "No Such Face" "$media/empty.png" -1
document "$media/third.tmbrn" Arial
document "$media/fourth.tmbrn" Arial
document "$media/fifth.tmbrn" "No Such Face"
document "$media/sixth.tmbrn" Arial
sed -i 's/^bgcolor=808000/bgcolor=0000FF/' "$media/fourth.tmbrn"

# A start with a document while the program runs, done as the second copy
# does it, over the program's socket: the document's path ($1) is sent $2
# seconds after the connection is made; once answered, the connection is
# held until the file "$1.shown" exists (a minute at most).
hand_over() {
  python3 - "$1" "$2" <<'PY'
import glob, os, socket, struct, sys, time
path, delay = sys.argv[1], float(sys.argv[2])
names = glob.glob(os.path.join(os.environ["XDG_RUNTIME_DIR"], "tamberlin-*.socket"))
peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
peer.connect(names[0])
time.sleep(delay)
body = path.encode()
peer.sendall(struct.pack(">I", len(body)) + body)
peer.settimeout(30)
if peer.recv(1) != b"1":
    sys.exit(1)
deadline = time.monotonic() + 60
while not os.path.exists(path + ".shown") and time.monotonic() < deadline:
    time.sleep(0.05)
peer.close()
PY
}

# Fails unless the program still runs (a copy that died and was not yet
# waited for is still there as a zombie).
alive() {
  state=$(sed -n 's/^[0-9]* (.*) \(.\).*/\1/p' "/proc/$pid/stat" 2>/dev/null || true)
  [ -n "$state" ] && [ "$state" != Z ] && return 0
  code=0
  wait "$pid" || code=$?
  pid=
  fail "the program ended ($code) $1"
}

# Waits (up to 30 s) for the main window titled $1 while the program runs.
wait_title() {
  for i in $(seq 300); do
    alive "before \"$1\" showed"
    [ -n "$(named "$1")" ] && return 0
    sleep 0.1
  done
  fail "no window \"$1\""
}

# Waits for the program's box, reads it for each of the texts $2... and
# closes it with Enter (what is checked: $1).
box_says() {
  box=$(wait_window "^Tamber Lin Solo$") || fail "$1: no box"
  expect_box "$box" "$@"
}

step 1 "a document of movies handed over"
"$program" >>"$TQ_WORK/program.log" 2>&1 &
pid=$!
main=$(wait_window "^Tamber Lin Solo 1.00$") || fail "no main window"
focus_main
hand_over "$media/movies.tmbrn" 0.5 &
peer=$!
box=$(wait_window "^Tamber Lin Solo$") || fail "the first movie: no box"
# The other copy ends while the load shows its box.
touch "$media/movies.tmbrn.shown"
wait "$peer" || fail "the program did not answer the hand-over"
expect_box "$box" "the first movie" "movieclip" "loaded"
alive "after the first movie's box"
box_says "the second movie" "movieclip" "loaded"
wait_title "^Tamber Lin Solo 1.00 - movies.tmbrn$"
sleep 1
alive "once the boxes were closed"
shot
ok "movies.tmbrn loaded; the program runs on"

# Item 1's Thumbnail dialog, from the Items page; its window into dialog.
thumbnail_dialog() {
  focus_main
  click_words "$MX" "$MY" "$MW" 80 Items
  wait_word "$MX" "$MY" 300 "$MH" Captions || fail "no Items page"
  # The caption field of item 1 below its heading; Tab goes on to its
  # thumbnail button.
  xdotool mousemove "$WX" $((WY + 24)) click 1
  sleep 0.3
  xdotool key Tab space
  dialog=$(wait_window "^Thumbnail Image 1$") || fail "no Thumbnail dialog"
  shot dialog
}

# A second copy started with the document $1 while the window's document is
# $2 (a dialog open): it ends with 0, and the document waits.
second_start() {
  code=0
  "$program" "$1" >>"$TQ_WORK/program.log" 2>&1 || code=$?
  [ "$code" = 0 ] || fail "the second copy with $(basename "$1") ended with $code"
  sleep 1
  [ -n "$(named "^Tamber Lin Solo 1.00 - $2$")" ] ||
    fail "$(basename "$1") was loaded under the open dialog"
}

step 2 "a second copy while the Thumbnail dialog is open"
thumbnail_dialog
second_start "$media/later.tmbrn" movies.tmbrn
give_keyboard "$dialog" 20 20
xdotool key Escape
wait_gone "^Thumbnail Image" || fail "the Thumbnail dialog stays"
box=$(wait_window "^Tamber Lin Solo$") ||
  fail "the document handed over while the dialog was open was neither loaded nor said"
expect_box "$box" "the font not installed" "nosuchface" "notinstalled"
box_says "the picture of 0 bytes" "empty.png" "empty"
wait_title "^Tamber Lin Solo 1.00 - later.tmbrn$"
focus_main
click_words "$MX" "$MY" "$MW" 80 Main
wait_word "$MX" "$MY" 300 "$MH" Such Face || fail "the font box does not name the font"
shot
ok "later.tmbrn loaded once the dialog closed, its font kept by name"

# A second start with the document $2 while the file dialog $1 has a name
# typed (second_copy), the window's document still the user's ($3); then
# Enter in the dialog.
hand_over_to_dialog() {
  second_copy "$2" "$1"
  [ -n "$(named "^Tamber Lin Solo 1.00 - $3$")" ] || { shot; fail "the document was loaded under the open dialog"; }
  give_keyboard "$1" 40 40
  xdotool key Return
}

step 3 "a second copy while Save as... is open"
keys alt+f s
dialog=$(wait_window "^Save As$") || fail "no Save As dialog"
give_keyboard "$dialog" 40 40
xdotool key ctrl+a
xdotool type --delay 20 "$media/mine.tmbrn"
hand_over_to_dialog "$dialog" "$media/third.tmbrn" later.tmbrn
wait_gone "^Save As$" || fail "the Save As dialog stays"
wait_file "$media/mine.tmbrn" || fail "Save as wrote no file"
grep -q '^title=later.tmbrn' "$media/mine.tmbrn" && grep -q '^textfont=No Such Face' "$media/mine.tmbrn" ||
  fail "mine.tmbrn is not the user's document: $(grep '^title=\|^textfont=' "$media/mine.tmbrn" | tr -d '\r' | tr '\n' ' ')"
ok "mine.tmbrn holds the user's document"
wait_title "^Tamber Lin Solo 1.00 - third.tmbrn$"
shot
ok "third.tmbrn loaded once the save was done"

step 4 "a second copy while Export JPG image... is open"
keys alt+f e
dialog=$(wait_window "^Save Image File$") || fail "no Save Image File dialog"
give_keyboard "$dialog" 40 40
xdotool key ctrl+a
xdotool type --delay 20 "$media/mine.jpg"
hand_over_to_dialog "$dialog" "$media/fourth.tmbrn" third.tmbrn
box=$(wait_window "^Tamber Lin Solo$") || fail "the export said nothing"
[ -s "$media/mine.jpg" ] || fail "the export wrote no picture"
colour=$(convert "$media/mine.jpg" -crop 8x8+4+4 -resize 1x1\! -format '%[fx:round(255*r)] %[fx:round(255*g)] %[fx:round(255*b)]' info:)
set -- $colour
[ "$1" -lt 60 ] && [ "$2" -gt 90 ] && [ "$3" -gt 90 ] || fail "the picture is not the user's teal menu: $colour"
ok "mine.jpg is the user's menu ($colour)"
# The box names the whole path; the reading of a temporary folder's mixed
# letters and digits (tmp.II0lXjag) can swallow the dot of ".jpg" with them.
expect_box "$box" "the export" "mine" "saved"
wait_title "^Tamber Lin Solo 1.00 - fourth.tmbrn$"
shot
ok "fourth.tmbrn loaded once the export was done"

step 5 "two second copies while the Thumbnail dialog is open"
# fifth.tmbrn names a font not installed: its load says so in a box.
thumbnail_dialog
second_start "$media/fifth.tmbrn" fourth.tmbrn
second_start "$media/sixth.tmbrn" fourth.tmbrn
give_keyboard "$dialog" 20 20
xdotool key Escape
wait_gone "^Thumbnail Image" || fail "the Thumbnail dialog stays"
box=$(wait_window "^Tamber Lin Solo$") ||
  fail "fifth.tmbrn, the first of two documents handed over while the dialog was open, was neither loaded nor said"
expect_box "$box" "fifth.tmbrn's font" "nosuchface" "notinstalled"
wait_title "^Tamber Lin Solo 1.00 - sixth.tmbrn$"
shot
ok "fifth.tmbrn, then sixth.tmbrn loaded once the dialog closed"

step 6 "the program ends"
keys alt+f x
program_ends 30 "File > Exit"
[ -s "$XDG_CONFIG_HOME/wendholt.reg" ] || fail "the settings were not written"
ok "ended with 0, settings written"
echo "tamberlin hand-over passed"
