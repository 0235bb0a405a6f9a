# Sourced by the benchmark scripts that drive whole programs under Xvfb: the
# private server, scratch folder and waiting of the end-to-end tests, plus
# starting Lumaro on a show of our own and reading a process's figures.

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$bench_root/tests/e2e/e2e_support.sh"

# Wall-clock milliseconds, on the clock the slide watcher prints.
now_ms() { awk -v t="$EPOCHREALTIME" 'BEGIN { printf "%.3f", t * 1000 }'; }

# A process's figure from /proc/PID/status in kibibytes (VmHWM, VmRSS, ...).
status_kib() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status" 2>/dev/null; }
# Its threads.
thread_count() { awk '$1 == "Threads:" { print $2 }' "/proc/$1/status" 2>/dev/null; }
# Nanoseconds on a CPU, all its threads together.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%.0f", sum }'; }

# A process and its descendants alive now (Lumaro's decoder helper), one id
# a line.
process_tree() {
    echo "$1"
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do process_tree "$child"; done
}
# The peak resident memory (VmHWM, KiB) of a process and its descendants
# alive now, summed: what a program costs with its helper processes. It is
# an upper bound of their peak together (each counts the pages it shares
# with the others, the libraries' code among them, and their peaks need not
# coincide); a descendant that has already ended is not counted.
tree_hwm_kib() {
    local sum=0 pid kib
    for pid in $(process_tree "$1"); do
        kib=$(status_kib "$pid" VmHWM)
        sum=$((sum + ${kib:-0}))
    done
    echo "$sum"
}
# Nanoseconds on a CPU of a process and its descendants alive now.
tree_cpu_ns() {
    local pid
    for pid in $(process_tree "$1"); do cpu_ns "$pid" && echo; done | awk '{ sum += $1 } END { printf "%.0f", sum }'
}

# Writes a distribution file at $1 that plays the pictures named on standard
# input (one absolute path a line) at delay $2, looped, without captions.
write_show() {
    {
        printf '[Settings]\nname=bench\ndelay=%s\nloop=1\ndisplay name=0\n\n[ImageFiles]\n' "$2"
        cat
    } >"$1"
}

# start_lumaro EXECUTABLE SHOW_FOLDER: Lumaro started in the folder (whose
# lumaro.dst it opens), with a fresh home of its own, its main window
# visible and focused. Sets lumaro_pid; the output goes to $work/lumaro.log.
lumaro_pid=
start_lumaro() {
    local executable
    executable=$(realpath "$1")
    local home="$work/home.$RANDOM"
    mkdir -p "$home/.config" "$home/runtime" && chmod 700 "$home/runtime"
    (cd "$2" && HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
        QT_QPA_PLATFORM=xcb exec "$executable") >>"$work/lumaro.log" 2>&1 &
    lumaro_pid=$!
    wait_for 150 lumaro_window_up || { echo "Lumaro's main window never appeared" >&2; cat "$work/lumaro.log" >&2; exit 1; }
    local main_id
    main_id=$(xdotool search --onlyvisible --name '^Lumaro$' | head -1)
    sleep 0.5
    xdotool windowfocus --sync "$main_id" 2>/dev/null
    sleep 0.3
}
lumaro_window_up() { xdotool search --onlyvisible --name '^Lumaro$' >/dev/null 2>&1; }
