#!/usr/bin/env bash
# End to end under real window managers on Xvfb: IceWM (its own task bar),
# xfwm4 with xfce4-panel (on a D-Bus session of its own) and openbox.
# - A picture of the screen's own size fills every pixel while it is shown,
#   the panels' rows included, and the rows away from a question box stay
#   covered while the box is up (a missing picture asks whether to go on).
# - The show's windows carry the program's title and window class, the class
#   the desktop entry names.
# - Under openbox: the window manager's close (wmctrl -c) and Alt+F4 on the
#   backdrop end the show as Esc does, the main window comes back and the
#   program is still running 5 s later; the screen is one colour (black)
#   between F8 and the first slide of a slow first picture; and an S typed
#   right after the Esc that stops a show starts the next one.
# A window manager that is not installed is skipped with a message.
# Usage: window_managers_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"
desktop_entry="$(dirname "$0")/../../dist/org.tessaline.Lumaro.desktop"

picture_colour='#3060C0'
wm_pids=()

stop_own_processes() {
    local pid
    for pid in "${wm_pids[@]}"; do stop_process "$pid"; done
    wm_pids=()
    if [ -n "${DBUS_SESSION_BUS_PID:-}" ]; then
        kill "$DBUS_SESSION_BUS_PID" 2>/dev/null
        unset DBUS_SESSION_BUS_PID DBUS_SESSION_BUS_ADDRESS
    fi
}

# start_in_background COMMAND...: a window manager or panel, stopped with the others.
start_in_background() {
    "$@" >"$work/$1.log" 2>&1 &
    wm_pids+=($!)
}

# The number of screen rows in the grab $1 where some pixel is not the
# picture's colour, counting only the rows outside $2 (FIRST-LAST, optional).
uncovered_rows() {
    convert "$1" -fill black -opaque "$picture_colour" -fill white +opaque black -scale "1x$screen_height!" \
        -depth 8 txt:- | tail -n +2 | awk -F'[,:]' -v skip="${2:-}" '
        BEGIN { split(skip, r, "-") }
        !/#000000/ && !(skip != "" && $2 >= r[1] && $2 <= r[2]) { n++ }
        END { print n + 0 }'
}

make_show() {
    mkdir -p "$work/show"
    convert -size "${screen_width}x${screen_height}" "xc:$picture_colour" "$work/show/full.png"
    # A show that holds the full picture for its delay, then asks about a
    # missing picture over it.
    printf '[Settings]\nname=e2e\ndelay=3\nloop=0\ndisplay name=0\n\n[ImageFiles]\nfull.png\nfull.png\nmissing.png\n' \
        >"$work/show/lumaro.dst"
}

# The rows the box and its frame take, as FIRST-LAST: the window's own rows
# and the frame's extents above and below it (_NET_FRAME_EXTENTS).
question_rows() {
    local id y h extents
    id=$(question_window) || return 1
    y=$(xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left Y/ { print $NF }')
    h=$(xwininfo -id "$id" 2>/dev/null | awk '/Height/ { print $NF }')
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')
    [ -n "$y" ] && [ -n "$h" ] || return 1
    awk -v y="$y" -v h="$h" -v e="${extents:-0, 0, 0, 0}" \
        'BEGIN { split(e, x, ", "); printf "%d-%d\n", y - x[3], y + h - 1 + x[4] }'
}

check_cover() { # window manager
    local wm=$1
    focus_main
    xdotool key F8
    wait_for 50 main_hidden || { fail "$wm: F8 started no show"; return 1; }
    wait_for 50 showing "$picture_colour" || { fail "$wm: the picture never came"; return 1; }
    sleep 0.5
    grab_screen "$work/$wm-shown.png"
    local rows
    rows=$(uncovered_rows "$work/$wm-shown.png")
    [ "$rows" = 0 ] && pass "$wm: the picture fills every row of the screen" \
        || fail "$wm: $rows rows of the screen are not the picture"
    check_window_names "$wm"
    wait_for 80 question_up || { fail "$wm: no question about the missing picture"; return 1; }
    sleep 0.5
    grab_screen "$work/$wm-question.png"
    local box
    box=$(question_rows)
    rows=$(uncovered_rows "$work/$wm-question.png" "$box")
    [ "$rows" = 0 ] && pass "$wm: with the question up, every row away from it is still the picture" \
        || fail "$wm: with the question up, $rows rows away from it (rows $box) are not the picture"
    xdotool key n
    wait_for 50 main_visible && pass "$wm: No ends the show, the main window back" \
        || fail "$wm: the main window did not come back after No"
}

check_window_names() { # window manager
    local id class
    id=$(backdrop_window) || { fail "$1: no backdrop in the full-screen state"; return 1; }
    [ "$(xprop -id "$id" WM_NAME | sed 's/.*= //')" = '"Lumaro"' ] && pass "$1: the backdrop is titled Lumaro" \
        || fail "$1: the backdrop's title: $(xprop -id "$id" WM_NAME)"
    wait_for 20 bash -c "xprop -id $id _NET_WM_ICON | grep -q 'Icon ('" && pass "$1: the backdrop carries the program's icon" \
        || fail "$1: the backdrop has no icon"
    class=$(xprop -id "$id" WM_CLASS | sed 's/.*", "//; s/"$//')
    [ -n "$class" ] && [ "$class" = "$(sed -n 's/^StartupWMClass=//p' "$desktop_entry")" ] \
        && pass "$1: the window class $class is the desktop entry's" \
        || fail "$1: window class '$class' is not the desktop entry's StartupWMClass"
}

# close_ends_show HOW: the backdrop closed by the window manager ends the show.
close_ends_show() {
    local how=$1 id
    focus_main
    xdotool key F8
    wait_for 50 main_hidden && wait_for 50 showing "$picture_colour" || { fail "openbox: no show for $how"; return 1; }
    id=$(backdrop_window) || { fail "openbox: no backdrop to close"; return 1; }
    case $how in
        wmctrl) wmctrl -i -c "$id" ;;
        alt+F4) xdotool windowfocus --sync "$id" 2>/dev/null; xdotool key alt+F4 ;;
    esac
    wait_for 50 main_visible && pass "openbox: $how on the backdrop ends the show, the main window back" \
        || { fail "openbox: after $how on the backdrop the main window did not come back"; return 1; }
    sleep 5
    kill -0 "$lumaro_pid" 2>/dev/null && main_visible && pass "openbox: the program still runs 5 s after $how" \
        || fail "openbox: the program did not survive $how"
}

# Between F8 and a slow first picture the screen is black, nothing of what
# stood there before.
black_before_first_slide() {
    # Noise does not compress: a large PNG of it takes a while to decode, the
    # more so at 16 bits a sample (half a second in an optimised build).
    convert -size 6000x4000 xc: +noise Random -depth 16 "$work/show/slow.png"
    printf '[Settings]\nname=e2e\ndelay=30\nloop=1\ndisplay name=0\n\n[ImageFiles]\nslow.png\n' >"$work/show/lumaro.dst"
    focus_main
    xdotool key F8
    # The backdrop is up for a fraction of a second before the first slide:
    # each look is one grab and one reading of it, and the first starts as
    # soon as the main window is gone.
    wait_for 100 main_unmapped || { fail "openbox: F8 started no show of the slow picture"; return 1; }
    local grabs=0 black=0 other="" colours centre
    for _ in $(seq 40); do
        grab_screen "$work/early.png"
        read -r colours centre < <(convert "$work/early.png" -depth 8 \
            -format "%k %[hex:p{$((screen_width / 2)),$((screen_height / 2))}]\n" info:)
        [ "$centre" != 000000 ] && [ "$colours" != 1 ] && break
        grabs=$((grabs + 1))
        if [ "$colours" = 1 ] && [ "$centre" = 000000 ]; then
            black=$((black + 1))
        else
            other="$colours colours"
        fi
    done
    [ "$grabs" -gt 0 ] && [ "$black" = "$grabs" ] \
        && pass "openbox: the screen is black in all $grabs grabs before the first slide" \
        || fail "openbox: $black of $grabs grabs before the first slide are black (${other:-none})"
    # The show loops (the panel keeps the settings it was started with): the
    # picture is decoded again now. An S typed right after the Esc that stops
    # the show reaches the main window's accelerators once it is back, and
    # starts the next show, however long the window manager takes to give
    # the main window the keyboard. Both keys go to the backdrop, typed with
    # no pause: a key typed once the backdrop is gone and before the main
    # window has the keyboard goes to no window of the program at all.
    local backdrop
    backdrop=$(backdrop_window) && wait_for 50 has_keyboard "$backdrop" \
        || { fail "openbox: the backdrop never had the keyboard"; return 1; }
    watch_main_window
    xdotool key --delay 0 Escape s
    # The main window comes back, maybe only for an instant, and goes again.
    wait_for 100 main_shown_then_hidden && wait_for 50 backdrop_window >/dev/null \
        && pass "openbox: S typed right after Esc starts the next show" \
        || fail "openbox: S typed right after Esc started no show"
    stop_process "$watch_pid"
    # The new backdrop may not have the keyboard yet: the key goes to it.
    local next_backdrop
    next_backdrop=$(backdrop_window) && xdotool windowfocus --sync "$next_backdrop" 2>/dev/null
    xdotool key Escape
    wait_for 50 main_visible || fail "openbox: Esc did not end the show S started"
}

# Records the main window's maps and unmaps from now on in $work/main.events,
# as the server reports them: polling could miss a window that is up for an
# instant. Returns once the recording runs.
watch_main_window() {
    stdbuf -oL xev -id "$main_id" -event structure -event property >"$work/main.events" 2>/dev/null &
    watch_pid=$!
    wm_pids+=("$watch_pid")
    xprop -id "$main_id" -f _LUMARO_TEST_MARK 8s -set _LUMARO_TEST_MARK watched
    wait_for 50 grep -q _LUMARO_TEST_MARK "$work/main.events"
}
# Whether the recorded main window was mapped and then unmapped again.
main_shown_then_hidden() {
    awk '/^MapNotify/ { mapped = 1 } mapped && /^UnmapNotify/ { found = 1 } END { exit !found }' "$work/main.events"
}

# Whether the main window is unmapped: cheaper to ask than main_hidden.
main_unmapped() { ! xwininfo -id "$main_id" 2>/dev/null | grep -q IsViewable; }

# Whether window $1 has the keyboard focus.
has_keyboard() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Waits for a window manager to announce itself on the root window.
window_manager_runs() {
    wait_for 50 bash -c "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'"
}

start_xvfb 1024 768
use_private_home
make_show

if command -v icewm >/dev/null; then
    start_in_background icewm
    window_manager_runs && sleep 1
    start_lumaro
    check_cover icewm
    stop_process "$lumaro_pid"; lumaro_pid=
    stop_own_processes
else
    echo "skipped: icewm is not installed"
fi

if command -v xfwm4 >/dev/null && command -v xfce4-panel >/dev/null && command -v dbus-launch >/dev/null; then
    eval "$(dbus-launch --sh-syntax)"
    # The panel would otherwise start an accessibility bus of its own that
    # outlives the test.
    export NO_AT_BRIDGE=1
    start_in_background xfwm4
    start_in_background xfce4-panel
    window_manager_runs && sleep 2
    start_lumaro
    check_cover xfwm4
    stop_process "$lumaro_pid"; lumaro_pid=
    stop_own_processes
else
    echo "skipped: xfwm4, xfce4-panel or dbus-launch is not installed"
fi

if command -v openbox >/dev/null && command -v wmctrl >/dev/null; then
    start_in_background openbox
    window_manager_runs && sleep 1
    printf '[Settings]\nname=e2e\ndelay=30\nloop=1\ndisplay name=0\n\n[ImageFiles]\nfull.png\n' >"$work/show/lumaro.dst"
    start_lumaro
    close_ends_show wmctrl
    close_ends_show alt+F4
    black_before_first_slide
    stop_process "$lumaro_pid"; lumaro_pid=
    stop_own_processes
else
    echo "skipped: openbox or wmctrl is not installed"
fi

finish
