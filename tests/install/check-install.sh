#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what lands there: every file in its place
# and nothing else, icons of the size their folder names, the menu entry and the AppStream data
# pointing at what was installed. The validators run only where they are installed.
#
#   check-install.sh <cmake> <build-dir> [config]
set -uo pipefail
cmake=$1
build=$2
config=${3:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
skip() { echo "skipped: $*"; }

unset DESTDIR
args=(--install "$build" --prefix "$prefix")
[[ -n "$config" ]] && args+=(--config "$config")
if ! "$cmake" "${args[@]}" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install failed (is the tavrel target built?)"
    exit 1
fi

desktopFile=share/applications/tavrel.desktop
metainfo=share/metainfo/io.github.tavrel.Tavrel.metainfo.xml
manPage=share/man/man1/tavrel.1
toolManPage=share/man/man1/tavrel-join.1
completion=share/bash-completion/completions/tavrel-join
iconSizes=(64 128 256)
expected=(bin/tavrel "$desktopFile" "$metainfo" "$manPage" bin/tavrel-join "$toolManPage"
    "$completion")
for size in "${iconSizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/tavrel.png")
done

# The installed tree must be exactly the expected files.
installed=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
while read -r path; do
    [[ -n "$path" ]] && fail "missing: $path"
done < <(LC_ALL=C comm -13 <(echo "$installed") <(echo "$wanted"))
while read -r path; do
    [[ -n "$path" ]] && fail "not expected: $path"
done < <(LC_ALL=C comm -23 <(echo "$installed") <(echo "$wanted"))

# The program and the command-line tool: runnable, and no library left to the build tree.
for program in tavrel tavrel-join; do
    binary=$prefix/bin/$program
    [[ -f $binary ]] || continue
    [[ -x $binary ]] || fail "bin/$program is not executable"
    if command -v ldd >/dev/null; then
        if ldd "$binary" | grep -q "not found"; then
            fail "bin/$program has unresolved libraries: $(ldd "$binary" | grep "not found")"
        fi
        if command -v readelf >/dev/null &&
            readelf -d "$binary" | grep -E "R(UN)?PATH" | grep -qF "$build"; then
            fail "bin/$program keeps a run path into the build tree"
        fi
    else
        skip "ldd not installed"
    fi
done

# The tool runs from where it was installed, and needs no window system.
if [[ -x $prefix/bin/tavrel-join ]]; then
    version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tavrel-join" --version 2>&1) ||
        fail "tavrel-join --version failed: $version"
    [[ $version == "tavrel-join "[0-9]* ]] || fail "tavrel-join --version printed '$version'"
    if command -v ldd >/dev/null && ldd "$prefix/bin/tavrel-join" | grep -q "libQt"; then
        fail "tavrel-join links Qt: $(ldd "$prefix/bin/tavrel-join" | grep -o 'libQt[^ ]*' | tr '\n' ' ')"
    fi
fi

# The completion offers the commands, and the options of the command being typed.
if [[ -f $prefix/$completion ]]; then
    complete() { # words... : prints what the completion offers for the last word
        bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
            _tavrel_join; printf "%s\n" "${COMPREPLY[@]}"' _ "$prefix/$completion" "$@"
    }
    offered=$(complete tavrel-join "")
    for command in inspect join passes watch thumbnail; do
        grep -qx "$command" <<<"$offered" || fail "completion does not offer '$command'"
    done
    [[ $(complete tavrel-join join --no-ch) == --no-check ]] ||
        fail "completion of 'join --no-ch' is '$(complete tavrel-join join --no-ch)'"
    [[ $(complete tavrel-join watch --se) == --settle ]] ||
        fail "completion of 'watch --se' is '$(complete tavrel-join watch --se)'"
fi

# Each icon is a PNG of the size its folder names.
for size in "${iconSizes[@]}"; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tavrel.png
    [[ -f $icon ]] || continue
    signature=$(od -An -tx1 -N8 "$icon" | tr -d ' \n')
    [[ $signature == 89504e470d0a1a0a ]] || fail "${size}x${size} icon is not a PNG"
    read -r w3 w2 w1 w0 h3 h2 h1 h0 < <(od -An -tu1 -j16 -N8 "$icon")
    width=$(((w3 << 24) | (w2 << 16) | (w1 << 8) | w0))
    height=$(((h3 << 24) | (h2 << 16) | (h1 << 8) | h0))
    [[ $width == "$size" && $height == "$size" ]] ||
        fail "${size}x${size} icon is ${width}x${height}"
done

# The larger icons are renderings of the 64x64 one: a stale rendering left behind after the
# icon was redrawn shows up here (desktop/render-icons.sh makes them again).
icon64=$prefix/share/icons/hicolor/64x64/apps/tavrel.png
if ! command -v convert >/dev/null || ! command -v compare >/dev/null; then
    skip "ImageMagick not installed"
elif [[ -f $icon64 ]]; then
    for size in "${iconSizes[@]:1}"; do
        icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tavrel.png
        [[ -f $icon ]] || continue
        convert "$icon64" -filter point -resize "${size}x${size}" "PNG32:$work/render.png"
        differing=$(compare -metric AE "$work/render.png" "PNG32:$icon" null: 2>&1)
        [[ $differing == 0 ]] ||
            fail "${size}x${size} icon is not a rendering of the 64x64 one ($differing pixels differ)"
    done
fi

# The menu entry and the AppStream data name what was installed.
entryValue() { sed -n "s/^$1=//p" "$prefix/$desktopFile"; }
if [[ -f $prefix/$desktopFile ]]; then
    [[ $(entryValue Exec) == tavrel ]] || fail "Exec is '$(entryValue Exec)', not tavrel"
    [[ $(entryValue Icon) == tavrel ]] || fail "Icon is '$(entryValue Icon)', not tavrel"
    [[ $(entryValue Terminal) == false ]] || fail "Terminal is not false"
fi
if [[ -f $prefix/$metainfo ]]; then
    grep -q '<launchable type="desktop-id">tavrel.desktop</launchable>' "$prefix/$metainfo" ||
        fail "metainfo does not launch tavrel.desktop"
    grep -q '<binary>tavrel</binary>' "$prefix/$metainfo" || fail "metainfo does not provide tavrel"
    grep -q '<id>io.github.tavrel.Tavrel</id>' "$prefix/$metainfo" ||
        fail "metainfo id does not match its file name"
fi

# Validators, where present, on the files that were installed. "silent" tools pass only when
# they print nothing: desktop-file-validate reports a missing main category, which hides the
# entry in most menus, as a mere hint with a zero exit status.
validate() { # silent|status file tool args...
    local mode=$1 file=$2 tool=$3 out
    shift 3
    [[ -f $prefix/$file ]] || return 0
    if ! command -v "$tool" >/dev/null; then
        skip "$tool not installed"
        return 0
    fi
    if ! out=$("$tool" "$@" "$prefix/$file" 2>&1); then
        fail "$tool $file: $out"
    elif [[ $mode == silent && -n $out ]]; then
        fail "$tool $file: $out"
    fi
}
validate silent "$desktopFile" desktop-file-validate
validate status "$metainfo" appstreamcli validate --no-net --strict
for page in "$manPage" "$toolManPage"; do
    validate silent "$page" mandoc -T lint -W warning
    validate silent "$page" groff -man -ww -z
done
for name in tavrel tavrel-join; do
    [[ -f $prefix/share/man/man1/$name.1 ]] || continue
    if command -v man >/dev/null; then
        man -w -M "$prefix/share/man" "$name" >/dev/null 2>&1 || fail "man does not find $name(1)"
    else
        skip "man not installed"
    fi
done

((failures == 0)) || exit 1
echo "installed tree is complete"
