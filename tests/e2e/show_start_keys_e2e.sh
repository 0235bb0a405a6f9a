#!/usr/bin/env bash
# End to end under Xvfb with real key events (xdotool): keys typed at the
# very start of a show, while its first picture (24 megapixels, slow to
# decode) is still being decoded and no slide is on the screen yet, reach
# the show:
#   - Esc typed right after the Start ends the show before the second slide;
#   - Space typed right after the Start leaves the first slide paused;
#   - Esc typed right after a question before the first slide is answered
#     Yes ends the show before the second slide;
#   - Backspace and Esc typed together while the slow picture is decoded:
#     the step back lands on a picture that does not load, whose boxes are
#     answered with their own keys; the Esc, typed before them, is the
#     show's and ends it before the slow picture is shown.
# Usage: show_start_keys_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"

first='#C00000' # the slow first picture
second='#00B000'

describe_failure() { echo "  the screen's centre: $(centre_colour)"; }

make_show() {
    mkdir -p "$work/show"
    convert -size 6000x4000 "xc:$first" "$work/show/first.png"
    convert -size 400x300 "xc:$second" "$work/show/second.png"
    printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=0\n\n[ImageFiles]\nfirst.png\nsecond.png\n' \
        >"$work/show/lumaro.dst"
}

# Waits up to 30 s for the main window to come back, and sets seen when the
# screen's centre showed the colour $1 meanwhile.
watch_until_main_back() {
    seen=
    for _ in $(seq 300); do
        main_visible && break
        showing "$1" && seen=1
        sleep 0.1
    done
}

# Starts a show with F8 and types $1 as soon as the main window is gone.
start_and_type() {
    focus_main
    xdotool key F8
    wait_for 50 main_hidden || { fail "F8 started no show"; return 1; }
    xdotool key "$1"
    showing "$first" && echo "note: the first slide was up before $1 was typed; this run proves less"
    return 0
}

# Esc before the first slide: the show ends, and the second slide never comes.
esc_at_start() {
    start_and_type Escape || return 1
    watch_until_main_back "$second"
    main_visible && pass "Esc typed before the first slide ends the show" \
        || { fail "the show went on after Esc"; xdotool key Escape; wait_for 50 main_visible; return 1; }
    [ -z "$seen" ] && pass "the show ended before the second slide" || fail "the second slide was shown"
}

# Space before the first slide: the first slide comes and stays.
space_at_start() {
    start_and_type space || return 1
    wait_for 300 showing "$first" || { fail "no first slide ($(centre_colour))"; return 1; }
    sleep 3
    showing "$first" && pass "Space typed before the first slide leaves it paused" \
        || fail "the show went on after Space ($(centre_colour))"
    xdotool key Escape
    wait_for 50 main_visible && pass "Esc then ends the paused show" || fail "the paused show did not end"
}

# A missing picture before the slow one: its question is answered Yes, and
# Esc follows at once, while the slow picture is decoded.
esc_after_question() {
    printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=0\n\n[ImageFiles]\nmissing.png\nfirst.png\nsecond.png\n' \
        >"$work/show/lumaro.dst"
    focus_main
    xdotool key F8
    wait_for 50 question_up || { fail "no question for the missing picture"; return 1; }
    xdotool key y
    wait_for 50 question_gone || { fail "Yes did not answer the question"; return 1; }
    xdotool key Escape
    watch_until_main_back "$second"
    main_visible && pass "Esc typed after a question ends the show" \
        || { fail "the show went on after Esc"; xdotool key Escape; wait_for 50 main_visible; return 1; }
    [ -z "$seen" ] && pass "the show ended before the second slide" || fail "the second slide was shown"
}

window_gone() { ! lumaro_windows | grep -qx "$1"; }

# Answers with Return (OK, or Yes as the default) the boxes of one picture
# that does not load, its own message and the question, as they come up;
# prints how many were answered. A show that lost its Esc would go on asking.
answer_boxes() {
    local answered=0 box
    while [ "$answered" -lt 2 ] && wait_for 30 question_up; do
        box=$(question_window)
        xdotool key Return
        wait_for 50 window_gone "$box" || break
        answered=$((answered + 1))
    done
    echo "$answered"
}

backspace_esc_before_a_bad_picture() {
    printf 'not a picture\n' >"$work/show/broken.png"
    printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=0\n\n[ImageFiles]\nsecond.png\nfirst.png\nbroken.png\n' \
        >"$work/show/lumaro.dst"
    focus_main
    xdotool key F8
    wait_for 100 showing "$second" || { fail "no first slide ($(centre_colour))"; return 1; }
    xdotool key BackSpace Escape
    showing "$first" && echo "note: the slow picture was up before the keys were typed; this run proves less"
    local answered
    answered=$(answer_boxes)
    [ "$answered" -gt 0 ] && pass "the boxes of the picture that does not load answer their keys ($answered)" \
        || { fail "no box for the picture that does not load"; return 1; }
    watch_until_main_back "$first"
    main_visible && pass "Esc typed with Backspace ends the show after the boxes" \
        || { fail "the show went on after the boxes: the Esc was lost"; xdotool key Escape; wait_for 50 main_visible; return 1; }
    [ -z "$seen" ] && pass "the show ended before the slow picture" || fail "the slow picture was shown"
}

start_xvfb 1280 1024
use_private_home

make_show
start_lumaro
esc_at_start
space_at_start
esc_after_question
backspace_esc_before_a_bad_picture

finish
