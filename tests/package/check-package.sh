#!/usr/bin/env bash
# Builds the Debian package from a build folder and checks it the way dpkg and apt see it: its
# name, its control fields (Depends worked out from the linked libraries), its files (everything
# `cmake --install` installs, under /usr, plus the documents Debian wants), and lintian's verdict
# where lintian is installed.
#
#   check-package.sh <cmake> <cpack> <build-dir> <version>
#
# Exits 77 (skipped) without dpkg-deb and dpkg-shlibdeps, except in CI (CI=true), where that
# is a failure.
set -uo pipefail
cmake=$1
cpack=$2
build=$3
version=$4

for tool in dpkg-deb dpkg-shlibdeps dpkg; do
    if ! command -v "$tool" >/dev/null; then
        if [[ ${CI:-} == true ]]; then
            echo "FAIL: $tool is not installed (dpkg-dev is in debian-packages.txt)"
            exit 1
        fi
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack failed (is everything built?)"
    exit 1
fi
arch=$(dpkg --print-architecture)
deb=$work/out/tavrel_${version}_${arch}.deb
if [[ ! -f $deb ]]; then
    ls "$work/out"
    echo "FAIL: no tavrel_${version}_${arch}.deb"
    exit 1
fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tavrel ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)'"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == science ]] || fail "Section is '$(field Section)'"
[[ -n $(field Maintainer) ]] || fail "no Maintainer"
description=$(field Description)
grep -q "HRPT" <<<"$description" || fail "the description does not say what the program is for"
(($(wc -l <<<"$description") > 1)) || fail "no long description"
# Depends: one entry per library package, each with a version bound from the symbols used.
depends=$(field Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libjpeg62-turbo libsqlite3-0; do
    grep -Eq "(^|, )${library//+/\\+} \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks $library (>= ...)"
done
grep -Eq "(^|, )adduser(,|$)" <<<"$depends" || fail "Depends lacks adduser (postinst makes the watcher's user)"
grep -q -- "-dev" <<<"$depends" && fail "Depends names a development package"
grep -qw qt6-wayland <<<"$(field Recommends)" || fail "Recommends lacks qt6-wayland"

# Files: what the install puts under a prefix, under /usr, manual pages gzipped, plus the
# copyright file and the changelog.
if ! "$cmake" --install "$build" --prefix "$work/tree" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install failed"
    exit 1
fi
expected=$(cd "$work/tree" && find . \( -type f -o -type l \) | sed -E 's|^\./|usr/|; s|^(usr/share/man/.*)$|\1.gz|' |
    sed -E 's|\.gz\.gz$|.gz|')
expected+=$'\n'usr/share/doc/tavrel/copyright$'\n'usr/share/doc/tavrel/changelog.gz
# The watcher service, which only the package installs.
station=(etc/tavrel/watch.conf usr/lib/systemd/system/tavrel-watch@.service
    usr/lib/systemd/system/tavrel-watch.target usr/lib/systemd/system-generators/tavrel-watch-generator)
expected+=$'\n'$(printf '%s\n' "${station[@]}")
expected=$(LC_ALL=C sort <<<"$expected")
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
packed=$(cd "$work/root" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort)
while read -r path; do
    [[ -n $path ]] && fail "missing from the package: $path"
done < <(LC_ALL=C comm -13 <(echo "$packed") <(echo "$expected"))
while read -r path; do
    [[ -n $path ]] && fail "in the package but not installed: $path"
done < <(LC_ALL=C comm -23 <(echo "$packed") <(echo "$expected"))
for path in usr/bin/tavrel usr/share/applications/tavrel.desktop \
    usr/share/metainfo/io.github.tavrel.Tavrel.metainfo.xml usr/share/man/man1/tavrel.1.gz \
    usr/share/icons/hicolor/64x64/apps/tavrel.png; do
    grep -qxF "$path" <<<"$packed" || fail "the package lacks $path"
done
[[ -x $work/root/usr/bin/tavrel ]] || fail "usr/bin/tavrel is not executable"
gzip -t "$work/root/usr/share/man/man1/tavrel.1.gz" 2>/dev/null || fail "tavrel.1.gz is not gzip"
# Whatever lands in usr/bin is a program of ours and needs its page.
for program in "$work"/root/usr/bin/*; do
    name=$(basename "$program")
    [[ -f $work/root/usr/share/man/man1/$name.1.gz ]] || fail "no manual page for $name"
done
# The watcher service: its configuration a conffile, its user made, nothing turned on.
dpkg-deb -e "$deb" "$work/control" || fail "dpkg-deb -e failed"
grep -qxF /etc/tavrel/watch.conf "$work/control/conffiles" 2>/dev/null ||
    fail "/etc/tavrel/watch.conf is not a conffile"
grep -q "adduser --system --group" "$work/control/postinst" 2>/dev/null ||
    fail "postinst does not make the system user tavrel"
grep -Eqw "enable|start" "$work/control/postinst" && fail "postinst turns a unit on"
grep -q "^ *[^#]*[^ #]" <(grep -v '^#' "$work/root/etc/tavrel/watch.conf") &&
    fail "watch.conf names a folder as installed"
find "$work/root" -path '*/systemd/system/*.wants*' | grep -q . && fail "a unit is enabled in the package"
[[ -x $work/root/usr/lib/systemd/system-generators/tavrel-watch-generator ]] ||
    fail "the generator is not executable"
generator=$work/root/usr/lib/systemd/system-generators/tavrel-watch-generator
mkdir -p "$work/generated-none" "$work/generated"
TAVREL_WATCH_CONF=$work/root/etc/tavrel/watch.conf "$generator" "$work/generated-none" ||
    fail "the generator fails on the watch.conf installed"
[[ -z $(ls -A "$work/generated-none") ]] || fail "the generator makes a watcher of the watch.conf installed"
printf '%s\n' '# a comment' '/srv/hrpt  /srv/hrpt/combined  --settle 60 --thumbnails' \
    'relative /srv/out' >"$work/watch.conf"
TAVREL_WATCH_CONF=$work/watch.conf "$generator" "$work/generated" 2>"$work/generator.err" ||
    fail "the generator fails"
grep -q "watch.conf:3: relative is not an absolute path" "$work/generator.err" ||
    fail "the generator does not name the bad line: $(cat "$work/generator.err")"
instance=tavrel-watch@srv-hrpt.service
dropin=$work/generated/$instance.d/watch-conf.conf
grep -qxF 'ReadWritePaths=/srv/hrpt/combined /srv/hrpt' "$dropin" 2>/dev/null ||
    fail "the watcher of /srv/hrpt may not write its output and thumbnails: $(cat "$dropin")"
grep -qF '"TAVREL_WATCH_OPTIONS=--settle 60 --thumbnails"' "$dropin" || fail "the options are not passed on"
[[ -L $work/generated/tavrel-watch.target.wants/$instance ]] || fail "tavrel-watch.target does not want $instance"
# systemd's own check of the units, where systemd is installed: the package's tree with the
# generator's output, and the system's own units and shell beside it.
if command -v systemd-analyze >/dev/null; then
    verify=$work/verify
    cp -a "$work/root" "$verify"
    mkdir -p "$verify/etc/systemd" "$verify/lib/systemd" "$verify/bin"
    cp -a "$work/generated" "$verify/etc/systemd/system"
    ln -s /usr/lib/systemd/system "$verify/lib/systemd/system"
    cp /bin/sh "$verify/bin/sh"
    # Clean means silent: a key it does not know is only a warning to it.
    if ! systemd-analyze verify --man=no --root="$verify" "$instance" tavrel-watch.target \
        >"$work/verify.log" 2>&1 || [[ -s $work/verify.log ]]; then
        cat "$work/verify.log"
        fail "systemd-analyze verify finds fault with the watcher's units"
    fi
elif [[ ${CI:-} == true ]]; then
    fail "systemd-analyze is not installed (systemd is in debian-packages.txt)"
else
    echo "systemd-analyze not installed: its check skipped"
fi

# Owners are root, as dpkg will install them.
owners=$(dpkg-deb -c "$deb" | awk '{print $2}' | sort -u)
[[ $owners == root/root ]] || fail "files owned by $owners"

# Lintian, Debian's own check, where installed: no error.
if command -v lintian >/dev/null; then
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
    status=$?
    cat "$work/lintian.log"
    ((status == 0)) || fail "lintian reports errors"
elif [[ ${CI:-} == true ]]; then
    fail "lintian is not installed (it is in debian-packages.txt)"
else
    echo "lintian not installed: its check skipped"
fi

((failures == 0)) || exit 1
echo "package checked: $(basename "$deb")"
