#!/usr/bin/env bash
# End to end under Xvfb on a session bus of its own (dbus-run-session) where
# a stand-in desktop screen saver owns org.freedesktop.ScreenSaver and writes
# down every call (fake_screensaver.py):
#   - a show takes one hold, named "Lumaro", when it starts;
#   - Esc gives that same hold back, and the main window is back;
#   - a second show, ended by No to its question about a missing picture,
#     takes a hold of its own and gives it back too;
#   - while the bus holds the screen, the X server's own saver is left alone.
# Usage: screen_awake_bus_e2e.sh <lumaro executable> <saver-state probe>
set -uo pipefail

if [ -z "${LUMARO_E2E_OWN_BUS:-}" ]; then
    LUMARO_E2E_OWN_BUS=1 exec dbus-run-session -- "$0" "$@"
fi

lumaro=$(realpath "$1")
saver_state=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
source "$here/e2e_support.sh"
service_pid=

stop_own_processes() { stop_process "$service_pid"; }

record="$work/calls"
describe_failure() { echo "calls so far:"; cat "$record" 2>/dev/null; }

calls() { grep -v '^ready$' "$record" 2>/dev/null; }
calls_are() { [ "$(calls | tr '\n' ';')" = "$1" ]; }

# make_show PICTURE...: a show of these pictures, loop on.
make_show() {
    mkdir -p "$work/show"
    convert -size 200x150 xc:'#C00000' "$work/show/red.png"
    convert -size 200x150 xc:'#00B000' "$work/show/green.png"
    { printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=0\n\n[ImageFiles]\n'; printf '%s\n' "$@"; } \
        >"$work/show/lumaro.dst"
}

start_show() {
    focus_main
    xdotool key F8
    wait_for 50 main_hidden
}

start_xvfb 640 480
use_private_home

/usr/bin/python3 "$here/fake_screensaver.py" "$record" 2>"$work/service.log" &
service_pid=$!
wait_for 100 grep -qsx ready "$record" || { echo "the stand-in screen saver never came up" >&2; cat "$work/service.log" >&2; exit 1; }

make_show red.png green.png
start_lumaro
calls_are "" && pass "no hold before a show" || fail "a hold before any show"
# The X server's own saver on a short time-out.
xset s 1

start_show || { fail "no show started"; exit 1; }
wait_for 50 calls_are "Inhibit 1 Lumaro|Slide show;" && pass "the show takes a hold on the session bus" \
    || fail "no hold, or not one, at the start of the show"
sleep 2
[ "$("$saver_state")" = on ] && pass "the X server's own saver is left to the desktop" \
    || fail "the X server's saver is held as well as the bus's"
xdotool key Escape
wait_for 50 main_visible && pass "Esc ends the show" || fail "Esc did not end the show"
wait_for 50 calls_are "Inhibit 1 Lumaro|Slide show;UnInhibit 1;" && pass "Esc gives the hold back" \
    || fail "the hold was not given back after Esc"

make_show red.png missing.png
start_show || { fail "the second show did not start"; exit 1; }
wait_for 50 question_up || { fail "no question about the missing picture"; exit 1; }
xdotool key n
wait_for 50 main_visible && pass "No ends the second show" || fail "the second show went on after No"
wait_for 50 calls_are "Inhibit 1 Lumaro|Slide show;UnInhibit 1;Inhibit 2 Lumaro|Slide show;UnInhibit 2;" \
    && pass "the second show takes its own hold and gives it back" || fail "the second show's hold does not pair up"

finish
