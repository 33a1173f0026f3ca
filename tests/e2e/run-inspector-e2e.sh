#!/usr/bin/env bash
# The segment inspector in a real X server under a window manager (openbox), at two screen
# sizes, heard through the AT-SPI accessibility bus as a screen reader hears it: it opens
# beside the main window where the screen has room, else clear of the main window's folder
# and segment lists, always wholly on the screen; it is a window of its own, so a click on
# the main window brings the main window over it; every line of it is read as the text it
# shows; and the drive selector offers its drives and opens by its action.
#
#   run-inspector-e2e.sh <tavrel executable>
#
# Exits 77 (skipped) when Xvfb, xdotool, xwininfo, xprop, openbox, ImageMagick,
# dbus-run-session or python3-pyatspi is missing; in CI (CI=true) that is a failure. With
# TAVREL_E2E_KEEP=1, or on failure, the work folder with its screenshots is kept.
set -uo pipefail

if (($# != 1)) || [[ ! -x $1 ]]; then
    echo "usage: run-inspector-e2e.sh <tavrel executable>" >&2
    exit 2
fi
missing() {
    if [[ ${CI:-} == true ]]; then
        echo "FAIL: $1 is not installed (CI must run this test)"
        exit 1
    fi
    echo "SKIP: $1 is not installed"
    exit 77
}
for tool in Xvfb xdotool xwininfo xprop openbox import dbus-run-session; do
    command -v "$tool" >/dev/null || missing "$tool"
done
python=/usr/bin/python3
[[ -x $python ]] || python=python3
"$python" -c 'import pyatspi' 2>/dev/null || missing "python3-pyatspi"
[[ -x /usr/libexec/at-spi-bus-launcher ]] || missing "at-spi2-core"

# A session bus of our own, so the accessibility bus is ours too.
# shellcheck source=SCRIPTDIR/xsession.sh
source "$(dirname "$(realpath "$0")")/xsession.sh"
inOwnSessionBus "$0" "$@"

program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
readonly Patience=30 RecordSize=13864

work=$(mktemp -d "${TMPDIR:-/tmp}/tvr-insp.XXXXXX") || exit 1
work=$(cd "$work" && pwd -P)
start=$work/start
shots=$work/shots
mkdir -p "$start" "$shots" "$work/runtime"
chmod 700 "$work/runtime"
xvfbPid=""
openboxPid=""
programPid=""
passed=0
cleanup() {
    stopProcess "$programPid" "$openboxPid" "$xvfbPid"
    if ((passed)) && [[ ${TAVREL_E2E_KEEP:-0} != 1 ]]; then
        rm -rf "$work"
    else
        [[ -s $work/program.log ]] && echo "--- program output" && cat "$work/program.log"
        echo "Screenshots and files kept in $work"
    fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [[ -n ${xvfbPid:-} ]] && import -window root "$shots/failure.png" 2>/dev/null
    if [[ -s $work/tree.txt ]]; then
        echo "--- what the accessibility bus read last"
        cat "$work/tree.txt"
    fi
    exit 1
}

# The accessible tree as the bus gives it: role|name|description|states, one object a line.
readTree() { "$python" "$here/atspi-tree.py" tavrel >"$work/tree.txt" 2>"$work/tree.err"; }
heard() { readTree && grep -Eq "$1" "$work/tree.txt"; }
expectHeard() { poll "$Patience" heard "$1" || fail "$2"; }
query() { "$python" "$here/atspi-query.py" tavrel "$@" 2>>"$work/query.err"; }

# frameOf <window id>: "x y width height" of the window's frame: the window grown by the
# frame extents openbox reports.
frameOf() {
    local info x y w h l=0 r=0 t=0 b=0 extents
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^[^=]*= *//p')
    [[ -n $extents ]] || return 1
    IFS=', ' read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
framed() { frameOf "$1" >/dev/null; }
# overlap <"x y w h"> <"x y w h">: true when the two rectangles share a pixel.
overlap() {
    local ax ay aw ah bx by bw bh
    read -r ax ay aw ah <<<"$1"
    read -r bx by bw bh <<<"$2"
    ((ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah))
}
# inside <"x y w h"> <width> <height>: the rectangle lies wholly on a screen of that size.
inside() {
    local x y w h
    read -r x y w h <<<"$1"
    ((x >= 0 && y >= 0 && x + w <= $2 && y + h <= $3))
}
# above <upper window> <lower window>: the first is later in openbox's stacking order.
above() {
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/^[^#]*# *//; s/,/ /g')
    local upper lower index=0 id
    for id in $order; do
        index=$((index + 1))
        (($(printf '%d' "$id") == $1)) && upper=$index
        (($(printf '%d' "$id") == $2)) && lower=$index
    done
    [[ -n ${upper:-} && -n ${lower:-} ]] && ((upper > lower))
}

# Three segments of noise: read at once, no HRPT frames, a picture of 10 lines each.
for name in p1 p2 p3; do
    head -c $((40 * RecordSize)) /dev/urandom >"$start/$name.hpt"
done
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_ACCESSIBILITY

# openAt <width> <height>: the program under openbox on a screen of that size, the
# inspector opened by Ctrl+I; sets $mainWindow, $inspector and their frames.
openAt() {
    stopProcess "$programPid" "$openboxPid" "$xvfbPid"
    rm -f "$work/display"
    startXvfb "$1" "$2" "$Patience"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    openboxPid=$!
    wmRuns() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
    poll "$Patience" wmRuns || fail "openbox did not start: $(cat "$work/openbox.log")"
    (cd "$start" && exec "$program") >>"$work/program.log" 2>&1 &
    programPid=$!
    mainWindow=$(timeout $((2 * Patience)) \
        xdotool search --sync --onlyvisible --name "Tavrel and Thumbnail Viewer" | head -n 1)
    [[ -n $mainWindow ]] || fail "the main window did not appear at $1x$2"
    poll "$Patience" framed "$mainWindow" || fail "openbox did not frame the main window"
    xdotool windowactivate --sync "$mainWindow" key ctrl+i
    inspector=$(timeout $((2 * Patience)) \
        xdotool search --sync --onlyvisible --name "^Segment inspector\$" | head -n 1)
    [[ -n $inspector ]] || fail "Ctrl+I did not open the inspector at $1x$2"
    poll "$Patience" framed "$inspector" || fail "openbox did not frame the inspector"
    mainFrame=$(frameOf "$mainWindow")
    inspectorFrame=$(frameOf "$inspector")
    # The lists as the accessibility bus places them on the screen.
    expectHeard '^list\|HRPT files\|' "the segment list is not on the bus"
    segmentList=$(query extents list "HRPT files") || fail "no place for the segment list"
    folderList=$(query extents list "Folders") || fail "no place for the folder list"
    say "$1x$2: main window $mainFrame, inspector $inspectorFrame," \
        "segment list $segmentList, folder list $folderList"
    import -window root "$shots/inspector-$1x$2.png"
    inside "$inspectorFrame" "$1" "$2" || fail "the inspector is not wholly on the screen"
    overlap "$inspectorFrame" "$segmentList" && fail "the inspector covers the segment list"
    overlap "$inspectorFrame" "$folderList" && fail "the inspector covers the folder list"
    # A window of its own: not a dialog that openbox keeps above the main window.
    xprop -id "$inspector" WM_TRANSIENT_FOR | grep -q 'not found' ||
        fail "the inspector is kept for the main window: $(xprop -id "$inspector" WM_TRANSIENT_FOR)"
}

# clickMainWindow: a click on the main window's title bar, which the inspector leaves in
# sight, brings the main window over the inspector.
clickMainWindow() {
    local x y w h
    read -r x y w h <<<"$mainFrame"
    xdotool mousemove --sync $((x + 100)) $((y + 8)) click 1
    poll "$Patience" above "$mainWindow" "$inspector" ||
        fail "a click on the main window left it under the inspector"
    import -window root "$shots/main-window-clicked-$1.png"
}

say "1920x1080: beside the main window"
openAt 1920 1080
overlap "$inspectorFrame" "$mainFrame" && fail "with room beside it, the inspector covers the main window"
clickMainWindow 1920x1080

say "1024x768: no room beside it; clear of the lists"
openAt 1024 768
clickMainWindow 1024x768

say "the inspector's lines are read as they stand"
while IFS= read -r line; do
    expectHeard "$line" "not heard: $line"
done <<NAMES
^label\|Folder: $start\|The folder whose segments are shown\|
^table\|Segments of the folder\|
^label\|3 segments\|How many segments have been read\|
^label\|No segments selected\|The segments Join would take now\|
^label\|Click a segment in the main window to see its quick-look\|
^push button\|Close\|Close the segment inspector\|
NAMES
xdotool windowactivate --sync "$mainWindow" key --delay 60 Home shift+Down
while IFS= read -r line; do
    expectHeard "$line" "not heard after selecting p1.hpt and p2.hpt: $line"
done <<'NAMES'
^label\|2 segments\|The segments Join would take now\|
^label\|p1\.hpt is not HRPT: no frame in sync [^|]*\|Problems of the join range\|
^label\|p2\.hpt, channel 4, 10 lines, 10 marked in red \(out of sync or bad time code\)\|
^image\|Quick-look of p2\.hpt, channel 4\|
NAMES
import -window root "$shots/inspector-heard.png"

say "the drive selector offers its drives and the action that opens them"
offers=$(query offers "combo box" "Drive: ") || fail "the drive selector is not on the bus"
grep -qx 'action|ShowMenu' <<<"$offers" || fail "the drive selector cannot be opened: $offers"
grep -qx 'list|' <<<"$offers" || fail "the drive selector's list is open or missing: $offers"
grep -qx 'entry|/' <<<"$offers" || fail "the drive selector offers no drives: $offers"
query "do" "combo box" "Drive: " ShowMenu || fail "the drive selector's action failed"
driveListOpen() { query offers "combo box" "Drive: " | grep -x 'list|showing' >/dev/null; }
poll "$Patience" driveListOpen || fail "the drive selector's list did not open"
import -window root "$shots/drives-open.png"
xdotool key Escape

passed=1
say "PASS"
