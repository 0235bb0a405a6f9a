#!/usr/bin/env bash
# End to end on a bare Xvfb, no session bus: the X server's own saver, with a
# time-out of one second (xset s 1), read through the screen-saver extension
# (the probe given as the second argument):
#   - before a show the saver comes on after the time-out;
#   - during a show several times longer than the time-out it stays off;
#   - after the show it comes on again.
# Usage: screen_awake_x11_e2e.sh <lumaro executable> <saver-state probe>
set -uo pipefail

lumaro=$(realpath "$1")
saver_state=$(realpath "$2")
source "$(dirname "$0")/e2e_support.sh"

saver_is() { [ "$("$saver_state")" = "$1" ]; }
describe_failure() { echo "the saver is $("$saver_state")"; }

make_show() {
    mkdir -p "$work/show"
    convert -size 200x150 xc:'#C00000' "$work/show/red.png"
    convert -size 200x150 xc:'#00B000' "$work/show/green.png"
    printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=0\n\n[ImageFiles]\nred.png\ngreen.png\n' \
        >"$work/show/lumaro.dst"
}

# No session bus answers here: the X server is the only holder there is.
unset DBUS_SESSION_BUS_ADDRESS
start_xvfb 640 480
use_private_home

make_show
start_lumaro
xset s 1

wait_for 100 saver_is on && pass "before a show the saver comes on after its time-out" \
    || { fail "the saver never came on: nothing to hold off"; exit 1; }

focus_main
xdotool key F8
wait_for 50 main_hidden || { fail "no show started"; exit 1; }
came_on=0
for _ in $(seq 40); do
    saver_is off || came_on=1
    sleep 0.1
done
[ "$came_on" -eq 0 ] && pass "the saver stays off through a show four times its time-out" \
    || fail "the saver came on during the show"

xdotool key Escape
wait_for 50 main_visible && pass "Esc ends the show" || fail "Esc did not end the show"
wait_for 100 saver_is on && pass "after the show the saver comes on again" || fail "the saver stays off after the show"

finish
