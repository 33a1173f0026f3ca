#!/usr/bin/env bash
# Drives the real program from the keyboard alone (Xvfb, xdotool key presses, no mouse) and
# listens to it through the AT-SPI accessibility bus the way a screen reader does: every control
# named, the focus followed from list to list, a folder entered with Enter, a range selected
# with Shift+Down, Alt+J, the overwrite question answered with its letter, the result read out,
# the About box opened from the Help menu and heard, F10 and Alt to the menus, and Exit by its
# access key.
#
#   run-keyboard-e2e.sh <tavrel executable>
#
# Exits 77 (skipped) when Xvfb, xdotool, dbus-run-session, ImageMagick or python3-pyatspi is
# missing; in CI (CI=true) that is a failure. With TAVREL_E2E_KEEP=1, or on failure, the work
# folder is kept and its path printed.
set -uo pipefail

if (($# != 1)) || [[ ! -x $1 ]]; then
    echo "usage: run-keyboard-e2e.sh <tavrel executable>" >&2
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
for tool in Xvfb xdotool dbus-run-session convert; do
    command -v "$tool" >/dev/null || missing "$tool"
done
# Debian's own Python, which python3-pyatspi installs into (not one of a version manager's).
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

work=$(mktemp -d "${TMPDIR:-/tmp}/tvr-kb.XXXXXX") || exit 1
work=$(cd "$work" && pwd -P)
start=$work/start
data=$start/data
mkdir -p "$data" "$work/runtime"
chmod 700 "$work/runtime"
xvfbPid=""
programPid=""
passed=0
cleanup() {
    stopProcess "$programPid" "$xvfbPid"
    if ((passed)) && [[ ${TAVREL_E2E_KEEP:-0} != 1 ]]; then
        rm -rf "$work"
    else
        [[ -s $work/program.log ]] && echo "--- program output" && cat "$work/program.log"
        echo "Files kept in $work"
    fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    if [[ -s $work/tree.txt ]]; then
        echo "--- what the accessibility bus read last"
        cat "$work/tree.txt"
    fi
    exit 1
}

# The accessible tree as the bus gives it: role|name|description|states, one object a line.
readTree() { "$python" "$here/atspi-tree.py" tavrel >"$work/tree.txt" 2>"$work/tree.err"; }
# heard <extended regex>: a new reading of the tree has a line that matches.
heard() { readTree && grep -Eq "$1" "$work/tree.txt"; }
expectHeard() { poll "$Patience" heard "$1" || fail "$2"; }
# The object with the keyboard focus is the one named $1 (a list, or an entry of it).
focusedOn() { heard "^[^|]+\|$1\|[^|]*\|.*focused"; }
expectFocus() { poll "$Patience" focusedOn "$1" || fail "the focus is not on '$1'"; }
key() { xdotool key --delay 60 "$@"; }

# Segments: p1 to p3 of 3, 2 and 2 records, a thumbnail for p2, and a combined file from before.
seg() { head -c $(($2 * RecordSize)) /dev/urandom >"$data/$1"; }
seg p1.hpt 3
seg p2.hpt 2
seg p3.hpt 2
convert -size 64x48 xc:'rgb(0,160,0)' "$data/p2.thumb.jpg"
echo old >"$start/p1-combined-02.hpt"
cat "$data/p1.hpt" "$data/p2.hpt" >"$work/expected.hpt"

startXvfb 1024 768 "$Patience"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset QT_ACCESSIBILITY
say "Xvfb on $DISPLAY, work folder $work"

(cd "$start" && exec "$program") >"$work/program.log" 2>&1 &
programPid=$!
mainWindow=$(timeout $((2 * Patience)) \
    xdotool search --sync --onlyvisible --name "Tavrel and Thumbnail Viewer" | head -n 1)
[[ -n $mainWindow ]] || fail "the main window did not appear"
# The session gives the new window the keyboard; from here on only keys are pressed.
xdotool windowfocus --sync "$mainWindow"

say "every control is named"
expectHeard '^frame\|Tavrel and Thumbnail Viewer Version 1.0\|' "the main window is not on the bus"
while IFS= read -r line; do
    grep -Eq "$line" "$work/tree.txt" || fail "not heard: $line"
done <<'NAMES'
^combo box\|Drive: /[^|]*\|The drive
^list\|Folders\|Double-click or press Enter
^list\|HRPT files\|Select an HRPT file
^label\|Files selected\|
^label\|DOUBLE-CLICK\|
^label\|to select a folder\|
^image\|A weather satellite above the Earth\|
^image\|No thumbnail\|The thumbnail
^label\|No file saved yet\|
^push button\|Join\|Join the selected files
^progress bar\|Join progress\|0 % copied
^menu item\|File *\|
^menu item\|Help\|
NAMES

say "Tab from the segment list to the folder list, End, Enter"
expectFocus "HRPT files"
key Tab
expectFocus "Folders"
key End
expectFocus "data"
key Return
dataEntered() { [[ -f $start/tavr.loc ]] && head -n 1 "$start/tavr.loc" | grep -qxF "$data"$'\r'; }
poll "$Patience" dataEntered || fail "Enter did not enter the data folder"

say "Shift+Tab back, Home, Shift+Down"
key shift+Tab
expectFocus "HRPT files"
key Home shift+Down
expectHeard '\|p2\.hpt\|[^|]*\|.*selected' "p2.hpt is not selected"
grep -Eq '\|p1\.hpt\|[^|]*\|.*selected' "$work/tree.txt" || fail "p1.hpt is not selected"
grep -Eq '\|p3\.hpt\|[^|]*\|.*selected' "$work/tree.txt" && fail "p3.hpt is selected"
expectHeard '^image\|Thumbnail of p2\.hpt\|' "the thumbnail is not named after p2.hpt"

say "Alt+J, the overwrite question answered with Y"
key alt+j
expectHeard '\|File exists - Overwrite\? \(Y/N\)\|' "the overwrite question was not heard"
key y
expectHeard '^label\|File saved as p1-combined-02\.hpt\|' "the result was not heard"
cmp -s "$start/p1-combined-02.hpt" "$work/expected.hpt" || fail "the combined file is wrong"
expectHeard '^label\|Files selected\|' "the count was not cleared"

# A window manager gives the keyboard back to the window when its dialog closes; there is
# none here, so do as it would.
xdotool windowfocus --sync "$mainWindow"

say "F10, Right past the Segments menu to the Help menu, Enter on About; Alt+C closes the box"
key F10
expectHeard '^menu item\|Exit\|' "F10 did not open the File menu"
key Right
expectHeard '^menu item\|Inspect segments...\|[^|]*\|focused' "Right did not reach the Segments menu"
key Right
expectHeard '^menu item\|About\|[^|]*\|focused' "Right did not reach About in the Help menu"
key Return
expectHeard '^dialog\|About\|' "the About box was not heard"
while IFS= read -r line; do
    grep -Eq "$line" "$work/tree.txt" || fail "not heard in the About box: $line"
done <<'NAMES'
^label\|Tavrel and Thumbnail Viewer\|
^label\|Version 1\.0\|
^label\|Written for HRPT station operators\|
^label\|Email: tavrel-support@example\.org\|
^image\|The program's icon: a satellite above the Earth\|
^push button\|Close\|Close the About box
NAMES
key alt+c
aboutClosed() { readTree && ! grep -q '^dialog|About|' "$work/tree.txt"; }
poll "$Patience" aboutClosed || fail "Alt+C did not close the About box"
xdotool windowfocus --sync "$mainWindow"

say "F10 opens the File menu; so do Alt and Down; x is Exit"
key F10
expectHeard '^menu item\|Exit\|' "F10 did not open the File menu"
key Escape Escape
menuClosed() { readTree && ! grep -q '^menu item|Exit|' "$work/tree.txt"; }
poll "$Patience" menuClosed || fail "Escape did not close the menu"
key alt
expectHeard '^menu item\|File *\|[^|]*\|focused' "Alt did not reach the menu bar"
key Down
expectHeard '^menu item\|Exit\|' "Alt and Down did not open the File menu"
key x
ended() { ! kill -0 "$programPid" 2>/dev/null; }
poll "$Patience" ended || fail "Exit by its access key did not end the program"
wait "$programPid"
status=$?
programPid=""
((status == 0)) || fail "the program ended with status $status"
printf '%s\r\n%s\r\n' "$data" "$start" | cmp -s - "$start/tavr.loc" ||
    fail "Exit did not save both folders: $(od -c "$start/tavr.loc" | head)"

passed=1
say "the keyboard road of a join works and every control was heard"
