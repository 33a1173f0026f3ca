# shellcheck shell=bash disable=SC2154,SC2034,SC2317
# Shared by the end-to-end scripts, which source it: waiting, and an X server of their own.
# The sourcing script defines fail() and $work (with a private runtime/ folder in it).

say() { echo "[${SECONDS}s] $*"; }

# poll <seconds> <command...>: runs the command until it succeeds or the time is up.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# startXvfb <width> <height> <seconds>: an X server on a free display, set as DISPLAY, its
# process in $xvfbPid; Qt is told to use it and nothing of the caller's session, and the
# program keeps its report cache in $work/cache, never in the user's.
startXvfb() {
    # -noreset: by default the server resets when its last client leaves, and a client that
    # comes in that moment (a window manager started after the program ended) is refused.
    Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
    xvfbPid=$!
    displaySet() { [[ -s $work/display ]]; }
    poll "$3" displaySet || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=:$(head -n 1 "$work/display")
    export DISPLAY
    export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/cache
    unset WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER
    # For sanitizer builds: leaks of the system libraries a real display brings in are not
    # ours.
    local suppressions
    suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan-suppressions.txt
    export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$suppressions:print_suppressions=0"
}

# inOwnSessionBus <script> <args...>: unless already there, runs the script again in a session
# bus of its own and ends with its status. The accessibility bus's launcher puts its socket in
# the runtime folder (without one, in ~/.cache/at-spi), so the session gets a runtime folder of
# its own too: another test's bus ending must not take ours with it.
inOwnSessionBus() {
    [[ -n ${TAVREL_E2E_OWN_BUS:-} ]] && return 0
    local busRuntime status
    busRuntime=$(mktemp -d "${TMPDIR:-/tmp}/tvr-bus.XXXXXX") || exit 1
    chmod 700 "$busRuntime"
    XDG_RUNTIME_DIR=$busRuntime TAVREL_E2E_OWN_BUS=1 dbus-run-session -- bash "$@"
    status=$?
    rm -rf "$busRuntime"
    exit "$status"
}

# stopProcess <pid...>: ends each process still running and waits for it.
stopProcess() {
    local pid
    for pid in "$@"; do
        if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
            kill "$pid" 2>/dev/null
            wait "$pid" 2>/dev/null
        fi
    done
}
