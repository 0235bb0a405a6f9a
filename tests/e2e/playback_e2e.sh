#!/usr/bin/env bash
# End to end under Xvfb with real key events (xdotool): a show of three
# pictures of our own (red, green, blue) at a delay of 1 s, loop on. Which
# slide is on the screen is read from the screen's centre pixel.
#   - F8 starts the show and the slides advance by themselves;
#   - Space pauses (the Scroll Lock light goes on where the server has the
#     indicator) and the slide stays;
#   - Enter while paused shows the next slide at once, and the show stays paused;
#   - Backspace shows the previous slide at once;
#   - Space resumes (the light goes off) and the slides advance again;
#   - Esc ends the show: the main window is back and the light is off;
#   - a second show ended while paused puts the light back;
#   - typing w or Ctrl+S stops a show as F8 and Pause do;
#   - a picture that cannot be opened asks whether to go on, in a box that
#     stands above the show, and No ends the show.
# Usage: playback_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"

red='#C00000'
green='#00B000'
blue='#0000D0'
next_of() { case "$1" in "$red") echo "$green" ;; "$green") echo "$blue" ;; *) echo "$red" ;; esac; }

# The Scroll Lock indicator as the server reports it: on, off, or empty where
# the server has no such indicator.
light() { xset q | grep -o 'Scroll Lock: *[a-z]*' | awk '{print $3}'; }
light_is() { [ -z "$has_light" ] || [ "$(light)" = "$1" ]; }
check_light() {
    [ -z "$has_light" ] && return
    wait_for 10 light_is "$1" && pass "Scroll Lock light $1 $2" || fail "Scroll Lock light $(light), not $1, $2"
}

make_show() {
    mkdir -p "$work/show"
    convert -size 400x300 "xc:$red" "$work/show/red.png"
    convert -size 400x300 "xc:$green" "$work/show/green.png"
    convert -size 400x300 "xc:$blue" "$work/show/blue.png"
    printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=0\n\n[ImageFiles]\nred.png\ngreen.png\nblue.png\n' \
        >"$work/show/lumaro.dst"
}

play() {
    xdotool key F8
    wait_for 50 main_hidden && pass "F8 starts the show" || { fail "no show started"; return 1; }
    wait_for 50 showing "$red" && pass "the first slide is on the screen" || { fail "no first slide ($(centre_colour))"; return 1; }
    wait_for 30 showing "$green" && pass "the second slide follows after the delay" || fail "the slides do not advance"
    # Start the checks just after a change of slide, with a second to spare.
    wait_for 30 showing "$blue" || { fail "the third slide never came"; return 1; }

    xdotool key space
    sleep 0.3
    local held
    held=$(centre_colour)
    check_light on "after Space"
    sleep 2.5
    showing "$held" && pass "Space pauses: the slide stays" || fail "the show went on while paused ($(centre_colour))"

    local next
    next=$(next_of "$held")
    xdotool key Return
    wait_for 10 showing "$next" && pass "Enter while paused shows the next slide at once" \
        || fail "Enter showed $(centre_colour), not $next"
    sleep 2
    showing "$next" && pass "after Enter the show stays paused" || fail "the show went on after Enter"
    check_light on "after Enter"

    xdotool key BackSpace
    wait_for 10 showing "$held" && pass "Backspace shows the previous slide at once" \
        || fail "Backspace showed $(centre_colour), not $held"

    xdotool key space
    check_light off "after the second Space"
    wait_for 30 showing_other_than "$held" && pass "Space resumes the show" || fail "the show stayed paused"

    xdotool key Escape
    wait_for 50 main_visible && pass "Esc ends the show with the main window back" || fail "the main window stayed hidden"
    check_light off "after the show"
}

# A second show, ended while paused.
play_paused_end() {
    focus_main
    xdotool key F8
    wait_for 50 main_hidden && wait_for 50 showing "$red" || { fail "the second show did not start"; return 1; }
    xdotool key space
    check_light on "in the second show"
    sleep 0.5
    xdotool key Escape
    wait_for 50 main_visible && pass "Esc while paused ends the show" || fail "the paused show did not end"
    check_light off "after a show ended while paused"
}

# A show stopped by a typed character ($1 as xdotool names the keys).
stop_by_character() {
    focus_main
    xdotool key F8
    wait_for 50 main_hidden && wait_for 50 showing "$red" || { fail "the show for $1 did not start"; return 1; }
    xdotool key "$1"
    wait_for 50 main_visible && pass "$1 stops a show" || { fail "$1 did not stop the show"; return 1; }
    sleep 1.5
    main_visible && pass "the show stopped by $1 stays stopped" || fail "a show started again after $1"
}

# The colour at the middle of the box is the box's own, not the slide's.
question_on_top() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$(question_window)" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    local middle
    middle=$(colour_at $((X + WIDTH / 2)) $((Y + HEIGHT / 2)))
    [ -n "$middle" ] && [ "$middle" != "$red" ]
}

question_above_show() {
    printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=0\n\n[ImageFiles]\nred.png\nmissing.png\n' \
        >"$work/show/lumaro.dst"
    focus_main
    xdotool key F8
    wait_for 50 main_hidden || { fail "the show with a missing picture did not start"; return 1; }
    wait_for 50 question_up && pass "a missing picture asks whether to go on" \
        || { fail "no question for the missing picture"; return 1; }
    question_on_top && pass "the question stands above the show" || fail "the question is behind the show"
    xdotool key n
    wait_for 50 main_visible && pass "No ends the show with the main window back" || fail "the show went on after No"
}

start_xvfb 1280 1024
use_private_home
has_light=$(light)
[ -z "$has_light" ] && echo "note: this X server has no Scroll Lock indicator; the light is not checked"

make_show
start_lumaro
focus_main
play && play_paused_end && stop_by_character w && stop_by_character ctrl+s && question_above_show

finish
