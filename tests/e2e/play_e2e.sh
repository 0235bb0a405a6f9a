#!/usr/bin/env bash
# End to end under Xvfb: shows started from the command line with --play.
#   - a table of command lines (pictures, folders in natural order, nested
#     folders with and without --recursive, "-" and --null on standard input,
#     mixed sources, names with spaces, line breaks and bytes that are no
#     UTF-8, a folder holding a show, missing and empty sources) against the
#     slides played, in order, read by their colours at the screen's centre,
#     each stepped on with Enter; --exit ends with status 0 after the show, 1
#     when nothing could be played;
#   - --reread: pictures added, removed and replaced in the folder during a
#     looping show play from the next pass; the folder emptied holds the show,
#     which goes on when a picture comes back;
#   - remote steps from another process: --next, --previous, --pause, --stop;
#     with no copy running a step ends with status 1;
#   - --clicker: Page Down and Page Up step only when it is given;
#   - SIGTERM during a show ends the program and removes the run's list.
# Usage: play_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"
pids=()
stop_own_processes() {
    for pid in "${pids[@]}"; do stop_process "$pid"; done
}

# Colours by name: each picture is a plain field of its colour.
declare -A colour=([c1]='#C00000' [c2]='#00B000' [c3]='#0000D0' [c4]='#D0D000' [c5]='#C000C0' [c6]='#00C0C0'
    [c7]='#804000' [c8]='#408080')
picture() { # path colour-name
    mkdir -p "$(dirname "$1")"
    convert -size 160x120 "xc:${colour[$2]}" "png:$1"
}
odd=$'\xff\xfe'
newline=$'a\nb'

make_pictures() {
    local p=$work/p
    picture "$p/one.png" c1
    picture "$p/two words.png" c2
    picture "$p/$odd.png" c3
    picture "$p/$newline.png" c4
    picture "$p/natural/IMG_10.png" c3
    picture "$p/natural/img_2.png" c2
    picture "$p/natural/IMG_1.png" c1
    echo "not a picture" >"$p/natural/notes.png"
    picture "$p/tree/a.png" c1
    picture "$p/tree/m/b.png" c2
    picture "$p/tree/m/n/c.png" c3
    picture "$p/tree/z.png" c4
    mkdir -p "$p/empty"
    picture "$p/dst/red.png" c5
    printf '[Settings]\nname=e2e\ndelay=60\nloop=0\ndisplay name=0\n\n[ImageFiles]\nred.png\n' >"$p/dst/lumaro.dst"
}

# A fresh profile (loop off, a minute a slide) and runtime folder.
fresh_session() {
    session="$work/session-$1"
    mkdir -p "$session/config/Tessaline" "$session/runtime"
    chmod 700 "$session/runtime"
    printf '[Settings]\ndelay=60\nloop=%s\ndisplay%%20name=0\n' "${2:-0}" >"$session/config/Tessaline/Lumaro.conf"
}
lumaro_env() { env XDG_CONFIG_HOME="$session/config" XDG_RUNTIME_DIR="$session/runtime" "$@"; }

# Plays through the expected colours, Enter after each; the show then ends.
step_through() { # case name, colour names...
    local name=$1 expected; shift
    for expected in "$@"; do
        if ! wait_for 80 showing "${colour[$expected]}"; then
            fail "$name: the screen shows $(centre_colour), not $expected (${colour[$expected]})"
            return 1
        fi
        xdotool key Return
        sleep 0.15
    done
    pass "$name: played $*"
}

run_case() { # name; stdin file ("-" none); expected status; expected colours (space-separated); arguments...
    local name=$1 input=$2 status=$3 expected=$4; shift 4
    fresh_session "case-${name// /-}"
    if [ "$input" = - ]; then input=/dev/null; fi
    (cd "$work/p" && lumaro_env "$lumaro" --play --exit "$@" <"$input" >"$session/log" 2>&1) &
    local pid=$!
    pids+=("$pid")
    # shellcheck disable=SC2086  # the colours are words
    [ -n "$expected" ] && step_through "$name" $expected
    if ! wait_for 100 bash -c "! kill -0 $pid 2>/dev/null"; then
        fail "$name: the program did not end after the show"; stop_process "$pid"; return
    fi
    wait "$pid"
    local actual=$?
    [ "$actual" -eq "$status" ] && pass "$name: status $status" \
        || { fail "$name: status $actual, not $status"; sed 's/^/    /' "$session/log" >&2; }
    ls "$session/runtime" | grep -q lumaro-play && fail "$name: the run's list stayed behind"
}

check_table() {
    printf '%s\n' "$work/p/one.png" "tree" "$work/p/$odd.png" >"$work/lines"
    printf '%s\0' "$work/p/$newline.png" "$work/p/one.png" >"$work/nul"
    run_case "pictures in the order given" - 0 "c3 c1 c2" "$odd.png" one.png "two words.png"
    run_case "a folder in natural order" - 0 "c1 c2 c3" natural
    run_case "a nested folder" - 0 "c1 c4" tree
    run_case "a nested folder, recursive" - 0 "c1 c2 c3 c4" --recursive tree
    run_case "standard input" "$work/lines" 0 "c1 c1 c4 c3" -
    run_case "standard input, NUL-separated" "$work/nul" 0 "c4 c1" --null -
    run_case "mixed sources" "$work/lines" 0 "c2 c1 c1 c4 c3 c1" "two words.png" - natural/IMG_1.png
    run_case "a folder holding a show" - 0 "c5" dst
    run_case "a missing source among others" - 0 "c1" missing.png one.png
    run_case "an empty folder" - 1 "" empty
    run_case "a missing picture" - 2 "" missing.png
    grep -q "missing.png: no such file or folder" "$session/log" && pass "a missing picture is named" \
        || fail "no message for the missing picture: $(cat "$session/log")"
}

check_reread() {
    fresh_session reread 1
    local d=$work/reread
    picture "$d/1.png" c1
    picture "$d/2.png" c2
    (cd "$work" && lumaro_env "$lumaro" --play --reread --delay 1 "$d" >"$session/log" 2>&1) &
    local pid=$!
    pids+=("$pid")
    wait_for 80 showing "${colour[c1]}" || { fail "reread: no first slide ($(centre_colour))"; return; }
    rm "$d/1.png"
    picture "$d/2.png.new" c6 && mv "$d/2.png.new" "$d/2.png"
    picture "$d/3.png" c3
    wait_for 30 showing "${colour[c2]}" || fail "reread: the pass in progress changed ($(centre_colour))"
    wait_for 30 showing "${colour[c6]}" && pass "reread: a replaced picture plays from the next pass" \
        || fail "reread: the replaced picture never came ($(centre_colour))"
    wait_for 30 showing "${colour[c3]}" && pass "reread: an added picture plays from the next pass" \
        || fail "reread: the added picture never came ($(centre_colour))"
    sleep 1.2
    showing "${colour[c1]}" && fail "reread: a removed picture still plays"
    rm "$d"/*.png
    sleep 3
    kill -0 "$pid" 2>/dev/null && main_hidden && pass "reread: an emptied show waits" \
        || fail "reread: the emptied show ended"
    picture "$d/4.png" c4
    wait_for 40 showing "${colour[c4]}" && pass "reread: the show goes on when a picture comes back" \
        || fail "reread: the picture that came back is not shown ($(centre_colour))"
    xdotool key Escape
    wait_for 50 bash -c "xdotool search --onlyvisible --pid $pid --name '^Lumaro\$' >/dev/null" \
        && pass "reread: Esc ends the show" || fail "reread: Esc did not end the show"
    stop_process "$pid"
}

step() { lumaro_env "$lumaro" "--$1" >>"$session/log" 2>&1; }

check_remote_steps() {
    fresh_session remote
    step next
    [ $? -eq 1 ] && pass "a remote step with no copy running: status 1" || fail "a remote step with no copy: not status 1"
    (cd "$work/p" && lumaro_env "$lumaro" --play natural >"$session/show.log" 2>&1) &
    local pid=$!
    pids+=("$pid")
    wait_for 80 showing "${colour[c1]}" || { fail "remote: no first slide"; return; }
    step next
    wait_for 30 showing "${colour[c2]}" && pass "--next shows the next slide" || fail "--next: $(centre_colour)"
    step next
    wait_for 30 showing "${colour[c3]}" || fail "--next again: $(centre_colour)"
    step previous
    wait_for 30 showing "${colour[c2]}" && pass "--previous shows the slide before" || fail "--previous: $(centre_colour)"
    # The shortest delay makes a pause visible: the slide stays.
    step pause
    sleep 0.3
    step next
    wait_for 30 showing "${colour[c3]}" || fail "--next while paused: $(centre_colour)"
    sleep 1.5
    showing "${colour[c3]}" && pass "--pause holds the show" || fail "the paused show went on"
    step stop
    wait_for 50 bash -c "xdotool search --onlyvisible --pid $pid --name '^Lumaro\$' >/dev/null" \
        && pass "--stop ends the show, the main window is back" || fail "--stop: the show did not end"
    stop_process "$pid"
}

check_clicker() {
    local with
    for with in "" --clicker; do
        fresh_session "clicker$with"
        (cd "$work/p" && lumaro_env "$lumaro" --play --exit $with natural >"$session/log" 2>&1) &
        local pid=$!
        pids+=("$pid")
        wait_for 80 showing "${colour[c1]}" || { fail "clicker: no first slide"; stop_process "$pid"; continue; }
        xdotool key Next
        if [ -n "$with" ]; then
            wait_for 30 showing "${colour[c2]}" && pass "--clicker: Page Down steps forward" || fail "Page Down: $(centre_colour)"
            xdotool key Prior
            wait_for 30 showing "${colour[c1]}" && pass "--clicker: Page Up steps back" || fail "Page Up: $(centre_colour)"
        else
            sleep 1
            showing "${colour[c1]}" && pass "without --clicker Page Down does nothing" || fail "Page Down stepped"
        fi
        xdotool key Escape
        wait_for 50 bash -c "! kill -0 $pid 2>/dev/null" || fail "clicker: --exit did not end the program"
        stop_process "$pid"
    done
}

check_termination() {
    fresh_session termination 1
    (cd "$work/p" && exec env XDG_CONFIG_HOME="$session/config" XDG_RUNTIME_DIR="$session/runtime" \
        "$lumaro" --play natural >"$session/log" 2>&1) &
    local pid=$!
    pids+=("$pid")
    wait_for 80 showing "${colour[c1]}" || { fail "termination: no first slide"; return; }
    ls "$session/runtime" | grep -q lumaro-play || fail "termination: no run list while the show plays"
    kill -TERM "$pid"
    wait_for 100 bash -c "! kill -0 $pid 2>/dev/null" && pass "SIGTERM during a show ends the program" \
        || { fail "SIGTERM did not end the program"; return; }
    ls "$session/runtime" | grep -q lumaro-play && fail "SIGTERM left the run's list behind" \
        || pass "SIGTERM removes the run's list"
}

make_pictures
start_xvfb 640 480
check_table
check_reread
check_remote_steps
check_clicker
check_termination

finish
