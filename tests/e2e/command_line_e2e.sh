#!/usr/bin/env bash
# End to end under Xvfb: the command line and the hand-over to a running copy.
#   - a table of starts: none, a folder, a show file, a folder and a file in
#     restricted mode, Qt's own options around a folder; each is checked on the folder the process runs in
#     (/proc/PID/cwd) and on the show F8 plays (its picture's colour at the
#     screen's centre);
#   - a missing path, a FIFO, two paths: status 2, a message, no window; --help
#     and --version: status 0 and their text, without a display;
#   - a later start with a show file hands it to the idle running copy, which
#     moves there; during a show a later start only brings the copy forward;
#   - names that are no valid UTF-8 (bytes 0xFF 0xFE) open as a first start and
#     through the hand-over;
#   - 10 pairs of copies started at the same moment, each pair on a runtime
#     folder of its own: one of each pair runs, the other ends with status 0.
# Usage: command_line_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"
pids=()

stop_own_processes() {
    for pid in "${pids[@]}"; do stop_process "$pid"; done
}

red='#C00000'
green='#00B000'
blue='#0000D0'
yellow='#D0D000'
magenta='#C000C0'
odd=$'\xff\xfe'

window_count() { lumaro_windows | wc -l; }
windows_are() { [ "$(window_count)" -eq "$1" ]; }
cwd_of() { readlink "/proc/$1/cwd"; }
cwd_is() { [ "$(cwd_of "$1")" = "$2" ]; }

# A show of one picture of a colour, held for a minute.
write_show() { # folder file colour
    mkdir -p "$1"
    convert -size 200x150 "xc:$3" "$1/${3#\#}.png"
    printf '[Settings]\nname=e2e\ndelay=60\nloop=1\ndisplay name=0\n\n[ImageFiles]\n%s\n' "${3#\#}.png" >"$1/$2"
}
make_folders() {
    write_show "$work/show" lumaro.dst "$red"
    write_show "$work/other" lumaro.dst "$blue"
    write_show "$work/other" summer.dst "$green"
    write_show "$work/client" lumrest.dst "$yellow"
    write_show "$work/client" summer.dst "$green"
    write_show "$work/$odd" "$odd.dst" "$magenta"
    mkdir -p "$work/elsewhere"
    mkfifo "$work/pipe"
}

# Each start has a profile and a runtime folder of its own.
fresh_session() {
    session="$work/session-$1"
    mkdir -p "$session/config" "$session/runtime"
    chmod 700 "$session/runtime"
}
# Becomes the program: run it in a subshell, "(run_lumaro ...)" or with "&".
run_lumaro() { # folder to start in, arguments...
    local folder=$1; shift
    cd "$folder" && exec env XDG_CONFIG_HOME="$session/config" XDG_RUNTIME_DIR="$session/runtime" "$lumaro" "$@"
}

# The main window of the process $1 (by the process id Qt puts on it).
main_window_of() { xdotool search --onlyvisible --pid "$1" --name '^Lumaro$' 2>/dev/null | head -1; }
wait_for_main_window() {
    wait_for 150 bash -c "xdotool search --onlyvisible --pid $1 --name '^Lumaro\$' >/dev/null 2>&1" || return 1
    main_id=$(main_window_of "$1")
    sleep 0.5
    xdotool windowfocus --sync "$main_id" 2>/dev/null
    sleep 0.3
}

# F8 plays the current show; its colour tells which show it is. Esc ends it.
check_plays() { # name colour
    xdotool key F8
    wait_for 100 showing "$2" && pass "$1: F8 plays the show of $2" \
        || fail "$1: the screen shows $(centre_colour), not $2"
    xdotool key Escape
    wait_for 50 main_visible || fail "$1: Esc did not end the show"
}

# name; folder to start in; arguments ("-" for none); folder it runs in; colour it plays
starts="none;show;-;show;$red
folder;elsewhere;../show;show;$red
show file;elsewhere;$work/other/summer.dst;other;$green
restricted folder;elsewhere;$work/client;client;$yellow
restricted show file;show;../client/summer.dst;client;$yellow
non-UTF-8 show file;elsewhere;$work/$odd/$odd.dst;$odd;$magenta
Qt's options passed on;elsewhere;-platform xcb ../show -reverse;show;$red"

check_starts() {
    local index=0 name from argument folder colour pid
    while IFS=';' read -r name from argument folder colour; do
        index=$((index + 1))
        fresh_session "start-$index"
        if [ "$argument" = - ]; then run_lumaro "$work/$from" >"$session/log" 2>&1 &
        # shellcheck disable=SC2086  # an argument of spaces is several arguments
        else run_lumaro "$work/$from" $argument >"$session/log" 2>&1 & fi
        pid=$!
        pids+=("$pid")
        if ! wait_for_main_window "$pid"; then
            fail "$name: no main window ($(window_count) visible)"; sed 's/^/    /' "$session/log" >&2
            stop_process "$pid"; continue
        fi
        cwd_is "$pid" "$work/$folder" && pass "$name: runs in $folder" || fail "$name: runs in $(cwd_of "$pid")"
        check_plays "$name" "$colour"
        stop_process "$pid"
        wait_for 50 windows_are 0
    done <<<"$starts"
}

# name; argument; status; a part of the text; where the text goes
refusals="missing path;$work/winter.dst;2;winter.dst: no such file or folder;stderr
FIFO;$work/pipe;2;pipe: neither a folder nor a regular file;stderr
two paths;$work/show $work/other;2;one show file or folder at most;stderr
--help;--help;0;Usage: lumaro [options] [SHOW-FILE | FOLDER];stdout
--version;--version;0;Lumaro 1.03;stdout
Qt option without its value;$work/show -platform;2;-platform needs a value;stderr"

check_refusals() {
    local name argument status text stream actual
    while IFS=';' read -r name argument status text stream; do
        fresh_session "refusal-${name// /-}"
        # shellcheck disable=SC2086  # "two paths" is two arguments
        env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 env XDG_RUNTIME_DIR="$session/runtime" "$lumaro" $argument \
            >"$session/stdout" 2>"$session/stderr"
        actual=$?
        [ "$actual" -eq "$status" ] && pass "$name: status $status" || fail "$name: status $actual, not $status"
        grep -qF -- "$text" "$session/$stream" && pass "$name: says '$text' on $stream" \
            || fail "$name: $stream has '$(cat "$session/$stream")'"
        [ "$stream" = stderr ] && [ -s "$session/stdout" ] && fail "$name: wrote to stdout"
        windows_are 0 && pass "$name: no window" || fail "$name: a window opened"
    done <<<"$refusals"
}

check_hand_over() {
    fresh_session hand-over
    run_lumaro "$work/show" >"$session/first.log" 2>&1 &
    local first=$!
    pids+=("$first")
    wait_for_main_window "$first" || { fail "hand-over: no main window"; return; }

    (run_lumaro "$work/elsewhere" "$work/other/summer.dst") >"$session/second.log" 2>&1
    local status=$?
    [ "$status" -eq 0 ] && pass "a later start with a show file exits 0" || fail "the later start exited $status"
    windows_are 1 && pass "the later start made no window" || fail "$(window_count) windows after the later start"
    wait_for 50 cwd_is "$first" "$work/other" && pass "the running copy moved to the file's folder" \
        || fail "the running copy runs in $(cwd_of "$first")"
    check_plays "after the hand-over" "$green"

    xdotool windowfocus --sync "$main_id" 2>/dev/null
    xdotool key F8
    wait_for 100 showing "$green" || { fail "no show for the hand-over during a show"; return; }
    (run_lumaro "$work/elsewhere" "$work/show") >"$session/third.log" 2>&1
    status=$?
    [ "$status" -eq 0 ] && pass "a later start during a show exits 0" || fail "the later start exited $status"
    wait_for 50 main_visible && pass "a later start during a show brings the copy forward" \
        || fail "the main window stayed hidden"
    cwd_is "$first" "$work/other" && pass "during a show the copy stays in its folder" \
        || fail "during a show the copy moved to $(cwd_of "$first")"

    xdotool key Escape
    wait_for 50 main_visible || fail "Esc did not end the show"
    (run_lumaro "$work/elsewhere" "$work/$odd/$odd.dst") >"$session/fourth.log" 2>&1
    status=$?
    [ "$status" -eq 0 ] && pass "a later start with a non-UTF-8 name exits 0" || fail "it exited $status"
    wait_for 50 cwd_is "$first" "$work/$odd" && pass "the running copy moved to the non-UTF-8 folder" \
        || fail "the running copy runs in $(cwd_of "$first")"
    xdotool windowfocus --sync "$main_id" 2>/dev/null
    check_plays "after the hand-over of a non-UTF-8 name" "$magenta"
    stop_process "$first"
    wait_for 50 windows_are 0
}

check_pairs() {
    local pair a b ended running status
    local -a firsts seconds
    for pair in $(seq 10); do
        fresh_session "pair-$pair"
        run_lumaro "$work/show" >"$session/a.log" 2>&1 &
        firsts[pair]=$!
        run_lumaro "$work/show" >"$session/b.log" 2>&1 &
        seconds[pair]=$!
        pids+=("${firsts[pair]}" "${seconds[pair]}")
    done
    for pair in $(seq 10); do
        a=${firsts[pair]} b=${seconds[pair]}
        wait_for 300 bash -c "! kill -0 $a 2>/dev/null || ! kill -0 $b 2>/dev/null"
        if ! kill -0 "$a" 2>/dev/null; then ended=$a running=$b; else ended=$b running=$a; fi
        if kill -0 "$ended" 2>/dev/null; then fail "pair $pair: both copies still run"; continue; fi
        wait "$ended"
        status=$?
        [ "$status" -eq 0 ] && pass "pair $pair: the second copy exits 0" || fail "pair $pair: a copy exited $status"
        kill -0 "$running" 2>/dev/null && pass "pair $pair: one copy runs" || fail "pair $pair: no copy runs"
    done
    wait_for 150 windows_are 10 && pass "ten pairs, ten main windows" || fail "$(window_count) main windows for ten pairs"
    for pid in "${firsts[@]}" "${seconds[@]}"; do stop_process "$pid"; done
}

make_folders
start_xvfb 800 600
check_refusals
check_starts
check_hand_over
check_pairs

finish
