# Sourced by the end-to-end scripts: a scratch folder, the pass and fail
# tally, waiting for a condition, a private Xvfb and home, starting the
# program and finding its windows, and reading the screen's pixels.

work=$(mktemp -d)
xvfb_pid=
lumaro_pid=
failures=0

# Stops a process the script started, if it still runs. One that does not
# end within 10 s of the request (a panel stuck in a call to a bus that has
# gone) is killed, so that a test never hangs on it.
stop_process() {
    [ -n "$1" ] && kill "$1" 2>/dev/null || return 0
    local _
    for _ in $(seq 100); do
        # An ended child stays a zombie until the wait below.
        case "$(ps -o stat= -p "$1" 2>/dev/null)" in "" | Z*) break ;; esac
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

# On exit: the program, what the script's own stop_own_processes stops (a
# script that starts other processes defines it), the server, and the
# scratch folder.
cleanup() {
    stop_process "$lumaro_pid"
    if declare -F stop_own_processes >/dev/null; then stop_own_processes; fi
    stop_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# A script may define describe_failure to print what the screen held.
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
    if declare -F describe_failure >/dev/null; then describe_failure >&2; fi
}
pass() { echo "ok: $*"; }

# The script's last line: the tally, and its status.
finish() {
    [ "$failures" -eq 0 ] && echo "all passed" || echo "$failures failed"
    exit $((failures > 0))
}

# Waits up to $1 tenths of a second for a command to succeed.
wait_for() {
    local tenths=$1; shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# start_xvfb WIDTH HEIGHT: a server of that size, exported as DISPLAY; the
# size is kept in screen_width and screen_height.
# Xvfb picks a free display itself and writes its number to descriptor 3
# once it listens: a number that looks free by the lock files in our /tmp
# may be taken by a server whose /tmp is another (a container or a chroot
# on the same machine), and the test would then drive that server.
# The server's key repeat turns a held key into release and press pairs that
# a client tells from real ones only by looking ahead in its queue; repeats
# are covered by the unit tests, and here a key held for a second sends none.
# Without -noreset the server resets whenever its last client leaves, and a
# client that connects while it resets is refused ("could not connect to
# display"): on a loaded machine a program started just after the previous
# one ended, or after a short-lived xdotool, loses that race now and then.
# Settings made with xset stay for the same reason.
start_xvfb() {
    screen_width=$1 screen_height=$2
    local display_file="$work/display"
    Xvfb -displayfd 3 -screen 0 "${1}x${2}x24" -nolisten tcp -noreset -ardelay 60000 \
        3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    if wait_for 50 grep -q . "$display_file"; then
        export DISPLAY=":$(head -n 1 "$display_file")"
        wait_for 50 xset q >/dev/null 2>&1 && return 0
    fi
    echo "cannot start Xvfb" >&2
    exit 1
}

# The root window as a PNG file ($1), in the server's own pixels.
grab_screen() { import -window root "$1" 2>/dev/null; }

# The bounding box (WxH+X+Y) of what is not black in the image $1, or in its
# area $2 (WxH+X+Y; the box is then relative to that area).
extent_not_black() {
    local crop=()
    [ -n "${2:-}" ] && crop=(-crop "$2" +repage)
    convert "$1" "${crop[@]}" -bordercolor black -border 1 -format '%@' info: 2>/dev/null \
        | awk -F'[x+]' '{ printf "%dx%d+%d+%d\n", $1, $2, $3 - 1, $4 - 1 }'
}

# A profile and a runtime folder of the script's own, in the scratch folder.
use_private_home() {
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# Whether window $1 asks for the full screen: the show's backdrop does.
full_screen_window() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN; }
# Every visible window titled "Lumaro" but the show's backdrop: the main
# window, its message boxes.
# Fails when there is none.
lumaro_windows() {
    local id found=1
    for id in $(xdotool search --onlyvisible --name '^Lumaro$' 2>/dev/null); do
        full_screen_window "$id" || { echo "$id"; found=0; }
    done
    return $found
}
# The show's backdrop while it is up.
backdrop_window() {
    local id
    for id in $(xdotool search --onlyvisible --name '^Lumaro$' 2>/dev/null); do
        full_screen_window "$id" && echo "$id" && return 0
    done
    return 1
}
main_id=
main_visible() { lumaro_windows | grep -qx "$main_id"; }
main_hidden() { ! main_visible; }
# The visible "Lumaro" window that is not the main window: a message box.
question_window() { lumaro_windows | grep -vx "$main_id" | head -1; }
question_up() { [ -n "$(question_window)" ]; }
question_gone() { ! question_up; }

# start_lumaro [NAME=VALUE...]: the program started in $work/show with these
# variables set, its output in $work/lumaro.log; returns once its main window
# ($main_id) is up, and ends the script when it never comes.
start_lumaro() {
    (cd "$work/show" && exec env "$@" "$lumaro") >"$work/lumaro.log" 2>&1 &
    lumaro_pid=$!
    wait_for 150 lumaro_windows >/dev/null \
        || { echo "the main window never appeared" >&2; cat "$work/lumaro.log" >&2; exit 1; }
    main_id=$(lumaro_windows | head -1)
    sleep 0.5
}

# Gives the main window the keyboard focus, checking that it took.
focus_main() {
    for _ in 1 2 3 4 5; do
        xdotool windowfocus --sync "$main_id" 2>/dev/null
        sleep 0.3
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$main_id" ] && return 0
    done
    echo "cannot give the main window the keyboard focus" >&2
}

# colour_at X Y: the screen's colour there, as #RRGGBB.
colour_at() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null \
        | grep -o '#[0-9A-Fa-f]\{6\}' | head -1 | tr 'a-f' 'A-F'
}
# The colour at the centre of the screen, where every slide is centred.
centre_colour() { colour_at $((screen_width / 2)) $((screen_height / 2)); }
showing() { [ "$(centre_colour)" = "$1" ]; }
showing_other_than() { local now; now=$(centre_colour); [ -n "$now" ] && [ "$now" != "$1" ]; }
