#!/usr/bin/env bash
# End to end with two screens as Qt sees them: Xorg with the dummy video
# driver, DUMMY0 1024 x 768 at the origin (the primary) and DUMMY1
# 1280 x 1024 to its right (Xvfb cannot serve: Qt sees one screen there).
#   - the main window starts centred on the primary screen;
#   - moved to the second screen, F8 starts the show there: the slide is
#     centred on the second screen's pixels, copied pixel for pixel, and the
#     first screen is untouched;
#   - the second screen unplugged during the show (xrandr --off), the next
#     slides are fitted and centred on the first;
#   - Esc ends the show: the program still runs and its main window, whose
#     screen has gone, comes back centred on the primary screen;
#   - the second screen plugged in again, a show started from it plays on it
#     and the main window comes back where it was;
#   - with the primary screen doubled for Qt (2x beside 1x), a show from
#     either screen is pixel for pixel in that screen's own pixels.
# Xorg needs root: without it, or where Xorg cannot start, the test is
# skipped (status 77).
# Usage: screens_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"
xorg_pid=

if [ "$(id -u)" -ne 0 ] || ! command -v Xorg >/dev/null; then
    echo "skipped: the two-screen server (Xorg with the dummy driver) needs root and xserver-xorg-core"
    exit 77
fi

stop_own_processes() { stop_process "$xorg_pid"; }

describe_failure() {
    echo "  screens: $(xrandr --listmonitors 2>/dev/null | tail -n +2 | tr -s ' ' | tr '\n' ';')"
}

background='#336699'
red='#C00000'

# Xorg on a free display it picks itself (as start_xvfb does), no input
# devices of the machine, its log in the scratch folder.
start_xorg_dummy() {
    cat >"$work/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 2304 1024
    EndSubSection
EndSection
CONF
    Xorg -config "$work/xorg.conf" -displayfd 3 -noreset -nolisten tcp -logfile "$work/xorg.log" \
        3>"$work/display" >/dev/null 2>&1 &
    xorg_pid=$!
    if wait_for 100 grep -q . "$work/display"; then
        export DISPLAY=":$(head -n 1 "$work/display")"
        wait_for 50 xset q >/dev/null 2>&1 && return 0
    fi
    # A machine whose Xorg cannot run (no console, say) cannot run this test.
    echo "skipped: Xorg with the dummy driver does not start here:"
    grep -E '\(EE\)|Fatal' "$work/xorg.log" 2>/dev/null | tail -5
    exit 77
}

two_screens() {
    xrandr --output DUMMY0 --mode 1024x768 --pos 0x0 --primary \
        && xrandr --newmode 1280x1024e2e 108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync \
        && xrandr --addmode DUMMY1 1280x1024e2e \
        && xrandr --output DUMMY1 --mode 1280x1024e2e --right-of DUMMY0 \
        && xsetroot -solid "$background" \
        || { echo "cannot set up the two screens" >&2; exit 1; }
    xrandr --listmonitors | grep -q '^Monitors: 2' || { echo "the server has not two monitors" >&2; exit 1; }
}

make_show() {
    mkdir -p "$work/show"
    convert -size 300x200 xc: -channel R -fx '((i*7)%200+40)/255' -channel G -fx '((j*13)%200+40)/255' \
        -channel B -fx 0.5 +channel -depth 8 "$work/show/exact.png"
    convert -size 1600x1200 "xc:$red" "$work/show/big.png"
    printf '[Settings]\nname=e2e\ndelay=4\nloop=1\ndisplay name=0\n\n[ImageFiles]\nexact.png\nbig.png\n' \
        >"$work/show/lumaro.dst"
}

# The main window's centre, "X Y".
main_centre() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$main_id" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    echo "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))"
}
main_width() { xdotool getwindowgeometry --shell "$main_id" | sed -n 's/^WIDTH=//p'; }
# Within two pixels of the primary screen's centre.
main_centred_on_primary() {
    local x y
    read -r x y <<<"$(main_centre)"
    [ $((x > 512 ? x - 512 : 512 - x)) -le 2 ] && [ $((y > 384 ? y - 384 : 384 - y)) -le 2 ]
}

first_screen=1024x768+0+0
second_screen=1280x1024+1024+0
# slide_in AREA PLACE: the slide now on the screen stands at PLACE within
# AREA; the grab is left in $work/screen.png.
slide_in() { grab_screen "$work/screen.png" && [ "$(extent_not_black "$work/screen.png" "$1")" = "$2" ]; }
# only_colour AREA COLOUR: every pixel of AREA in the last grab is COLOUR.
only_colour() {
    [ "$(convert "$work/screen.png" -crop "$1" +repage -unique-colors -format '%w %[hex:p{0,0}]' info: 2>/dev/null)" \
        = "1 ${2#\#}" ]
}
# Every pixel of AREA in the last grab is the root window's own colour.
untouched() { only_colour "$1" "$background"; }
# The big red picture fills AREA; the grab is left in $work/screen.png.
red_fills() { grab_screen "$work/screen.png" && only_colour "$1" "$red"; }

# AREA PLACE: PLACE (WxH+X+Y within AREA) on the whole screen.
on_screen() {
    local area_x area_y width height x y
    IFS='x+' read -r _ _ area_x area_y <<<"$1"
    IFS='x+' read -r width height x y <<<"$2"
    echo "${width}x${height}+$((area_x + x))+$((area_y + y))"
}

# slide_exact WHAT AREA PLACE OTHER: the exact picture stands at PLACE within
# AREA, copied pixel for pixel, and the area OTHER is untouched.
slide_exact() {
    if ! wait_for 80 slide_in "$2" "$3"; then
        fail "$1: no slide at $3 (the screen holds $(extent_not_black "$work/screen.png" "$2"))"
        return 1
    fi
    pass "$1: the slide is centred on the screen's pixels"
    convert "$work/screen.png" -crop "$(on_screen "$2" "$3")" +repage "$work/copy.png"
    local differing
    differing=$(compare -metric AE "$work/copy.png" "$work/show/exact.png" null: 2>&1)
    [ "$differing" = 0 ] && pass "$1: the slide is copied pixel for pixel" \
        || fail "$1: $differing pixels of the slide differ from the picture"
    untouched "$4" && pass "$1: the other screen is untouched" || fail "$1: the show covers the other screen too"
}

# show_from WHAT X Y AREA PLACE OTHER: the main window moved to X, Y (server
# pixels), a show started from it stands on AREA and is ended with Esc; the
# main window comes back where it was.
show_from() {
    xdotool windowmove "$main_id" "$2" "$3"
    sleep 0.5
    local before
    before=$(main_centre)
    focus_main
    xdotool key F8
    slide_exact "$1" "$4" "$5" "$6"
    xdotool key Escape
    wait_for 50 main_visible && [ "$(main_centre)" = "$before" ] && pass "$1: the main window comes back where it was" \
        || fail "$1: the main window came back at centre $(main_centre), not $before"
}

start_xorg_dummy
two_screens
use_private_home
make_show
start_lumaro
single_width=$(main_width)

main_centred_on_primary && pass "the main window starts centred on the primary screen" \
    || fail "the main window starts at centre $(main_centre), not on the primary's (512 384)"

xdotool windowmove "$main_id" 1500 300
sleep 0.5
focus_main
xdotool key F8
wait_for 50 main_hidden && pass "F8 starts the show" || fail "no show started"
slide_exact "on the second screen" "$second_screen" 300x200+490+412 "$first_screen"

xrandr --output DUMMY1 --off
wait_for 80 red_fills "$first_screen" && pass "after the unplug the next slide is fitted to the first screen" \
    || fail "the slide after the unplug is not fitted to the first screen ($(extent_not_black "$work/screen.png" "$first_screen"))"
wait_for 80 slide_in "$first_screen" 300x200+362+284 && pass "and the one after it is centred on the first screen" \
    || fail "the second slide after the unplug is not centred on the first screen"

xdotool key Escape
wait_for 50 main_visible && pass "Esc ends the show with the main window back" || fail "the main window stayed hidden"
kill -0 "$lumaro_pid" 2>/dev/null && pass "the program still runs" || fail "the program is gone"
main_centred_on_primary && pass "the main window, its screen gone, comes back centred on the primary" \
    || fail "the main window came back at centre $(main_centre)"

xrandr --output DUMMY1 --mode 1280x1024e2e --right-of DUMMY0
sleep 1
show_from "plugged in again" 1500 300 "$second_screen" 300x200+490+412 "$first_screen"

# 1x beside 2x: Qt doubles the primary screen, the second stays at 1. The
# main window, a dialog, starts twice its size.
stop_process "$lumaro_pid"
start_lumaro QT_SCREEN_SCALE_FACTORS="DUMMY0=2"
[ "$(main_width)" -ge $((2 * single_width - 4)) ] && pass "the main window doubles on the doubled screen" \
    || fail "the main window is $(main_width) wide on the doubled screen, $single_width at 1: no doubling"
show_from "on the doubled screen" 200 200 "$first_screen" 300x200+362+284 "$second_screen"
show_from "on the single screen beside it" 1500 300 "$second_screen" 300x200+490+412 "$first_screen"

finish
