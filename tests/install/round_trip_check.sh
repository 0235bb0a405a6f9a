#!/usr/bin/env bash
# cmake --install into a prefix of the real file system, then the uninstall
# target, for three prefixes: an empty one; one that already holds another
# program's desktop entry, type and icon with their caches; and an empty one
# on a PATH without the cache tools. The install brings the desktop's caches
# up to date (or names the commands when the tools are missing); the
# uninstall leaves each prefix exactly as it found it, other programs' files
# and caches included, with Lumaro gone from the caches.
# Usage: round_trip_check.sh <build folder>
set -uo pipefail

build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# Every file below the prefix with its checksum: the caches' bytes count.
snapshot() { (cd "$1" && find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort && find . -type f -exec md5sum {} + | LC_ALL=C sort -k2); }

other_program() {
    local data=$1/share
    mkdir -p "$data/applications" "$data/mime/packages" "$data/icons/hicolor/48x48/apps"
    printf '[Desktop Entry]\nType=Application\nName=Other\nExec=other %%f\nMimeType=text/x-other;\n' \
        >"$data/applications/other.desktop"
    cat >"$data/mime/packages/other.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="text/x-other"><comment>Other</comment><glob pattern="*.oth"/></mime-type>
</mime-info>
XML
    convert -size 48x48 xc:teal "$data/icons/hicolor/48x48/apps/other.png"
    update-desktop-database -q "$data/applications"
    update-mime-database "$data/mime" 2>/dev/null
    gtk-update-icon-cache -q -t -f "$data/icons/hicolor"
}

# round_trip NAME PREFIX PATH: installs, checks the caches, uninstalls.
round_trip() {
    local name=$1 prefix=$2 path=$3 data=$2/share before
    before=$(snapshot "$prefix")
    if ! PATH=$path cmake --install "$build" --prefix "$prefix" >"$work/$name.install" 2>&1; then
        fail "$name: cmake --install"; sed 's/^/    /' "$work/$name.install" >&2; return
    fi
    if [ "$path" = "$PATH" ]; then
        grep -qx '50:application/x-lumaro-distribution:\*.dst' "$data/mime/globs2" \
            && pass "$name: the MIME database knows *.dst" || fail "$name: no *.dst in the MIME database"
        grep -q 'org.tessaline.Lumaro.desktop' "$data/applications/mimeinfo.cache" \
            && pass "$name: the desktop cache names Lumaro" || fail "$name: Lumaro is not in mimeinfo.cache"
        [ -s "$data/icons/hicolor/icon-theme.cache" ] && pass "$name: the icon cache is made" \
            || fail "$name: no icon cache"
    else
        local tool
        for tool in "update-desktop-database -q $data/applications" "update-mime-database $data/mime" \
            "gtk-update-icon-cache -q -t -f $data/icons/hicolor"; do
            grep -qF "once it is, run: $tool" "$work/$name.install" && pass "$name: names '${tool%% *}'" \
                || fail "$name: does not name '$tool'"
        done
        [ ! -e "$data/mime/mime.cache" ] && pass "$name: no cache is made" || fail "$name: a cache was made"
    fi
    if ! cmake --build "$build" --target uninstall >"$work/$name.uninstall" 2>&1; then
        fail "$name: the uninstall target"; sed 's/^/    /' "$work/$name.uninstall" >&2; return
    fi
    if [ "$(snapshot "$prefix")" = "$before" ]; then
        pass "$name: the uninstall leaves the prefix as it was"
    else
        fail "$name: the prefix differs after the uninstall:"
        diff <(echo "$before") <(snapshot "$prefix") | grep '^[<>] [a-z] ' >&2
    fi
}

mkdir -p "$work/empty" "$work/shared" "$work/bare" "$work/bin"
round_trip "an empty prefix" "$work/empty" "$PATH"

other_program "$work/shared"
round_trip "a shared prefix" "$work/shared" "$PATH"
grep -q '\*.oth' "$work/shared/share/mime/globs2" && ! grep -q '\*.dst' "$work/shared/share/mime/globs2" \
    && pass "the shared MIME database keeps the other type alone" || fail "the shared MIME database"

ln -s "$(command -v cmake)" "$work/bin/cmake"
round_trip "a PATH without the cache tools" "$work/bare" "$work/bin"

echo "$failures failed"
[ "$failures" -eq 0 ]
