#!/bin/sh
# Runs the controls showcase under a virtual X server, once built before the
# frame shows and once into a frame already shown, takes a screenshot of the
# root window each time and checks what it shows: text on the combo button
# and in the list headers, the colours of the pages and panes that holders
# took in, the strip under the one-line language combo, the job list's
# 100-pixel middle column; in the last row text in the explorer's tree, list
# and header, the dragging tree, the filtered edit, the tool bar's combo and
# the drop strip, the tool bar's Stop icon, the panes around the sizer and
# the colour drop-down's grid. Both screenshots must be the same.
# Usage: controls_showcase.sh <showcase program> <output prefix>
# (writes <prefix>-built-first.png and <prefix>-shown-first.png)
set -eu
program=$1
prefix=$2
failed=0

# The program says when its frame is painted and where to look; the shot
# waits for that (up to a minute on a loaded machine) and one more second.
shoot() {
  out="$prefix-$1.png"
  ready="$prefix-$1.facts"
  rm -f "$ready" "$out"
  sh "$(dirname "$0")/../../fixtures/xvfb_run.sh" -s "-screen 0 1280x1024x24" sh -c "
    QT_QPA_PLATFORM=xcb '$program' 10 '$ready' $1 &
    for i in \$(seq 600); do [ -e '$ready' ] && break; sleep 0.1; done
    sleep 1
    import -window root '$out'
    wait
  "
  [ -e "$ready" ] || { echo "$1: the showcase never painted"; exit 1; }
}

rgb() {
  convert "$1" -format "%[fx:round(255*p{$2,$3}.r)],%[fx:round(255*p{$2,$3}.g)],%[fx:round(255*p{$2,$3}.b)]" info:
}

# The darkest grey level (0-255) inside an area: text shows as dark pixels.
darkest() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -colorspace Gray -format "%[fx:round(255*minima)]" info:
}

fact() { grep "^$2 " "$1" | cut -d' ' -f2-; }

check() {
  scene=$1
  out="$prefix-$scene.png"
  facts="$prefix-$scene.facts"
  for name in combo_button list_title job_title shell_title shell_tree_item drag_tree_item alnum_edit bar_combo \
              drop_item; do
    set -- $(fact "$facts" $name)
    level=$(darkest "$out" "$1" "$2" "$3" "$4")
    if [ "$level" -gt 100 ]; then
      echo "$scene: $name shows no text (darkest level $level in $3x$4 at $1,$2)"
      failed=1
    fi
  done
  for pair in scroll_page:40,160,60 aspect_child:200,50,50 split_first:50,70,200 split_second:220,200,40 \
              tab_view:30,150,150 page:120,80,40 toggle:230,130,30 strip:230,130,30 sizer_top:30,150,150 \
              sizer_bottom:140,60,160 bar_stop:190,40,40; do
    name=${pair%%:*}
    want=${pair#*:}
    set -- $(fact "$facts" $name)
    got=$(rgb "$out" "$1" "$2")
    if [ "$got" != "$want" ]; then
      echo "$scene: $name at $1,$2 is $got, not $want"
      failed=1
    fi
  done
  # The colour button's drop-down shows the button's own grid.
  set -- $(fact "$facts" color_popup)
  if [ $# -lt 4 ]; then
    echo "$scene: no colour drop-down"
    failed=1
  else
    cells=$(convert "$out" -crop "$3x$4+$1+$2" +repage -fill black +opaque "rgb(20,200,120)" -fill white \
      -opaque "rgb(20,200,120)" -format "%[fx:round(mean*w*h)]" info:)
    if [ "$cells" -lt 100 ]; then
      echo "$scene: the colour drop-down shows $cells pixels of its first colour"
      failed=1
    fi
  fi
  height=$(fact "$facts" language_height)
  if [ "$height" -gt 30 ]; then
    echo "$scene: the language combo is $height pixels high"
    failed=1
  fi
  set -- $(fact "$facts" job_columns)
  if [ "$2" != 100 ]; then
    echo "$scene: the job list's columns are $*"
    failed=1
  fi
}

for scene in built-first shown-first; do
  shoot $scene
  check $scene
done
differ=$(compare -metric AE "$prefix-built-first.png" "$prefix-shown-first.png" null: 2>&1 || true)
if [ "$differ" != 0 ]; then
  echo "the two orders differ in $differ pixels"
  failed=1
fi
[ $failed = 0 ] && echo "controls showcase: every check passed"
exit $failed
