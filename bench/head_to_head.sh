#!/usr/bin/env bash
# Lumaro against feh and nsxiv, full screen on a private Xvfb of 1920 x 1080,
# each slide's arrival taken from the X server by bench/xclients/slide_watch (every
# generated picture carries a block of its own colour at its middle).
#
#   head_to_head.sh LUMARO TOOLS_FOLDER OUT_FOLDER [CASE ...]
#
# TOOLS_FOLDER holds our small programs the script runs: slide_watch
# (bench/xclients), paeth_png and tree_rss (bench/tools).
#
# Two independent sets of pictures made here from generated content (see
# bench/picture_sets.sh; kept in OUT_FOLDER/pictures), played by the three
# programs interleaved in rounds. The cases, all unless some are named:
#   - a set's name (jpeg24 jpeg24r jpeg2 png24 png2 jpeg100, set2-jpeg420
#     set2-jpeg422 set2-jpeg444 set2-jpeg420rst set2-pngrgba): per program,
#     ms per slide at delay 0 (nsxiv's shortest delay is 0.1 s: its figure
#     holds that delay) over H2H_SLIDES slides after the first (6 of the
#     100-megapixel set); the first slide, Lumaro's from its S key reaching
#     the server, the peers' from their start; and the peak resident memory
#     (VmHWM) of that run, the program's and its helper processes' summed,
#     beside the highest resident memory of them together with each page
#     counted once (bench/tools/tree_rss, sampled every 50 ms);
#   - keys: a show of the 24-megapixel JPEGs at rest (Lumaro at its longest
#     delay, feh without a slide-show delay), stepped by real keys: the time
#     from the key reaching the server to the slide on the screen, for Enter
#     to the next slide, Backspace to the one before, and Enter back to the
#     slide Backspace left (feh: Right, Left, Right; nsxiv is left out);
#   - delay1: the span of 20 slides of the 24-megapixel JPEGs at delay 1
#     (ideal 19 s);
#   - waiting: the CPU used while a slide waits out a delay of 5 s.
# Prints a table of medians (and Lumaro / feh per round) and keeps every
# figure in OUT_FOLDER/results.txt.
#   H2H_ROUNDS      rounds (default 3)
#   H2H_SLIDES      slides timed per delay-0 run (default 24)
#   H2H_PEERS       the peers to run (default "feh nsxiv"; those not installed are left out)
#   H2H_KEY_CYCLES  Enter, Backspace, Enter cycles per keys run (default 5)
#   H2H_SETTLE      seconds a slide is left before the next key (default 1.5):
#                   time for a program that reads ahead to do so
#   H2H_BASELINE    another build of Lumaro (its executable), played as one
#                   more program, "baseline", to measure a change against in
#                   the same run
set -uo pipefail

lumaro=$(realpath "$1")
tools=$(realpath "$2")
slide_watch=$tools/slide_watch
paeth_png=$tools/paeth_png
tree_rss=$tools/tree_rss
out=$(realpath -m "$3")
shift 3
source "$(dirname "$0")/bench_support.sh"
source "$(dirname "$0")/picture_sets.sh"

rounds=${H2H_ROUNDS:-3}
slides=${H2H_SLIDES:-24}
key_cycles=${H2H_KEY_CYCLES:-5}
settle=${H2H_SETTLE:-1.5}
peers=()
for peer in ${H2H_PEERS:-feh nsxiv}; do
    if command -v "$peer" >/dev/null; then peers+=("$peer"); else echo "left out: $peer is not installed" >&2; fi
done
baseline=
[ -n "${H2H_BASELINE:-}" ] && baseline=$(realpath "$H2H_BASELINE")
programs=(lumaro ${baseline:+baseline} "${peers[@]}")
is_lumaro() { [ "$1" = lumaro ] || [ "$1" = baseline ]; }

all_cases=("${first_sets[@]}" "${second_sets[@]}" keys delay1 waiting)
cases=("${all_cases[@]}")
(($#)) && cases=("$@")
for name in "${cases[@]}"; do
    [[ " ${all_cases[*]} " == *" $name "* ]] || { echo "no such case: $name (cases: ${all_cases[*]})" >&2; exit 2; }
done
chosen() { [[ " ${cases[*]} " == *" $1 "* ]]; }

screen_width=1920
screen_height=1080
# One colour per picture of a set, far apart in every pair.
colours=(F02020 20F020 2020F0 F0F020 20F0F0 F020F0 F09020 2090F0 90F020 F02090 209020 902090)
# Sampled points: inside the marker block (a fifth of the picture each way)
# of any picture scaled to fit the screen.
points=("$((screen_width / 2)),$((screen_height / 2))"
    "$((screen_width / 2 - 120)),$((screen_height / 2 - 80))" "$((screen_width / 2 + 120)),$((screen_height / 2 - 80))"
    "$((screen_width / 2 - 120)),$((screen_height / 2 + 80))" "$((screen_width / 2 + 120)),$((screen_height / 2 + 80))")
# Lumaro's longest delay: a show at rest, stepped by keys.
longest_delay=999

peer_pid=
watch_pid=
rss_pid=
cleanup() {
    stop_process "$rss_pid"
    stop_process "$watch_pid"
    stop_process "$lumaro_pid"
    stop_process "$peer_pid"
    stop_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# Starts the watcher for COUNT arrivals in the background, with the key
# presses the server takes; its lines go to $work/watch. Sets watch_pid once
# it is connected.
start_watch() {
    : >"$work/watch"
    "$slide_watch" --keys "$1" "$2" "${points[@]}" -- "${colours[@]}" >"$work/watch" &
    watch_pid=$!
    wait_for 50 grep -q ready "$work/watch" || { echo "the slide watcher did not start" >&2; exit 1; }
}
# The watcher's arrivals ("TIME INDEX") and key presses ("key TIME").
arrivals() { awk '$1 ~ /^[0-9]/' "$work/watch"; }
arrival_count() { arrivals | wc -l; }

# Starts PROGRAM on SET at DELAY seconds ("rest": no slide goes on by
# itself); sets started_ms (the moment before S for Lumaro, of the start for
# the peers) and program_pid.
program_pid=
start_program() {
    local program=$1 set=$2 delay=$3
    case "$program" in
        lumaro | baseline)
            [ "$delay" = rest ] && delay=$longest_delay
            mkdir -p "$work/show"
            set_pictures "$set" | write_show "$work/show/lumaro.dst" "$delay"
            if [ "$program" = lumaro ]; then start_lumaro "$lumaro" "$work/show"; else start_lumaro "$baseline" "$work/show"; fi
            program_pid=$lumaro_pid
            started_ms=$(now_ms)
            xdotool key s
            ;;
        feh)
            local slideshow=(--slideshow-delay "$delay")
            [ "$delay" = rest ] && slideshow=()
            # feh reads a delay of 0 as no slide show at all.
            [ "$delay" = 0 ] && slideshow=(--slideshow-delay 0.001)
            started_ms=$(now_ms)
            # shellcheck disable=SC2046
            feh --fullscreen --hide-pointer "${slideshow[@]}" $(set_pictures "$set") >/dev/null 2>&1 &
            peer_pid=$!
            program_pid=$peer_pid
            ;;
        nsxiv)
            # No window manager here: a window of the screen's size stands in for
            # full screen. nsxiv refuses a delay below 0.1 s.
            [ "$delay" = 0 ] && delay=0.1
            started_ms=$(now_ms)
            # shellcheck disable=SC2046
            nsxiv -b -q -p -s d -g "${screen_width}x${screen_height}+0+0" -S "$delay" $(set_pictures "$set") \
                >/dev/null 2>&1 &
            peer_pid=$!
            program_pid=$peer_pid
            ;;
    esac
}

stop_program() {
    stop_process "$watch_pid"
    watch_pid=
    stop_process "$program_pid"
    lumaro_pid=
    peer_pid=
    program_pid=
    # The next program starts on a screen that shows no picture of ours.
    sleep 0.3
}

# Slides advanced between the first arrival and the last, counted round the
# set, so a slide the watcher missed still counts.
advanced() { arrivals | awk -v n="$1" 'NR > 1 { if (prev != "") d += ($2 - prev + n) % n; prev = $2 } END { print d }'; }
arrival() { arrivals | awk -v k="$1" 'NR == k { print $1 }'; }
last_arrival() { arrivals | tail -n 1 | awk '{ print $1 }'; }
# Lumaro's start is its S reaching the server, when the watcher saw it.
first_key() { awk '$1 == "key" { print $2; exit }' "$work/watch"; }

record() { echo "$*" >>"$out/results.txt"; }

# ms per slide at delay 0, the first slide and the peak memory.
run_delay0() {
    local program=$1 set=$2 round=$3 timed=$slides
    [ "$set" = jpeg100 ] && timed=6
    start_watch "$((timed + 1))" 600
    start_program "$program" "$set" 0
    "$tree_rss" "$program_pid" 50 "$work/distinct" &
    rss_pid=$!
    if ! wait "$watch_pid"; then
        echo "$program on $set: the slides did not all arrive" >&2
        stop_program
        return
    fi
    local own total shared distinct first span steps start=$started_ms
    own=$(status_kib "$program_pid" VmHWM)
    total=$(tree_hwm_kib "$program_pid")
    shared=$(helpers_shared_kib "$program_pid")
    stop_process "$rss_pid"
    distinct=$(cat "$work/distinct")
    stop_program
    is_lumaro "$program" && [ -n "$(first_key)" ] && start=$(first_key)
    first=$(awk -v a="$(arrival 1)" -v s="$start" 'BEGIN { printf "%.0f", a - s }')
    steps=$(advanced "$(set_count "$set")")
    span=$(awk -v a="$(arrival 1)" -v b="$(last_arrival)" -v n="$steps" 'BEGIN { printf "%.1f", (b - a) / n }')
    record "$program $set per_slide_ms $round $span"
    record "$program $set first_ms $round $first"
    record "$program $set peak_mib $round $(mib "$total")"
    record "$program $set helper_peak_mib $round $(mib "$((total - own))")"
    record "$program $set helper_shared_mib $round $(mib "$shared")"
    record "$program $set distinct_peak_mib $round $(mib "$distinct")"
    printf '  %-7s %-16s %8s ms a slide, first %6s ms, peak %s KiB (helpers %s KiB, %s KiB of it shared now; each page once %s KiB)\n' \
        "$program" "$set" "$span" "$first" "$total" "$((total - own))" "$shared" "$distinct"
}
# What the helpers hold now in file and shared-memory pages (the libraries'
# code, the block handed over): pages the program may hold too, so that the
# summed peak counts them twice.
helpers_shared_kib() {
    local pid sum=0 file shmem
    for pid in $(process_tree "$1" | tail -n +2); do
        file=$(status_kib "$pid" RssFile)
        shmem=$(status_kib "$pid" RssShmem)
        sum=$((sum + ${file:-0} + ${shmem:-0}))
    done
    echo "$sum"
}
mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

# The 24-megapixel JPEGs at rest, stepped with real keys: each cycle goes to
# a slide not shown before, back, and on again to it.
key_for() { # program, next or previous
    case "$1:$2" in lumaro:next | baseline:next) echo Return ;; lumaro:previous | baseline:previous) echo BackSpace ;;
        *:next) echo Right ;; *) echo Left ;; esac
}
run_keys() {
    local program=$1 set=jpeg24 round=$2 cycle key
    start_watch "$((1 + 3 * key_cycles))" 600
    start_program "$program" "$set" rest
    local seen=1
    if wait_for 300 arrived "$seen"; then
        for ((cycle = 0; cycle < key_cycles; cycle++)); do
            for key in next previous next; do
                sleep "$settle"
                xdotool key "$(key_for "$program" "$key")"
                seen=$((seen + 1))
                wait_for 300 arrived "$seen" || break 2
            done
        done
    fi
    if [ "$(arrival_count)" -lt "$((1 + 3 * key_cycles))" ]; then
        echo "$program: a key did not bring its slide" >&2
        stop_program
        return
    fi
    stop_program
    # Each key's time is to the first arrival after it; the keys before the
    # first slide (Lumaro's S) are not timed.
    awk '$1 == "key" { if (shown) key = $2; next }
        $1 ~ /^[0-9]/ { if (shown && key != "") { printf "%.1f\n", $1 - key; key = "" } shown = 1 }' \
        "$work/watch" >"$work/key_times"
    local kinds=(enter_ms backspace_ms enter_back_ms) i=0 ms
    while read -r ms; do
        record "$program keys ${kinds[$((i % 3))]} $round $ms"
        i=$((i + 1))
    done <"$work/key_times"
    printf '  %-7s keys: Enter %s, Backspace %s, Enter back %s ms\n' "$program" \
        "$(values "$program" keys enter_ms | round_values "$round")" \
        "$(values "$program" keys backspace_ms | round_values "$round")" \
        "$(values "$program" keys enter_back_ms | round_values "$round")"
}
arrived() { [ "$(arrival_count)" -ge "$1" ]; }
# The values of the last run (the last N of the list), for the log.
round_values() { tail -n "$key_cycles" | awk '{ printf "%s%.1f", (NR > 1 ? " " : ""), $1 }'; }

# The span of 20 slides at delay 1.
run_delay1() {
    local program=$1 set=$2 round=$3
    start_watch 20 120
    start_program "$program" "$set" 1
    if ! wait "$watch_pid"; then
        echo "$program on $set: 20 slides at delay 1 did not arrive" >&2
        stop_program
        return
    fi
    stop_program
    local span
    span=$(awk -v a="$(arrival 1)" -v b="$(last_arrival)" 'BEGIN { printf "%.2f", (b - a) / 1000 }')
    record "$program $set span20_s $round $span"
    printf '  %-7s %-7s 20 slides at delay 1 in %s s\n' "$program" "$set" "$span"
}

# CPU while a slide waits out its delay: from 2 s after the first slide (the
# next picture is decoded by then) for 2.5 s of a 5 s delay, all the
# program's processes together.
run_waiting() {
    local program=$1 set=$2 round=$3
    start_watch 1 60
    start_program "$program" "$set" 5
    if ! wait "$watch_pid"; then
        echo "$program on $set: no first slide" >&2
        stop_program
        return
    fi
    sleep 2
    local before after
    before=$(tree_cpu_ns "$program_pid")
    sleep 2.5
    after=$(tree_cpu_ns "$program_pid")
    stop_program
    local percent
    percent=$(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.3f", (b - a) / 2.5e9 * 100 }')
    record "$program $set wait_cpu_percent $round $percent"
    printf '  %-7s %-7s CPU while waiting %s %%\n' "$program" "$set" "$percent"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
values() { awk -v p="$1" -v s="$2" -v m="$3" '$1 == p && $2 == s && $3 == m { print $5 }' "$out/results.txt"; }
figure() { values "$@" | median; }
# Lumaro / feh of each round's median, as "min-max".
round_ratios() {
    awk -v s="$1" -v m="$2" '
        $2 == s && $3 == m && ($1 == "lumaro" || $1 == "feh") { v[$1, $4] = v[$1, $4] " " $5; rounds[$4] = 1 }
        function med(list,    n, a, i, j, t) {
            n = split(list, a, " ")
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        END {
            for (r in rounds) if ((("lumaro", r) in v) && (("feh", r) in v) && med(v["feh", r]) > 0) {
                q = med(v["lumaro", r]) / med(v["feh", r]); if (lo == "" || q < lo) lo = q; if (hi == "" || q > hi) hi = q
            }
            if (lo == "") print "-"; else printf "%.2f-%.2f", lo, hi
        }' "$out/results.txt"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }

summary_row() {
    local label=$1 set=$2 metric=$3 unit=$4 with_ratio=$5
    local row="| $label |" l f
    l=$(figure lumaro "$set" "$metric")
    for program in "${programs[@]}"; do row+=" $(figure "$program" "$set" "$metric")$unit |"; done
    if [ "$with_ratio" = yes ] && [[ " ${peers[*]} " == *" feh "* ]]; then
        f=$(figure feh "$set" "$metric")
        row+=" $(ratio "$l" "$f") ($(round_ratios "$set" "$metric")) |"
    else
        row+=" — |"
    fi
    echo "$row"
}

mkdir -p "$out"
: >"$out/results.txt"
echo "making the picture sets in $out/pictures"
played_sets=()
for name in "${cases[@]}"; do
    case "$name" in keys | delay1 | waiting) ;; *) played_sets+=("$name") ;; esac
done
for set in "${played_sets[@]}"; do make_set "$set"; done
if chosen keys || chosen delay1 || chosen waiting; then make_set jpeg24; fi

start_xvfb "$screen_width" "$screen_height"
for ((round = 1; round <= rounds; round++)); do
    echo "round $round of $rounds ($(uptime | sed 's/.*load/load/'))"
    # Each round starts with another program, so none always runs first.
    order=("${programs[@]:$(((round - 1) % ${#programs[@]}))}" "${programs[@]:0:$(((round - 1) % ${#programs[@]}))}")
    for set in "${played_sets[@]}"; do
        for program in "${order[@]}"; do run_delay0 "$program" "$set" "$round"; done
    done
    if chosen keys; then
        for program in "${order[@]}"; do [ "$program" = nsxiv ] || run_keys "$program" "$round"; done
    fi
    if chosen delay1; then for program in "${order[@]}"; do run_delay1 "$program" jpeg24 "$round"; done; fi
    if chosen waiting; then for program in "${order[@]}"; do run_waiting "$program" jpeg24 "$round"; done; fi
done

header="| work |"
rule="|---|"
for program in "${programs[@]}"; do
    header+=" $program |"
    rule+="---|"
done
echo
echo "Medians of $rounds rounds; Lumaro / feh of the medians, in brackets the range over the rounds."
echo "$header Lumaro / feh |"
echo "$rule---|"
for set in "${played_sets[@]}"; do summary_row "$(set_label "$set"), ms per slide at delay 0" "$set" per_slide_ms "" yes; done
for set in "${played_sets[@]}"; do summary_row "first $(set_label "$set") slide, ms" "$set" first_ms "" yes; done
for set in "${played_sets[@]}"; do summary_row "peak RSS, $(set_label "$set") show" "$set" peak_mib " MiB" yes; done
for set in "${played_sets[@]}"; do
    summary_row "peak resident, each page once, $(set_label "$set") show" "$set" distinct_peak_mib " MiB" yes
done
for set in "${played_sets[@]}"; do summary_row "of which helpers, $(set_label "$set") show" "$set" helper_peak_mib " MiB" no; done
for set in "${played_sets[@]}"; do
    summary_row "helpers' file and shared pages at the end, $(set_label "$set") show" "$set" helper_shared_mib " MiB" no
done
if chosen keys; then
    summary_row "Enter to the next 24 MP slide, ms" keys enter_ms "" yes
    summary_row "Backspace to the previous 24 MP slide, ms" keys backspace_ms "" yes
    summary_row "Enter back to the slide Backspace left, ms" keys enter_back_ms "" yes
fi
chosen delay1 && summary_row "20 slides at delay 1, 24 MP JPEG (ideal 19 s)" jpeg24 span20_s " s" no
chosen waiting && summary_row "CPU while waiting out a delay" jpeg24 wait_cpu_percent " %" no
if [[ " ${peers[*]} " == *" nsxiv "* ]]; then
    echo
    echo "nsxiv's ms per slide at delay 0 holds its shortest delay, 0.1 s; it is not timed on keys."
fi
