#!/usr/bin/env bash
# Takes the documentation's pictures of the main window, in full and in
# restricted mode, under a private Xvfb: docs/main-full.png and
# docs/main-restricted.png. Usage: tools/make_screenshots.sh [lumaro executable]
set -euo pipefail
cd "$(dirname "$0")/.."
lumaro=$(realpath "${1:-build/release/app/lumaro}")
root=$(pwd)
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to descriptor 3 once it
# listens: one that looks free by our /tmp may be taken by a server whose
# /tmp is another, and the pictures would then be of someone else's window.
# -noreset: a server that resets when its last client leaves refuses the
# clients that connect meanwhile, and the probe below leaves at once.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do grep -q . "$work/display" && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"
xset q >/dev/null 2>&1 || { echo "cannot start Xvfb" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# shot <folder> <output>: starts the program in the folder and grabs its window.
shot() {
    (cd "$1" && exec "$lumaro") >/dev/null 2>&1 &
    app_pid=$!
    local id=
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name '^Lumaro$' 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    sleep 1
    import -window "$id" "$2"
    kill "$app_pid"; wait "$app_pid" 2>/dev/null || true
    app_pid=
}

show='[Settings]\nname=Ada Example, Example Photography\ndelay=5\nloop=1\ndisplay name=1\n\n[ImageFiles]\nsunset.jpg\n'
mkdir -p "$work/full" "$work/restricted"
printf "$show" >"$work/full/lumaro.dst"
printf "$show" >"$work/restricted/lumrest.dst"
shot "$work/full" "$root/docs/main-full.png"
shot "$work/restricted" "$root/docs/main-restricted.png"
echo "wrote docs/main-full.png and docs/main-restricted.png"
