#!/usr/bin/env bash
# End to end under Xvfb with real key events (xdotool) and real processes:
#   - a second start brings the running copy forward (also while a show has
#     its window hidden) and ends with status 0 without a window of its own;
#   - F8 starts a show on its release, not on its press; F8 during the show
#     ends it, and its release does not start it again; Alt+F8 does nothing;
#   - F2 asks the distribution question, which Esc does not answer and N
#     answers No;
#   - a mouse click on the Start button starts a show.
# Usage: main_window_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"

describe_failure() {
    echo "  visible windows:"
    xdotool search --onlyvisible --name '' 2>/dev/null | while read -r w; do
        echo "    $w '$(xdotool getwindowname "$w")'"
    done
}

# A long show: one picture held for a minute, looped.
make_show() {
    mkdir -p "$work/show"
    convert -size 160x120 gradient:navy-orange "$work/show/slide.png"
    printf '[Settings]\nname=e2e\ndelay=60\nloop=1\ndisplay name=0\n\n[ImageFiles]\nslide.png\n' \
        >"$work/show/lumaro.dst"
}

check_second_start() {
    local status
    (cd "$work/show" && timeout 20 "$lumaro") >"$work/second.log" 2>&1
    status=$?
    [ "$status" -eq 0 ] && pass "second start exits 0" || fail "second start exited $status"
    [ "$(lumaro_windows | wc -l)" -eq 1 ] && pass "second start made no window" \
        || fail "$(lumaro_windows | wc -l) visible Lumaro windows after the second start"
    kill -0 "$lumaro_pid" 2>/dev/null && pass "the first copy still runs" || fail "the first copy ended"
}

check_f8() {
    focus_main
    xdotool keydown F8
    sleep 1
    main_visible && pass "F8 held starts nothing" || fail "F8 started the show on its press"
    xdotool keyup F8
    wait_for 50 main_hidden && pass "F8 released starts the show" || { fail "F8 release started no show"; return; }

    # The running copy's window is hidden by the show; a second start brings it back.
    (cd "$work/show" && timeout 20 "$lumaro") >"$work/third.log" 2>&1
    local status=$?
    [ "$status" -eq 0 ] && pass "second start during a show exits 0" || fail "second start during a show exited $status"
    wait_for 50 main_visible && pass "second start shows the hidden main window" \
        || fail "the main window stayed hidden"

    # Back to the show's own keys: focus the backdrop (any visible window that is not the main window).
    sleep 0.5
    xdotool keydown F8
    sleep 1
    main_visible && pass "F8 during the show ends it" || { fail "F8 did not end the show"; xdotool keyup F8; return; }
    xdotool keyup F8
    sleep 2
    main_visible && pass "the release of the stopping F8 starts nothing" || fail "the show started again on release"
}

check_alt_f8() {
    focus_main
    xdotool key alt+F8
    sleep 1.5
    main_visible && pass "Alt+F8 does nothing" || fail "Alt+F8 started a show"
}

check_f2() {
    focus_main
    xdotool key F2
    wait_for 50 question_up && pass "F2 asks the distribution question" || { fail "F2 showed no question"; return; }
    # A Yes/No question takes an explicit answer: Esc is none.
    xdotool key Escape
    sleep 1
    question_up && pass "Esc does not answer the question" || fail "Esc closed the question"
    xdotool key n
    wait_for 50 question_gone && pass "No closes the question" || fail "the question stayed"
}

# The Start button's centre, from the main window's place: the panel fills the
# window below its menu bar, and the button's middle stands 75 of the panel's
# 195 dialog units above its bottom edge, half-way across.
click_start() {
    local x y
    eval "$(xdotool getwindowgeometry --shell "$main_id")"
    x=$((X + WIDTH * 111 / 225))
    y=$((Y + HEIGHT - (HEIGHT - 22) * 75 / 195))
    xdotool mousemove "$x" "$y" click 1
}

check_start_click() {
    focus_main
    click_start
    wait_for 50 main_hidden && pass "a click on Start starts the show" || { fail "a click on Start started no show"; return; }
    sleep 0.5
    xdotool key Escape
    wait_for 50 main_visible && pass "Esc ends the clicked show" || fail "the clicked show did not end"
}

start_xvfb 1280 1024
export QT_QPA_PLATFORM=xcb
use_private_home

make_show
start_lumaro
check_second_start
check_alt_f8
check_f2
check_start_click
check_f8

finish
