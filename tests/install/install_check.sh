#!/usr/bin/env bash
# Installs a build into a staging folder with cmake --install and checks what
# lands there: the exact file list, the desktop entries (desktop-file-validate;
# the action and the hidden player entry; what xdg-mime makes of a .lst),
# the AppStream metainfo (appstreamcli, no issue above pedantic), the manual
# page (gzipped, man and groff without a warning), the MIME entry (xmllint, and
# update-mime-database reads its glob and its magic), the icons' sizes, and
# that the entries name one another and the installed program.
# Usage: install_check.sh <build folder>
set -uo pipefail

build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage="$work/stage"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# check NAME COMMAND...: passes when the command succeeds and prints nothing
# on standard error; shows what it printed either way.
check_quiet() {
    local name=$1; shift
    local out="$work/out" err="$work/err"
    "$@" >"$out" 2>"$err"
    local status=$?
    sed 's/^/    /' "$out" "$err"
    if [ "$status" -eq 0 ] && [ ! -s "$err" ]; then pass "$name"; else fail "$name (status $status)"; fi
}

DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }
root="$stage/usr"
id=org.tessaline.Lumaro

expected="bin/lumaro
libexec/lumaro/lumaro-decoder
share/applications/$id.desktop
share/applications/$id.Player.desktop
share/doc/lumaro/LICENSE
share/doc/lumaro/copyright
share/icons/hicolor/128x128/apps/$id.png
share/icons/hicolor/16x16/apps/$id.png
share/icons/hicolor/256x256/apps/$id.png
share/icons/hicolor/32x32/apps/$id.png
share/icons/hicolor/48x48/apps/$id.png
share/icons/hicolor/64x64/apps/$id.png
share/icons/hicolor/scalable/apps/$id.svg
share/man/man1/lumaro.1.gz
share/metainfo/$id.metainfo.xml
share/mime/packages/$id.xml"
actual=$(cd "$root" && find . -type f -printf '%P\n' | LC_ALL=C sort)
if [ "$actual" = "$(LC_ALL=C sort <<<"$expected")" ]; then
    pass "the installed files"
else
    fail "the installed files differ from the list:"
    diff <(LC_ALL=C sort <<<"$expected") <(echo "$actual") >&2
fi
[ -x "$root/bin/lumaro" ] && pass "the program is executable" || fail "bin/lumaro is not executable"
"$root/libexec/lumaro/lumaro-decoder" </dev/null 2>/dev/null
[ $? -eq 2 ] && pass "the decoder helper refuses to run on its own" || fail "libexec/lumaro/lumaro-decoder"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/lumaro" --version)" = "Lumaro 1.03" ] \
    && pass "the installed program answers --version without a display" || fail "lumaro --version"

desktop="$root/share/applications/$id.desktop"
player="$root/share/applications/$id.Player.desktop"
check_quiet "desktop-file-validate" desktop-file-validate "$desktop"
check_quiet "desktop-file-validate (the player)" desktop-file-validate "$player"
# entry KEY [GROUP [FILE]]: the key's value in the group (the main one by default).
entry() {
    awk -v key="$1" -v group="[${2:-Desktop Entry}]" '/^\[/ { inside = ($0 == group) }
        inside && index($0, key "=") == 1 { print substr($0, length(key) + 2) }' "${3:-$desktop}"
}
[ "$(entry Exec)" = "lumaro %f" ] && pass "Exec=lumaro %f" || fail "Exec is '$(entry Exec)'"
[ "$(entry Actions)" = "play;" ] && [ "$(entry Name "Desktop Action play")" = "Play Slide Show" ] \
    && [ "$(entry Exec "Desktop Action play")" = "lumaro --play %F" ] \
    && pass "the entry's action plays its files" || fail "the Play Slide Show action"
player_entry() { entry "$1" "Desktop Entry" "$player"; }
[ "$(player_entry Exec)" = "lumaro --play --exit %F" ] && [ "$(player_entry NoDisplay)" = true ] \
    && pass "the player plays what it is given and is hidden from menus" \
    || fail "the player's Exec '$(player_entry Exec)', NoDisplay '$(player_entry NoDisplay)'"
# The options each Exec line gives are ones the installed program knows: with
# --help after them it answers, where an unknown option is a usage error.
for exec_line in "$(entry Exec "Desktop Action play")" "$(player_entry Exec)"; do
    read -ra words <<<"${exec_line% %F}"
    env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/lumaro" "${words[@]:1}" --help >/dev/null 2>"$work/exec.err" \
        && pass "the program knows '${exec_line}'" || fail "'$exec_line': $(cat "$work/exec.err")"
done
[ -z "$(player_entry StartupWMClass)" ] && pass "windows match the main entry alone" \
    || fail "the player claims the window class too"
[ "$(entry Categories)" = "Graphics;Viewer;" ] && pass "Categories" || fail "Categories is '$(entry Categories)'"
[ "$(entry Icon)" = "$id" ] && pass "the entry's icon is the installed one" || fail "Icon is '$(entry Icon)'"

metainfo="$root/share/metainfo/$id.metainfo.xml"
check_quiet "appstreamcli validate" appstreamcli validate --no-net --strict --explain "$metainfo"
xpath() { xmllint --xpath "$1" "$2" 2>/dev/null; }
[ "$(xpath 'string(/component/launchable)' "$metainfo")" = "$id.desktop" ] \
    && pass "the metainfo launches the desktop entry" || fail "the metainfo's launchable"
[ "$(xpath 'string(/component/project_license)' "$metainfo")" = "GPL-3.0-or-later" ] \
    && pass "the metainfo's licence" || fail "the metainfo's licence"
[ "$(xpath 'string(/component/releases/release[1]/@version)' "$metainfo")" = "1.03" ] \
    && pass "the metainfo's release" || fail "the metainfo's release"
[ -n "$(xpath 'string(/component/screenshots/screenshot/image)' "$metainfo")" ] \
    && pass "the metainfo has a screenshot" || fail "the metainfo has no screenshot"

man="$root/share/man/man1/lumaro.1.gz"
# gzip -9n: no file name (flag byte 0) and no time stamp (bytes 4 to 7) in the header.
[ "$(od -An -tx1 -j3 -N5 "$man" | tr -d ' ')" = 0000000000 ] && pass "the page is gzipped without name or time" \
    || fail "the page's gzip header carries a name or a time: $(od -An -tx1 -N10 "$man")"
zcat "$man" >"$work/lumaro.1"
check_quiet "groff -ww" groff -ww -z -man "$work/lumaro.1"
check_quiet "man -l" bash -c 'MANWIDTH=80 man --warnings -l "$1" >/dev/null' man "$man"
MANWIDTH=80 man -l "$man" 2>/dev/null | grep -q 'lumrest.dst' && pass "the page names lumrest.dst" \
    || fail "the page does not render its files"

mime="$root/share/mime/packages/$id.xml"
check_quiet "xmllint" xmllint --noout "$mime"
types=$(xmllint --xpath '//*[local-name()="mime-type"]/@type' "$mime" | sed 's/.*type="\([^"]*\)".*/\1;/' | tr -d '\n')
type=application/x-lumaro-distribution
list_type=application/x-lumaro-list
[ "$types" = "$type;$list_type;" ] && pass "the MIME entry defines both show types" || fail "the MIME entry defines '$types'"
[ "$(entry MimeType)" = "$types" ] && pass "the entry opens the types the MIME entry defines" \
    || fail "MimeType is '$(entry MimeType)', the MIME entry defines '$types'"
# Every type the player opens is one the shared MIME database (or ours) knows.
unknown=$(player_entry MimeType | tr ';' '\n' | grep -v '^$' | while read -r media; do
    grep -qx "$media" /usr/share/mime/types || grep -q "^$media " /usr/share/mime/aliases || echo "$media"; done)
[ -z "$unknown" ] && pass "the player opens only known types" || fail "the player names unknown types: $unknown"
for media in inode/directory image/jpeg image/png; do
    [[ ";$(player_entry MimeType)" == *";$media;"* ]] && pass "the player opens $media" || fail "the player misses $media"
done
# Show files open the main window; their action, or the player, plays them.
[[ "$(player_entry MimeType)" != *lumaro* ]] && pass "show files are the main entry's" \
    || fail "the player claims show files"
cp -r "$root/share/mime" "$work/mime"
check_quiet "update-mime-database" env XDG_DATA_HOME="$work" XDG_DATA_DIRS="$work" update-mime-database "$work/mime"
grep -qx "50:$type:\*.dst" "$work/mime/globs2" && pass "*.dst is the type by name" || fail "no *.dst glob"
grep -aq "\[ImageFiles\]" "$work/mime/magic" && grep -aq "$type" "$work/mime/magic" \
    && pass "[ImageFiles] is the type by content" || fail "no [ImageFiles] magic"
grep -qx "50:$list_type:\*.lst" "$work/mime/globs2" && pass "*.lst is the list type by name" || fail "no *.lst glob"
grep -qx "$list_type text/plain" "$work/mime/subclasses" && pass "a list is text" || fail "the list type is not text/plain's"

# What the desktop's own tools make of the files, with these entries and the
# system's MIME database behind ours.
cp -r "$root/share/applications" "$work/applications"
update-desktop-database "$work/applications"
printf 'pictures/first.jpg\n' >"$work/holiday.lst"
printf '[ImageFiles]\npictures/first.jpg\n' >"$work/holiday.dst"
printf 'pictures/first.jpg\n' >"$work/holiday.txt"
desktop_tool() { env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION XDG_DATA_HOME="$work/none" XDG_DATA_DIRS="$work:/usr/share" "$@"; }
for file in holiday.lst:$list_type holiday.dst:$type holiday.txt:text/plain; do
    actual=$(desktop_tool xdg-mime query filetype "$work/${file%%:*}" 2>&1)
    [ "$actual" = "${file#*:}" ] && pass "xdg-mime: ${file%%:*} is ${file#*:}" || fail "xdg-mime: ${file%%:*} is '$actual'"
done
actual=$(desktop_tool xdg-mime query default "$list_type" 2>&1)
[ "$actual" = "$id.desktop" ] && pass "xdg-mime: lists open with Lumaro" || fail "xdg-mime: lists open with '$actual'"

for size in 16 32 48 64 128 256; do
    icon="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] \
        && pass "icon ${size}x${size}" || fail "icon $icon is not ${size}x${size}"
done
check_quiet "the scalable icon" xmllint --noout "$root/share/icons/hicolor/scalable/apps/$id.svg"

echo "$failures failed"
[ "$failures" -eq 0 ]
