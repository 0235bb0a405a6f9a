#!/usr/bin/env bash
# End to end under Xvfb: a show whose distribution header asks for a fade of
# three seconds. Mid-fade the screen holds a mix of the two slides' colours
# (every channel between the two, summing as a linear mix does); Enter
# during the fade completes it at once and goes on to the next slide; Esc
# during a fade ends the show at once.
# Usage: fade_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"

readonly red="#C00000" blue="#0000C0" green="#00C000" black="#000000"

make_show() {
    mkdir -p "$work/show"
    convert -size 400x300 "xc:$red" "$work/show/red.png"
    convert -size 400x300 "xc:$blue" "$work/show/blue.png"
    convert -size 400x300 "xc:$green" "$work/show/green.png"
    printf "[Settings]\nname=e2e\ndelay=1\nloop=0\ndisplay name=0\nfade=3000\n\n[ImageFiles]\n%b\n" \
        "red.png\nblue.png\ngreen.png" \
        >"$work/show/lumaro.dst"
}

# A colour #RRGGBB mixing red and blue: green 0, red and blue each strictly
# between 0 and C0, together C0 within two steps.
is_mix() {
    local r=$((16#${1:1:2})) g=$((16#${1:3:2})) b=$((16#${1:5:2}))
    [ "$g" -eq 0 ] && [ "$r" -gt 0 ] && [ "$r" -lt 192 ] && [ "$b" -gt 0 ] && [ "$b" -lt 192 ] \
        && [ $((r + b)) -ge 190 ] && [ $((r + b)) -le 194 ]
}
mixing() { mixed=$(centre_colour); is_mix "$mixed"; }
mixed=
greenish() { local now; now=$(centre_colour); [ -n "$now" ] && [ "${now:3:2}" != 00 ]; }
no_red() { local now; now=$(centre_colour); [ -n "$now" ] && [ "${now:1:2}" = 00 ]; }

start_show() {
    focus_main
    xdotool key F8
    wait_for 50 main_hidden || { fail "F8 started no show"; return 1; }
}

start_xvfb 640 480
use_private_home
make_show
start_lumaro

start_show
wait_for 100 showing "$red" && pass "the first slide faded in from black" || fail "red never came up"
if wait_for 60 mixing; then
    pass "mid-fade the screen holds a mix of the two slides: $mixed"
    grab_screen "$work/mid.png"
    corner=$(colour_at 130 100) # inside both slides, as they have one place
    is_mix "$corner" && pass "the whole slide is mixed ($corner at its corner)" \
        || fail "the slide's corner is $corner mid-fade"
    [ "$(colour_at 10 10)" = "$black" ] && pass "the backdrop stays black" || fail "backdrop $(colour_at 10 10)"
    xdotool key Return
    local_start=$(date +%s%N)
    wait_for 5 no_red && pass "Enter during the fade took the old slide away at once ($(centre_colour))" \
        || fail "Enter during the fade: $(centre_colour)"
    # Blue's delay is a second: the next fade begins well before it would end.
    wait_for 20 greenish
    after_ms=$((($(date +%s%N) - local_start) / 1000000))
    [ "$after_ms" -lt 800 ] && pass "and the next slide began to fade in without its delay (${after_ms} ms)" \
        || fail "the slide after Enter began after ${after_ms} ms: $(centre_colour)"
    wait_for 45 showing "$green" && pass "and stands alone when its fade is over" || fail "green: $(centre_colour)"
else
    fail "no mixed colour seen during the fade (last $mixed)"
fi
wait_for 40 main_visible && pass "the show ended after its last slide" || fail "the main window did not come back"

start_show
wait_for 30 showing_other_than "$black"
xdotool key Escape
wait_for 10 main_visible && pass "Esc during a fade ends the show at once" \
    || fail "Esc during a fade did not end the show"

finish
