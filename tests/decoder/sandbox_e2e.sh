#!/usr/bin/env bash
# End to end under Xvfb with real keys: the program decoding through its
# sandboxed helper, here the build with test hooks, so that a picture file
# can make the helper hang, crash, run out of memory or break its sandbox:
#   - Esc typed while a decode would take a minute ends the show within a
#     second and the main window is back;
#   - a show of good pictures and hostile ones plays to its end: each hostile
#     picture gets its message and its question, in the order of the show,
#     and every good picture after it is shown.
# Usage: sandbox_e2e.sh <lumaro executable> <helper with test hooks>
set -uo pipefail

source "$(dirname "$0")/../e2e/e2e_support.sh"

# The program beside the hooked helper, which it finds as its own.
mkdir -p "$work/bin"
ln "$(realpath "$1")" "$work/bin/lumaro" 2>/dev/null || cp "$(realpath "$1")" "$work/bin/lumaro"
cp "$(realpath "$2")" "$work/bin/lumaro-decoder"
lumaro=$work/bin/lumaro

red='#C00000'
green='#00B000'
blue='#0000C0'

describe_failure() { echo "  the screen's centre: $(centre_colour), a slide's corner: $(corner_colour), windows: $(lumaro_windows | wc -l)"; }

make_pictures() {
    mkdir -p "$work/show"
    convert -size 400x300 "xc:$red" "$work/show/red.png"
    convert -size 400x300 "xc:$green" "$work/show/green.png"
    convert -size 400x300 "xc:$blue" "$work/show/blue.png"
    printf 'LUMARO-HOOK sleep 60\n' >"$work/show/minute.png"
    printf 'LUMARO-HOOK crash\n' >"$work/show/crash.png"
    printf 'LUMARO-HOOK write %s\n' "$work/escaped" >"$work/show/write.png"
    printf 'LUMARO-HOOK allocate\n' >"$work/show/huge.png"
    printf 'not a picture\n' >"$work/show/junk.png"
}

# show_of DELAY PICTURE...
show_of() {
    local delay=$1
    shift
    { printf '[Settings]\nname=e2e\ndelay=%s\nloop=0\ndisplay name=0\n\n[ImageFiles]\n' "$delay"; printf '%s\n' "$@"; } \
        >"$work/show/lumaro.dst"
}

# The colour near a slide's top left corner: inside every 400 x 300 slide,
# outside a message box centred on the screen.
corner_colour() { colour_at $((screen_width / 2 - 180)) $((screen_height / 2 - 130)); }
slide_is() { [ "$(corner_colour)" = "$1" ]; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

esc_during_a_long_decode() {
    show_of 1 red.png minute.png green.png
    focus_main
    xdotool key F8
    wait_for 100 showing "$red" || { fail "no first slide ($(centre_colour))"; return 1; }
    # The minute-long decode starts as the first slide goes up; past its
    # first second a stop ends it at once.
    sleep 2
    local typed
    typed=$(now_ms)
    xdotool key Escape
    wait_for 100 main_visible || { fail "the show did not end after Esc"; return 1; }
    local took=$(($(now_ms) - typed))
    [ "$took" -le 1000 ] && pass "Esc during a minute-long decode ended the show in $took ms" \
        || fail "Esc during a minute-long decode took $took ms"
    question_gone && pass "no question for the abandoned picture" || fail "a question came up"
}

# Answers the two boxes of a hostile picture (its message, then Yes to the
# question) and checks that the colour $1 follows them on the screen.
answer_pair_then_see() {
    local box
    for which in message question; do
        wait_for 100 question_up || { fail "no $which box before $1"; return 1; }
        box=$(question_window)
        xdotool key Return
        wait_for 50 window_gone "$box" || { fail "the $which box before $1 did not go"; return 1; }
    done
    [ -z "$1" ] && return 0
    wait_for 100 slide_is "$1" || { fail "$1 did not follow the boxes ($(corner_colour))"; return 1; }
}

window_gone() { ! lumaro_windows | grep -qx "$1"; }

mixed_show() {
    show_of 3 red.png crash.png green.png write.png junk.png huge.png blue.png
    sleep 1 # the main window settles after the last show
    focus_main
    xdotool key F8
    wait_for 100 slide_is "$red" || { fail "no first slide ($(corner_colour))"; return 1; }
    answer_pair_then_see "$green" || return 1
    pass "a crashing decode asked its question and the next picture was shown"
    answer_pair_then_see "" && answer_pair_then_see "" && answer_pair_then_see "$blue" || return 1
    pass "the sandbox breaker, the junk and the over-memory picture asked in order; the last picture was shown"
    [ ! -e "$work/escaped" ] && pass "the helper wrote nothing outside" || fail "the helper wrote $work/escaped"
    wait_for 100 main_visible && pass "the show played to its end" || fail "the show did not end"
}

start_xvfb 1280 1024
use_private_home
make_pictures
show_of 1 red.png minute.png green.png # the show the program starts with
start_lumaro
esc_during_a_long_decode
mixed_show

finish
