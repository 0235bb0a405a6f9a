#!/usr/bin/env bash
# Builds the Debian package with ./scripts/package, checks it with lintian
# (every tag at --pedantic fails the test), installs it with apt into
# a fresh Debian 12 root (debootstrap --variant=minbase from the Debian mirror
# apt is configured with), runs "lumaro --version" and "lumaro FOLDER" there
# under Xvfb, checks the installed program with hardening-check, then
# removes the package and checks that none of its files is left; last, builds
# the package from the source in that root with ./scripts/package, which may
# install the build's packages and none of the tests'. Exits 77 (skipped)
# when the mirror cannot be reached.
# Usage: package_check.sh <source folder>
set -uo pipefail

source_dir=$(realpath "$1")
source "$source_dir/tests/e2e/e2e_support.sh"
root="$work/root"
lumaro_pid=

cleanup() {
    stop_process "$lumaro_pid"
    stop_process "$xvfb_pid"
    mountpoint -q "$root/dev/pts" && umount "$root/dev/pts"
    mountpoint -q "$root/proc" && umount "$root/proc"
    rm -rf "$work"
}
trap cleanup EXIT

# The mirror apt fetches bookworm's main component from.
mirror=$(apt-cache policy 2>/dev/null | awk '$3 == "bookworm/main" { print $2; exit }')
if [ -z "$mirror" ]; then
    echo "SKIP: apt has no source for bookworm/main configured" >&2
    exit 77
fi
if ! timeout 30 apt-get download --print-uris base-files >/dev/null 2>&1 \
    || ! timeout 30 bash -c "exec 3<>/dev/tcp/$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$mirror")/80" 2>/dev/null; then
    echo "SKIP: the Debian mirror $mirror cannot be reached from here" >&2
    exit 77
fi

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== building the package"
deb=$("$source_dir/scripts/package" | tail -n 1)
[ -f "$deb" ] && pass "./scripts/package made $(basename "$deb")" || { fail "no package was made"; exit 1; }
dpkg-deb --field "$deb" Package Version Maintainer Depends Recommends Section | sed 's/^/    /'
[ "$(dpkg-deb --field "$deb" Recommends)" = "qt6-image-formats-plugins, qt6-wayland" ] \
    && pass "it recommends the image plugins and the Wayland platform" || fail "Recommends"
dpkg-deb --field "$deb" Depends | grep -q 'libqt6widgets6' \
    && pass "its dependencies are the libraries it links" || fail "Depends has no Qt Widgets"
[ "$(dpkg-deb --field "$deb" Version)" = 1.03-1 ] && pass "its version is the release's, revision 1" \
    || fail "Version is $(dpkg-deb --field "$deb" Version)"

echo "== lintian"
lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/    /'
[ "$status" -eq 0 ] && pass "lintian --pedantic finds nothing" || fail "lintian (status $status)"

echo "== a fresh Debian 12 root from $mirror"
if ! debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
    tail -n 20 "$work/debootstrap.log" >&2
    fail "debootstrap"
    exit 1
fi
pass "debootstrap --variant=minbase bookworm"
mount -t proc proc "$root/proc"
mount --bind /dev/pts "$root/dev/pts"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq >"$work/update.log" 2>&1 || { cat "$work/update.log" >&2; fail "apt-get update"; exit 1; }

echo "== installing"
if in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" \
    >"$work/install.log" 2>&1; then
    pass "apt-get install ./$(basename "$deb")"
else
    tail -n 30 "$work/install.log" >&2
    fail "apt-get install"
    exit 1
fi
grep -E '^(E|W): |dpkg: warning' "$work/install.log" >&2 && fail "the install warned" || pass "the install said no warning"
in_root dpkg-query -W -f='${Status}\n' qt6-image-formats-plugins qt6-wayland | grep -c 'install ok installed' \
    | grep -qx 2 && pass "the recommended packages came with it" || fail "the recommended packages are missing"
files=$(in_root dpkg -L lumaro | while read -r path; do [ -f "$root$path" ] && echo "$path"; done)
echo "$files" | sed 's/^/    /'

version=$(in_root lumaro --version 2>&1)
[ "$version" = "Lumaro 1.03" ] && pass "lumaro --version: $version" || fail "lumaro --version said '$version'"
in_root lumaro /nonexistent >/dev/null 2>&1
[ $? -eq 2 ] && pass "a missing path ends with status 2" || fail "a missing path did not end with status 2"

echo "== hardening-check"
# Debian 12's C start-up files (Scrt1.o, crti.o, crtn.o) carry no IBT or
# shadow-stack property, so no program linked there can be marked for
# control-flow protection; that the code of ours was built with it shows in
# the endbr64 that begins its functions.
hardening-check --nocfprotection "$root/usr/bin/lumaro" >"$work/hardening.log" 2>&1
status=$?
sed 's/^/    /' "$work/hardening.log"
missing=$(grep ': no' "$work/hardening.log" | grep -v '(ignored)')
[ "$status" -eq 0 ] && [ -z "$missing" ] && pass "hardening-check: every protection it can see" \
    || fail "hardening-check (status $status)"
branch_targets=$(objdump -d "$root/usr/bin/lumaro" | grep -c endbr64)
[ "$branch_targets" -ge 100 ] && pass "control-flow protection: $branch_targets branch targets marked" \
    || fail "control-flow protection: $branch_targets endbr64 only"

echo "== lumaro FOLDER under Xvfb"
start_xvfb 800 600
mkdir -p "$root/srv/show" "$root/run/lumaro"
chmod 700 "$root/run/lumaro"
printf '[Settings]\nname=package\ndelay=5\nloop=1\ndisplay name=0\n\n[ImageFiles]\nslide.png\n' >"$root/srv/show/lumaro.dst"
convert -size 64x48 xc:navy "$root/srv/show/slide.png"
# Xvfb's abstract socket is shared with the root, which has its own /tmp.
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    XDG_RUNTIME_DIR=/run/lumaro QT_QPA_PLATFORM=xcb lumaro /srv/show >"$work/lumaro.log" 2>&1 &
lumaro_pid=$!
if wait_for 300 bash -c 'xdotool search --onlyvisible --name "^Lumaro$" >/dev/null 2>&1'; then
    pass "the main window comes up"
else
    fail "no main window"; sed 's/^/    /' "$work/lumaro.log" >&2
fi
[ "$(readlink "/proc/$lumaro_pid/cwd")" = "$root/srv/show" ] && pass "it runs in the folder it was given" \
    || fail "it runs in $(readlink "/proc/$lumaro_pid/cwd")"
stop_process "$lumaro_pid"
lumaro_pid=

echo "== removing"
if in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q lumaro >"$work/remove.log" 2>&1; then
    pass "apt-get purge lumaro"
else
    tail -n 20 "$work/remove.log" >&2; fail "apt-get purge"
fi
left=$(echo "$files" | while read -r path; do [ -e "$root$path" ] && echo "$path"; done)
[ -z "$left" ] && pass "no file of the package is left" || fail "left behind: $left"
in_root dpkg-query -W lumaro >/dev/null 2>&1 && fail "dpkg still knows the package" || pass "dpkg forgot the package"

# Last, in the same root (the package's own test is done): the source alone,
# built by ./scripts/package, which installs what it needs and no more.
echo "== ./scripts/package in the fresh root"
mkdir -p "$root/src/lumaro"
git -C "$source_dir" ls-files -z | (cd "$source_dir" && tar --null -T - -cf -) | tar -x -C "$root/src/lumaro"
if in_root env JOBS="${JOBS:-$(nproc)}" /src/lumaro/scripts/package >"$work/build.log" 2>&1; then
    pass "./scripts/package builds $(basename "$(tail -n 1 "$work/build.log")") from the source alone"
else
    tail -n 30 "$work/build.log" >&2; fail "./scripts/package in the fresh root"
fi
test_only=$(for package in clang-tidy clang-format xvfb weston xdotool imagemagick libgtest-dev \
    libbenchmark-dev debootstrap lintian devscripts; do
    in_root dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' && echo "$package"
done)
[ -z "$test_only" ] && pass "it installed none of the test tools" || fail "it installed test tools: $test_only"

echo "$failures failed"
[ "$failures" -eq 0 ]
