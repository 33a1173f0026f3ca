#!/usr/bin/env bash
# Drives the real program in a real X window (Xvfb, no window manager) the way a user does, with
# xdotool for the mouse and the keyboard: enters the data folder, joins a run of segments, places
# the Combined folder, joins into it, answers the overwrite question and exits. Checks the files
# the program writes byte for byte and what the window shows in screenshots (ImageMagick).
# Then starts it again under a window manager (openbox) and checks that the main window, the
# about box and a message box are centred by the frames the window manager gives them.
#
#   run-e2e.sh <tavrel executable>
#
# Exits 77 (skipped) when Xvfb, xdotool, xwininfo, xprop, openbox or ImageMagick is missing. On failure, or always with
# TAVREL_E2E_KEEP=1, the work folder with a screenshot of every step and the program's output is
# kept and its path printed.
set -uo pipefail

if (($# != 1)) || [[ ! -x $1 ]]; then
    echo "usage: run-e2e.sh <tavrel executable>" >&2
    exit 2
fi
for tool in Xvfb xdotool xwininfo xprop openbox import convert; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
program=$(realpath "$1")
here=$(dirname "$(realpath "$0")")

readonly ScreenWidth=1024 ScreenHeight=768
readonly ClientWidth=531 ClientHeight=596
readonly RecordSize=13864
# Seconds to wait for any one thing the program does; generous for loaded CI machines.
readonly Patience=30
readonly Pink="255 204 204" White="255 255 255"

# A short path keeps every line of the folder list visible without scrolling.
work=$(mktemp -d "${TMPDIR:-/tmp}/tvr.XXXXXX") || exit 1
work=$(cd "$work" && pwd -P)
if (($(tr -cd / <<<"$work" | wc -c) > 5)); then
    rmdir "$work"
    work=$(mktemp -d /tmp/tvr.XXXXXX) || exit 1
    work=$(cd "$work" && pwd -P)
fi
start=$work/start
data=$start/data
shots=$work/shots
mkdir -p "$data" "$shots" "$work/runtime"
chmod 700 "$work/runtime"

xvfbPid=""
programPid=""
openboxPid=""
passed=0
step=0

cleanup() {
    if ((!passed)) && [[ -n $xvfbPid ]] && kill -0 "$xvfbPid" 2>/dev/null; then
        import -window root "$shots/failure.png" 2>/dev/null
    fi
    stopProcess "$programPid" "$openboxPid" "$xvfbPid"
    if ((passed)) && [[ ${TAVREL_E2E_KEEP:-0} != 1 ]]; then
        rm -rf "$work"
    else
        if [[ -s $work/program.log ]]; then
            echo "--- program output"
            cat "$work/program.log"
        fi
    fi
    [[ -d $work ]] && echo "Screenshots and files kept in $work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*"
    if [[ -n $programPid ]] && ! kill -0 "$programPid" 2>/dev/null; then
        echo "(the program is no longer running)"
    fi
    exit 1
}

# shellcheck source=SCRIPTDIR/xsession.sh
source "$here/xsession.sh"

# shot <name>: a screenshot of the whole screen; its path goes to $lastShot.
shot() {
    step=$((step + 1))
    lastShot=$(printf '%s/%02d-%s.png' "$shots" "$step" "$1")
    import -window root "$lastShot"
}

# The colour at a point of the last screenshot, as "r g b" from 0 to 255.
pixelAt() {
    convert "$lastShot" -format "%[fx:round(255*p{$1,$2}.r)] %[fx:round(255*p{$1,$2}.g)] \
%[fx:round(255*p{$1,$2}.b)]" info:
}

# near <"r g b"> <"r g b">: true when no channel differs by more than the JPEG's error.
near() {
    local a b i
    read -ra a <<<"$1"
    read -ra b <<<"$2"
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        ((d < 0)) && d=$((-d))
        ((d <= 40)) || return 1
    done
}

# screenShows <name> <client x> <client y> <"r g b">: a new screenshot has that colour there.
screenShows() {
    shot "$1" && near "$(pixelAt $((clientX + $2)) $((clientY + $3)))" "$4"
}

# regionHasInk <name> <client x> <client y> <width> <height>: the region is not one flat colour.
regionHasInk() {
    shot "$1" || return 1
    local deviation
    deviation=$(convert "$lastShot" -crop "$4x$5+$((clientX + $2))+$((clientY + $3))" +repage \
        -format '%[fx:standard_deviation > 0.02 ? 1 : 0]' info:)
    [[ $deviation == 1 ]]
}

# The id of the visible window captioned exactly $1, other than the main window.
findWindow() {
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        if [[ $id != "$mainWindow" && "$(xdotool getwindowname "$id" 2>/dev/null)" == "$1" ]]; then
            echo "$id"
            return 0
        fi
    done
    return 1
}
noWindow() { ! findWindow "$1" >/dev/null; }

# answerDialog <caption> <key>: waits for the dialog, shows it in a screenshot, answers it.
answerDialog() {
    local dialog
    poll "$Patience" findWindow "$1" >/dev/null || fail "no dialog captioned '$1' appeared"
    dialog=$(findWindow "$1")
    shot "dialog-$1"
    # A window manager hands the focus over itself when asked to activate a window.
    local focus=windowfocus
    [[ -n $openboxPid ]] && focus=windowactivate
    xdotool $focus --sync "$dialog" key "$2" || fail "cannot answer the dialog '$1'"
    poll "$Patience" noWindow "$1" || fail "the dialog '$1' did not close"
}

# Mouse and keyboard, in the main window's client area (below the menu bar).
click() { xdotool mousemove --sync $((clientX + $1)) $((clientY + $2)) click 1; }
shiftClick() {
    xdotool mousemove --sync $((clientX + $1)) $((clientY + $2)) keydown shift click 1 keyup shift
}
doubleClick() {
    xdotool mousemove --sync $((clientX + $1)) $((clientY + $2)) click --repeat 2 --delay 100 1
}
# Off the window, so that no hint covers what the next screenshot looks at.
parkPointer() { xdotool mousemove --sync 2 2; }
pressKeys() { xdotool windowfocus --sync "$mainWindow" key "$@"; }

# Lines of the folder list (16 pixels) and of the file list (13 pixels), in client pixels.
dirLineX=$((4 + 4 + 70))
dirLineY() { echo $((0 + 28 + 1 + 16 * $1 + 8)); }
fileLineX=$((4 + 144 + 60))
fileLineY() { echo $((0 + 4 + 1 + 13 * $1 + 6)); }
# A point of the folder list below its lines, showing its background.
readonly DirBackgroundX=$((4 + 4 + 60)) DirBackgroundY=$((28 + 170))
# A point near the top-left of the thumbnail area, inside every test thumbnail.
readonly ThumbX=$((4 + 4 + 10)) ThumbY=$((248 + 4 + 10))
# The status label that names the saved file.
readonly DoneX=$((8 + 8)) DoneY=$((544 + 6)) DoneWidth=441 DoneHeight=17
readonly SaveFolderX=$((4 + 168 + 61)) SaveFolderY=$((0 + 213 + 12))

# geometryField <name> <output of getwindowgeometry --shell>
geometryField() { sed -n "s/^$1=//p" <<<"$2"; }

# frameOf <window id>: "x y width height" of the window's outer frame on the screen: the window
# itself grown by the frame extents its window manager reports (none without one).
frameOf() {
    local info x y w h l=0 r=0 t=0 b=0 extents
    info=$(xwininfo -id "$1" 2>/dev/null) || return 1
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    h=$(sed -n 's/^ *Height: *//p' <<<"$info")
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^[^=]*= *//p')
    [[ -n $extents ]] && IFS=', ' read -r l r t b <<<"$extents"
    echo "$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
# centredByFrame <window id>: the frame's top-left is (screen - frame) / 2 on each axis.
centredByFrame() {
    local fx fy fw fh
    read -r fx fy fw fh <<<"$(frameOf "$1")" || return 1
    [[ -n $fh ]] && ((fx == (ScreenWidth - fw) / 2 && fy == (ScreenHeight - fh) / 2))
}
# expectCentred <window id> <what>: waits for the window to sit centred by its frame.
expectCentred() {
    poll "$Patience" centredByFrame "$1" ||
        fail "$2 is not centred by its frame: x y width height = $(frameOf "$1")"
    say "$2 centred by its frame: x y width height = $(frameOf "$1")"
}
# framed <window id>: the window manager has put a frame around it.
framed() { [[ -n $(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/^[^=]*= *//p') ]]; }

# waitForDialog <caption>: the id of the dialog once it shows.
waitForDialog() {
    poll "$Patience" findWindow "$1" >/dev/null || fail "no window captioned '$1' appeared"
    findWindow "$1"
}

openFileMenu() {
    # No --sync: the pointer may be there already, and --sync would wait for it to move.
    xdotool mousemove $((windowX + 20)) $((windowY + menuHeight / 2)) sleep 0.2 click 1
    poll "$Patience" menuShown || fail "the File menu did not open"
}
# The menu is a window of the program's own just below the menu bar.
menuShown() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$programPid" 2>/dev/null) \
        $(xdotool search --onlyvisible --classname "$windowClass" 2>/dev/null); do
        [[ $id == "$mainWindow" ]] && continue
        local y
        y=$(geometryField Y "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)")
        [[ -n $y ]] && ((y >= windowY + menuHeight - 4 && y <= windowY + menuHeight + 4)) &&
            return 0
    done
    return 1
}

# Segments of different lengths and contents, each with a thumbnail of its own flat colour.
names=(pass_01 pass_02 pass_03 pass_04)
records=(3 1 2 4)
colours=("255 0 0" "0 255 0" "0 0 255" "255 255 0")
for i in "${!names[@]}"; do
    head -c $((records[i] * RecordSize)) /dev/urandom >"$data/${names[i]}.hpt"
    read -r r g b <<<"${colours[i]}"
    convert -size 64x48 "xc:rgb($r,$g,$b)" "$data/${names[i]}.thumb.jpg" ||
        fail "cannot make a thumbnail with ImageMagick"
done
joined=pass_01-combined-03.hpt
cat "$data"/pass_0{1,2,3}.hpt >"$work/expected-1.hpt"

startXvfb $ScreenWidth $ScreenHeight $Patience
echo "Xvfb on $DISPLAY, work folder $work"

# The program keeps tavr.loc in the folder it is started from.
(cd "$start" && exec "$program") >"$work/program.log" 2>&1 &
programPid=$!
mainWindow=$(timeout $((2 * Patience)) \
    xdotool search --sync --onlyvisible --name "Tavrel and Thumbnail Viewer" | head -n 1)
[[ -n $mainWindow ]] || fail "the main window did not appear"
geometry=$(xdotool getwindowgeometry --shell "$mainWindow")
windowX=$(geometryField X "$geometry")
windowY=$(geometryField Y "$geometry")
windowWIDTH=$(geometryField WIDTH "$geometry")
windowHEIGHT=$(geometryField HEIGHT "$geometry")
clientX=$windowX
clientY=$((windowY + windowHEIGHT - ClientHeight))
menuHeight=$((windowHEIGHT - ClientHeight))
windowClass=$(basename "$program")
shot start
say "main window $mainWindow at $windowX,$windowY"

title=$(xdotool getwindowname "$mainWindow")
[[ $title =~ ^Tavrel\ and\ Thumbnail\ Viewer\ Version\ [0-9]+\.[0-9]+$ ]] ||
    fail "window caption: '$title'"
((windowWIDTH == ClientWidth && menuHeight > 0 && menuHeight < 60)) ||
    fail "window size ${windowWIDTH}x$windowHEIGHT"
# With no window manager the frame is the window itself.
framed "$mainWindow" && fail "a frame without a window manager"
expectCentred "$mainWindow" "the main window"
[[ ! -e $start/tavr.loc ]] || fail "tavr.loc written at start-up"

# The folder list shows "/", each level of the start folder, then its sub-folder "data".
levels=$(tr -cd / <<<"$start" | wc -c)
doubleClick $dirLineX "$(dirLineY $((levels + 1)))"
printf '%s\r\n%s\r\n' "$data" "$start" >"$work/expected.loc"
locationIs() { cmp -s "$start/tavr.loc" "$work/expected.loc"; }
poll "$Patience" locationIs || fail "entering the data folder did not store it in tavr.loc"
say "entered the data folder"

# Click the first segment, Shift+click the third: each click shows that segment's thumbnail.
selectFirstThree() {
    click $fileLineX "$(fileLineY 0)"
    parkPointer
    poll "$Patience" screenShows first-segment $ThumbX $ThumbY "${colours[0]}" ||
        fail "clicking the first segment did not show its thumbnail"
    shiftClick $fileLineX "$(fileLineY 2)"
    parkPointer
    poll "$Patience" screenShows third-segment $ThumbX $ThumbY "${colours[2]}" ||
        fail "Shift+clicking the third segment did not show its thumbnail"
}

# joinedIs <file> <expected>: the combined file is complete and equal to the expected bytes.
joinedIs() {
    [[ -f $1 ]] && (($(stat -c %s "$1") == $(stat -c %s "$2"))) && cmp -s "$1" "$2"
}

selectFirstThree
regionHasInk before-join $DoneX $DoneY $DoneWidth $DoneHeight &&
    fail "the status line shows text before any join"
pressKeys alt+j
poll "$Patience" joinedIs "$start/$joined" "$work/expected-1.hpt" ||
    fail "Alt+J did not write $joined into the start folder as the three segments joined"
poll "$Patience" regionHasInk joined $DoneX $DoneY $DoneWidth $DoneHeight ||
    fail "the status line does not name the saved file"
say "joined three segments into the start folder"

# File > Select location for 'Combined' folder, then Confirm Save Folder without browsing:
# the Combined folder goes into the start folder.
openFileMenu
shot file-menu
xdotool key Down Return
poll "$Patience" screenShows location-mode $DirBackgroundX $DirBackgroundY "$Pink" ||
    fail "the folder list is not pink in the location mode"
click $SaveFolderX $SaveFolderY
base=$(basename "$program")
base=${base%%.*}
rest=${base:1}
appTitle="${base:0:1}${rest,,}"
expectCentred "$(waitForDialog "$appTitle")" "the message box"
answerDialog "$appTitle" Return
[[ -d $start/Combined ]] || fail "Confirm Save Folder did not create $start/Combined"
printf '%s\r\n%s\r\n' "$data" "$start/Combined" >"$work/expected.loc"
locationIs || fail "Confirm Save Folder did not store the Combined folder in tavr.loc"
poll "$Patience" screenShows after-confirm $DirBackgroundX $DirBackgroundY "$White" ||
    fail "the folder list is not white after Confirm Save Folder"
say "placed the Combined folder"

# The same join now goes into the Combined folder.
selectFirstThree
pressKeys alt+j
poll "$Patience" joinedIs "$start/Combined/$joined" "$work/expected-1.hpt" ||
    fail "Alt+J did not write $joined into the Combined folder"
cmp -s "$start/$joined" "$work/expected-1.hpt" || fail "the first combined file changed"
say "joined into the Combined folder"

# Joined again over the existing file, with new content in the middle segment: the program
# asks, Return answers the default "Yes", and the file is replaced.
head -c $((records[1] * RecordSize)) /dev/urandom >"$data/pass_02.hpt"
cat "$data"/pass_0{1,2,3}.hpt >"$work/expected-2.hpt"
selectFirstThree
pressKeys alt+j
answerDialog Confirm Return
poll "$Patience" joinedIs "$start/Combined/$joined" "$work/expected-2.hpt" ||
    fail "answering Yes did not replace the combined file"
say "replaced the combined file after the overwrite question"

# Help > About shows the about box, centred when the program started. The Segments menu
# stands between File and Help.
openAbout() {
    openFileMenu
    xdotool key Right Right Return
}
# closeAbout <window id>: clicks its Close button (128, 150; 40 x 20 in its client area).
closeAbout() {
    local info x y
    info=$(xwininfo -id "$1")
    x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    xdotool mousemove --sync $((x + 148)) $((y + 160)) click 1
    poll "$Patience" noWindow ProgDetails || fail "the Close button did not close the about box"
}
openAbout
aboutBox=$(waitForDialog ProgDetails)
expectCentred "$aboutBox" "the about box"
shot about
closeAbout "$aboutBox"

# File > Exit saves both folders and ends the program. The file goes first, so that only Exit
# can have written what is found afterwards.
rm "$start/tavr.loc"
openFileMenu
xdotool key x
programEnded() { ! kill -0 "$programPid" 2>/dev/null; }
poll "$Patience" programEnded || fail "File > Exit did not end the program"
wait "$programPid"
status=$?
programPid=""
((status == 0)) || fail "the program ended with status $status"
locationIs || fail "tavr.loc after Exit: $(od -c "$start/tavr.loc" | head -n 5)"

say "exited, tavr.loc holds both folders"

# The same placements under a window manager, which frames each window once it is mapped.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openboxPid=$!
wmRuns() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
poll "$Patience" wmRuns || fail "openbox did not start: $(cat "$work/openbox.log")"
rm -rf "$start/Combined" "$start/tavr.loc"
(cd "$start" && exec "$program") >>"$work/program.log" 2>&1 &
programPid=$!
mainWindow=$(timeout $((2 * Patience)) \
    xdotool search --sync --onlyvisible --name "Tavrel and Thumbnail Viewer" | head -n 1)
[[ -n $mainWindow ]] || fail "the main window did not appear under openbox"
poll "$Patience" framed "$mainWindow" || fail "openbox did not frame the main window"
expectCentred "$mainWindow" "under openbox, the main window"
info=$(xwininfo -id "$mainWindow")
windowX=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
windowY=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
shot openbox-start

openAbout
aboutBox=$(waitForDialog ProgDetails)
poll "$Patience" framed "$aboutBox" || fail "openbox did not frame the about box"
expectCentred "$aboutBox" "under openbox, the about box"
shot openbox-about
closeAbout "$aboutBox"

# File > Review Data folders shows the plain message box.
openFileMenu
xdotool key Down Down Return
messageBox=$(waitForDialog "$appTitle")
poll "$Patience" framed "$messageBox" || fail "openbox did not frame the message box"
expectCentred "$messageBox" "under openbox, the message box"
shot openbox-message
answerDialog "$appTitle" Return
openFileMenu
xdotool key x
poll "$Patience" programEnded || fail "File > Exit did not end the program under openbox"
wait "$programPid"
status=$?
programPid=""
((status == 0)) || fail "the program ended with status $status under openbox"

passed=1
say "PASS"
