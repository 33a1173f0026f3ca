#!/usr/bin/env bash
# Runs the program and its window tests natively under Wayland, in a headless weston:
#  1. the program starts with QT_QPA_PLATFORM=wayland, shows its window (its title set and a
#     picture handed to the compositor, as the protocol log shows) and prints nothing;
#  2. each window test runs on the wayland platform as it runs offscreen.
#
#   run-wayland.sh <tavrel executable> "<test executable> [test functions...]"...
#
# Exits 77 (skipped) when weston or Qt's wayland plugin is missing, or when the compositor
# cannot start; in CI (CI=true) each of those is a failure instead, so the test never passes
# without having run.
set -uo pipefail

if (($# < 1)) || [[ ! -x $1 ]]; then
    echo "usage: run-wayland.sh <tavrel executable> \"<test> [functions...]\"..." >&2
    exit 2
fi
program=$(realpath "$1")
shift

cannot() {
    if [[ ${CI:-} == true ]]; then
        echo "FAIL: $* (CI must run this test)"
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}

command -v weston >/dev/null || cannot "weston is not installed"
qtPlugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[[ -e $qtPlugins/platforms/libqwayland-generic.so ]] ||
    cannot "Qt's wayland platform plugin is not installed (qt6-wayland)"

work=$(mktemp -d "${TMPDIR:-/tmp}/tvr-wl.XXXXXX") || exit 1
runtime=$work/runtime
mkdir -p "$runtime" "$work/start"
chmod 700 "$runtime"
westonPid=""
programPid=""
cleanup() {
    for pid in $programPid $westonPid; do
        if kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
    if ((failures)) || [[ ${TAVREL_WAYLAND_KEEP:-} == 1 ]]; then
        echo "kept: $work"
    else
        rm -rf "$work"
    fi
}
failures=0
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The compositor, on a socket of its own in a private runtime folder; the report cache in a
# folder of the run's own.
export XDG_RUNTIME_DIR=$runtime XDG_CACHE_HOME=$work/cache
socket=tavrel-wayland
unset DISPLAY WAYLAND_DISPLAY
weston --backend=headless-backend.so --socket="$socket" --width=1024 --height=768 \
    --idle-time=0 --log="$work/weston.log" >"$work/weston.out" 2>&1 &
westonPid=$!
for ((i = 0; i < 100; i++)); do
    [[ -S $runtime/$socket ]] && break
    kill -0 "$westonPid" 2>/dev/null || break
    sleep 0.2
done
if [[ ! -S $runtime/$socket ]]; then
    cat "$work/weston.out" "$work/weston.log" 2>/dev/null | tail -20
    failures=1
    cannot "the Wayland compositor (weston, headless backend) could not start"
fi
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
# For sanitizer builds: leaks of the system libraries a real display brings in are not ours.
here=$(dirname "$(realpath "$0")")
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan-suppressions.txt:print_suppressions=0"
unset QT_QPA_PLATFORMTHEME

# 1. The program itself, with the client's protocol log in a file of its own.
(cd "$work/start" && WAYLAND_DEBUG=client exec "$program") >"$work/program.out" 2>&1 &
programPid=$!
shown=0
for ((i = 0; i < 150; i++)); do
    if grep -q 'xdg_toplevel@[0-9]*\.set_title("Tavrel and Thumbnail Viewer Version 1.0")' \
        "$work/program.out" && grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/program.out"; then
        shown=1
        break
    fi
    kill -0 "$programPid" 2>/dev/null || break
    sleep 0.2
done
sleep 1 # anything printed just after the first picture
kill -0 "$programPid" 2>/dev/null || fail "the program ended by itself under Wayland"
((shown)) || fail "the program showed no window under Wayland"
grep -q '^\[' "$work/program.out" || fail "no Wayland protocol log: did the program use another platform?"
# Protocol lines start with a time stamp in brackets; anything else is the program talking.
printed=$(grep -v '^\[ *[0-9]' "$work/program.out")
[[ -z $printed ]] || fail "the program printed under Wayland: $printed"
kill "$programPid" 2>/dev/null
wait "$programPid" 2>/dev/null
programPid=""
[[ ! -e $work/start/tavr.loc ]] || fail "tavr.loc written without Exit"

# 2. The window tests, on the wayland platform.
for testCommand in "$@"; do
    read -ra command <<<"$testCommand"
    name=$(basename "${command[0]}")
    passed=0
    for attempt in 1 2; do
        if (cd "$work" && "${command[@]}" -platform wayland >"$work/$name.out" 2>&1); then
            passed=1
            break
        fi
        # Qt 6.4's Wayland client can free a buffer twice when its event thread and the
        # window's teardown meet (mended upstream in qtwayland change 445585): libwayland
        # then aborts whatever the test was doing. Only that abort earns a second run.
        grep -q "wl_proxy_unref: Assertion .proxy->refcount > 0' failed" "$work/$name.out" || break
        ((attempt == 1)) && echo "$name: aborted by the Wayland client's buffer race; running it again"
    done
    if ((!passed)); then
        cat "$work/$name.out"
        fail "$name failed under Wayland"
        continue
    fi
    summary=$(grep -E '^Totals:' "$work/$name.out")
    skips=$(grep -E '^SKIP' "$work/$name.out" || true)
    echo "$name on wayland: $summary"
    [[ -n $skips ]] && echo "$skips"
done

# The placement test passes its Wayland case only on the wayland platform.
if [[ -f $work/PlacementTest.out ]] &&
    grep -q '^SKIP .*waylandLeavesPlacementToTheCompositor' "$work/PlacementTest.out"; then
    fail "the tests did not run on the wayland platform"
fi

((failures == 0)) || exit 1
echo "Wayland: the program and the window tests ran under weston"
