#!/usr/bin/env bash
# End to end on Wayland: Lumaro as a client of Weston (Qt's wayland
# platform, no X display of its own). Weston runs on its X11 backend inside
# a private Xvfb, which gives it a seat: keys sent to its window with xdotool
# reach the focused Wayland client as real key events, and the Xvfb screen
# shows Weston's output. Windows are read from Weston's scene graph
# (weston-debug), colours from the screen.
#   - the main window comes up;
#   - F8 starts the show: a window of Lumaro covers the whole output, the
#     slides show in its middle and advance by themselves, the caption names
#     each slide at the bottom;
#   - Space pauses (the slide stays, its name in red) and Space resumes;
#   - Esc ends the show and the main window is back;
#   - a missing picture asks whether to go on, in a box that stands above
#     the show, and No ends the show;
#   - a second start hands over to the running copy, whose main window stays
#     on the screen (a client cannot bring back a window it minimised).
# A headless Weston (no seat, so no keys) checks start-up alone: the main
# window comes up there too, as Weston's screenshooter shows.
# Usage: wayland_e2e.sh <lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"
weston_pid=

stop_own_processes() { stop_process "$weston_pid"; }

width=1024
height=768
socket=lumaro-e2e
red='#C00000'
green='#00B000'
blue='#0000D0'

# Weston with its panel at the top (a show must cover it), without a lock
# screen, an idle blank or key repeat.
write_weston_config() {
    printf '[core]\nidle-time=0\n[shell]\npanel-position=top\nlocking=false\n[keyboard]\nrepeat-delay=60000\n' \
        >"$work/weston.ini"
}

# start_weston BACKEND [OPTION...]
start_weston() {
    local backend=$1; shift
    weston --config="$work/weston.ini" --backend="$backend" --socket="$socket" --width="$width" \
        --height="$height" --use-pixman --debug --log="$work/weston.log" "$@" >/dev/null 2>&1 &
    weston_pid=$!
    wait_for 100 test -S "$XDG_RUNTIME_DIR/$socket" \
        || { echo "Weston did not start" >&2; cat "$work/weston.log" >&2; exit 1; }
}

stop_weston() {
    stop_process "$lumaro_pid"
    stop_process "$weston_pid"
    lumaro_pid= weston_pid=
}

# The scene graph's windows of Lumaro (by its process), one line each:
# "title|x1,y1|x2,y2|layer".
windows() {
    WAYLAND_DISPLAY=$socket timeout 5 weston-debug scene-graph 2>/dev/null | awk -v pid="PID $lumaro_pid," '
        /^Layer / { layer = $4; sub(/\):$/, "", layer) }
        /role xdg_toplevel/ && index($0, pid) {
            match($0, /window \047[^\047]*\047/); title = substr($0, RSTART + 8, RLENGTH - 9); open = 1; next }
        open && /position:/ { gsub(/[(),]/, " "); print title "|" $2 "," $3 "|" $5 "," $6 "|" layer; open = 0 }'
}
# A window of Lumaro over the whole output, as a show's backdrop is.
covered() { windows | grep -q "|0,0|$width,$height|"; }
main_back() { ! covered && [ -n "$(windows)" ]; }
# A second window of Lumaro while one covers the output: the question.
question_up() { [ "$(windows | grep -vc "|0,0|$width,$height|")" -ge 1 ] && covered; }
# The question is the topmost of Lumaro's windows (the scene graph lists them
# from the top down), and at its middle the screen shows the box, not the
# slide or the backdrop. Weston, not Lumaro, chooses where the box goes.
question_on_top() {
    local top x1 y1 x2 y2 middle
    top=$(windows | head -1)
    case "$top" in *"|0,0|$width,$height|"*) return 1 ;; esac
    IFS='|,' read -r _ x1 y1 x2 y2 _ <<<"$top"
    middle=$(colour_at $(((x1 + x2) / 2)) $(((y1 + y2) / 2)))
    [ -n "$middle" ] && [ "$middle" != "$red" ] && [ "$middle" != "#000000" ]
}

# The panel runs along the top; the backdrop hides it.
top_corners_black() { [ "$(colour_at 2 2)" = "#000000" ] && [ "$(colour_at $((width - 3)) 2)" = "#000000" ]; }
# Whether the strip at the bottom of the screen, where the caption stands,
# holds a pixel of the colour.
caption_has() {
    local count
    count=$(import -window root -crop "${width}x20+0+$((height - 20))" -depth 8 txt:- 2>/dev/null | grep -ci "$1")
    [ "${count:-0}" -gt 0 ]
}
describe_failure() { echo "windows:"; windows; echo "centre: $(centre_colour)"; }

make_show() {
    mkdir -p "$work/show"
    convert -size 400x300 "xc:$red" "$work/show/red.png"
    convert -size 400x300 "xc:$green" "$work/show/green.png"
    convert -size 400x300 "xc:$blue" "$work/show/blue.png"
    printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=1\n\n[ImageFiles]\nred.png\ngreen.png\nblue.png\n' \
        >"$work/show/lumaro.dst"
}

start_lumaro() {
    (cd "$work/show" && exec env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" "$lumaro") \
        >"$work/lumaro.log" 2>&1 &
    lumaro_pid=$!
    wait_for 150 main_back || { fail "the main window never came up"; cat "$work/lumaro.log" >&2; return 1; }
    pass "the main window comes up on Wayland"
    sleep 0.5
}

# Keys go to Weston's window on the X server, and from Weston to the client
# that has the keyboard focus. The X focus is given once: each change of it
# makes Weston take its seat's keyboard focus away and back.
focus_weston() {
    wait_for 50 xdotool search --class 'Weston' >/dev/null 2>&1 || { echo "Weston has no window" >&2; exit 1; }
    xdotool windowfocus --sync "$(xdotool search --class 'Weston' | head -1)" 2>/dev/null
}
key() { xdotool key "$@"; }

# For three seconds, while the slides change, the middle of the screen always
# holds a slide: none is lost while the next one is decoded.
slides_stay_up() {
    local now seen=""
    for _ in $(seq 30); do
        now=$(centre_colour)
        case "$now" in
        "$red" | "$green" | "$blue") ;;
        *) seen="$seen $now" ;;
        esac
        sleep 0.1
    done
    [ -z "$seen" ] && pass "a slide stays on the screen while the next one is decoded" \
        || fail "the slide went from the screen:$seen"
}

play() {
    key F8
    wait_for 50 covered && pass "F8 starts the show: a window covers the whole output" \
        || { fail "no show covered the output"; return 1; }
    wait_for 20 top_corners_black && pass "the backdrop is over the panel" || fail "the panel shows over the show"
    wait_for 50 showing "$red" && pass "the first slide is in the middle" || fail "the first slide is not shown"
    slides_stay_up
    wait_for 20 caption_has "#DCDCDC" && pass "the caption names the slide" || fail "no caption at the bottom"
    local before
    before=$(centre_colour)
    wait_for 30 showing_other_than "$before" && pass "the slides advance by themselves" \
        || fail "the slide stayed past its delay"

    key space
    sleep 0.3
    before=$(centre_colour)
    wait_for 10 caption_has "#FF0000" && pass "Space pauses: the caption turns red" || fail "no red caption after Space"
    sleep 2.5
    showing "$before" && pass "while paused the slide stays" || fail "the slide changed while paused"
    key space
    wait_for 30 showing_other_than "$before" && pass "Space resumes the show" || fail "the show did not resume"

    key Escape
    wait_for 50 main_back && pass "Esc ends the show and the main window is back" || fail "Esc did not end the show"
}

question_above_show() {
    printf '[Settings]\nname=e2e\ndelay=1\nloop=1\ndisplay name=0\n\n[ImageFiles]\nred.png\nmissing.png\n' \
        >"$work/show/lumaro.dst"
    key F8
    wait_for 50 covered || { fail "the show with a missing picture did not start"; return 1; }
    wait_for 50 question_up && pass "a missing picture asks whether to go on" \
        || { fail "no question for the missing picture"; return 1; }
    # The box is in the scene as soon as it is mapped; it is drawn a moment later.
    wait_for 30 question_on_top && pass "the question stands above the show" \
        || fail "the question is behind the show"
    key n
    wait_for 50 main_back && pass "No ends the show with the main window back" || fail "the show went on after No"
}

second_start() {
    local before status
    before=$(windows)
    (cd "$work/show" && exec env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" "$lumaro") \
        >"$work/second.log" 2>&1
    status=$?
    [ "$status" -eq 0 ] && pass "a second start hands over and ends" \
        || { fail "the second start ended with status $status"; cat "$work/second.log" >&2; }
    sleep 1
    [ -n "$before" ] && [ "$(windows | wc -l)" -eq "$(wc -l <<<"$before")" ] \
        && pass "the running copy's main window stays on the screen" || fail "the main window went from the screen"
}

# Headless: no seat and no keys; the output is read with Weston's own
# screenshooter (allowed to any client with --debug).
headless_start_up() {
    start_weston headless-backend.so
    (cd "$work/show" && exec env -u DISPLAY QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" "$lumaro") \
        >"$work/lumaro-headless.log" 2>&1 &
    lumaro_pid=$!
    wait_for 150 main_back && pass "headless: the main window comes up" \
        || { fail "headless: no main window"; cat "$work/lumaro-headless.log" >&2; stop_weston; return 1; }
    sleep 0.5
    mkdir -p "$work/shots"
    (cd "$work/shots" && WAYLAND_DISPLAY=$socket timeout 10 weston-screenshooter >/dev/null 2>&1)
    local shot
    shot=$(ls "$work"/shots/*.png 2>/dev/null | head -1)
    local grey
    grey=$(convert "$shot" -format %c histogram:info:- 2>/dev/null | grep -ci "#F0F0F0\|#EFEFEF")
    [ -n "$shot" ] && [ "$grey" -ge 1 ] && pass "headless: the screenshot shows the main window" \
        || fail "headless: the screenshot shows no main window"
    stop_weston
}

start_xvfb "$width" "$height"
use_private_home
unset DBUS_SESSION_BUS_ADDRESS
write_weston_config
make_show

start_weston x11-backend.so
focus_weston
start_lumaro && play && question_above_show && second_start
stop_weston
headless_start_up

finish
