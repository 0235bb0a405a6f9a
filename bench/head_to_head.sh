#!/usr/bin/env bash
# Lumaro against feh and nsxiv, full screen on a private Xvfb of 1920 x 1080,
# each slide's arrival taken from the X server by bench/xclients/slide_watch (every
# generated picture carries a block of its own colour at its middle).
#
#   head_to_head.sh LUMARO SLIDE_WATCH OUT_FOLDER
#
# Four sets of twelve pictures made here from generated content (24 and 2
# megapixels, JPEG and PNG; kept in OUT_FOLDER/pictures), played by the three
# programs interleaved in rounds. Per program and set:
#   - ms per slide at delay 0 (nsxiv's shortest delay is 0.1 s: its figure
#     holds that delay), over H2H_SLIDES slides after the first;
#   - the first slide: Lumaro from pressing S in its main window, the peers
#     from their start;
#   - the peak resident memory (VmHWM) of that run;
# and, for the 24-megapixel JPEG set, the span of 20 slides at delay 1 (ideal
# 19 s) and the CPU used while a slide waits out a delay of 5 s.
# Prints a table of medians (and Lumaro / feh per round) and keeps every
# figure in OUT_FOLDER/results.txt.
#   H2H_ROUNDS  rounds (default 3)
#   H2H_SLIDES  slides timed per delay-0 run (default 24)
#   H2H_PEERS   the peers to run (default "feh nsxiv"; those not installed are left out)
set -uo pipefail

lumaro=$(realpath "$1")
slide_watch=$(realpath "$2")
out=$(realpath "$3")
source "$(dirname "$0")/bench_support.sh"

rounds=${H2H_ROUNDS:-3}
slides=${H2H_SLIDES:-24}
peers=()
for peer in ${H2H_PEERS:-feh nsxiv}; do
    if command -v "$peer" >/dev/null; then peers+=("$peer"); else echo "left out: $peer is not installed" >&2; fi
done
programs=(lumaro "${peers[@]}")

screen_width=1920
screen_height=1080
pictures_per_set=12
# One colour per picture of a set, far apart in every pair.
colours=(F02020 20F020 2020F0 F0F020 20F0F0 F020F0 F09020 2090F0 90F020 F02090 209020 902090)
# Sampled points: inside the marker block (a fifth of the picture each way)
# of any picture scaled to fit the screen.
points=("$((screen_width / 2)),$((screen_height / 2))"
    "$((screen_width / 2 - 120)),$((screen_height / 2 - 80))" "$((screen_width / 2 + 120)),$((screen_height / 2 - 80))"
    "$((screen_width / 2 - 120)),$((screen_height / 2 + 80))" "$((screen_width / 2 + 120)),$((screen_height / 2 + 80))")

sets=(jpeg24 jpeg2 png24 png2)
set_size() { case "$1" in *24) echo 6000x4000 ;; *) echo 1728x1152 ;; esac; }
set_format() { case "$1" in jpeg*) echo jpg ;; *) echo png ;; esac; }
set_label() {
    case "$1" in
        jpeg24) echo "24 MP JPEG" ;; jpeg2) echo "2 MP JPEG" ;; png24) echo "24 MP PNG" ;; png2) echo "2 MP PNG" ;;
    esac
}

peer_pid=
cleanup() {
    stop_process "$lumaro_pid"
    stop_process "$peer_pid"
    stop_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

# Smooth fractal noise with a little grain, so that the files compress as
# photographs do, and the marker block of the picture's colour in the middle.
# Made once: the set's folder is kept, with a stamp of how it was made.
make_set() {
    local set=$1 size format folder width height
    size=$(set_size "$set")
    format=$(set_format "$set")
    folder="$out/pictures/$set"
    # JPEG at quality 90; PNG as a camera's or an editor's export is, 8-bit
    # RGB (ImageMagick would keep its own 16-bit depth and add an alpha
    # channel), at the writer's default compression and filters.
    local quality=()
    [ "$format" = jpg ] && quality=(-quality 90)
    [ "$format" = png ] && quality=(-alpha off -depth 8)
    local stamp="plasma 1/4, noise 0.3, block 1/5, ${quality[*]}, ${colours[*]}"
    [ -f "$folder/stamp" ] && [ "$(cat "$folder/stamp")" = "$stamp" ] && return 0
    rm -rf "$folder" && mkdir -p "$folder"
    width=${size%x*}
    height=${size#*x}
    local i
    for ((i = 0; i < pictures_per_set; i++)); do
        convert -seed "$((i + 1))" -size "$((width / 4))x$((height / 4))" plasma:fractal -resize "${size}!" \
            -attenuate 0.3 +noise Gaussian -fill "#${colours[$i]}" \
            -draw "rectangle $((width * 2 / 5)),$((height * 2 / 5)) $((width * 3 / 5)),$((height * 3 / 5))" \
            "${quality[@]}" "$folder/$(printf 'slide%02d' "$i").$format"
    done
    echo "$stamp" >"$folder/stamp"
}
set_pictures() { ls -1 "$out/pictures/$1"/slide*."$(set_format "$1")"; }

# Starts the watcher for COUNT arrivals in the background; its lines go to
# $work/watch. Sets watch_pid once it is connected.
watch_pid=
start_watch() {
    : >"$work/watch"
    "$slide_watch" "$1" "$2" "${points[@]}" -- "${colours[@]}" >"$work/watch" &
    watch_pid=$!
    wait_for 50 grep -q ready "$work/watch" || { echo "the slide watcher did not start" >&2; exit 1; }
}

# Starts PROGRAM on SET at DELAY seconds; sets started_ms (the moment of S
# for Lumaro, of the start for the peers) and program_pid.
program_pid=
start_program() {
    local program=$1 set=$2 delay=$3
    case "$program" in
        lumaro)
            mkdir -p "$work/show"
            set_pictures "$set" | write_show "$work/show/lumaro.dst" "$delay"
            start_lumaro "$lumaro" "$work/show"
            program_pid=$lumaro_pid
            started_ms=$(now_ms)
            xdotool key s
            ;;
        feh)
            # feh reads a delay of 0 as no slide show at all.
            [ "$delay" = 0 ] && delay=0.001
            started_ms=$(now_ms)
            # shellcheck disable=SC2046
            feh --fullscreen --hide-pointer --slideshow-delay "$delay" $(set_pictures "$set") >/dev/null 2>&1 &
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
    stop_process "$program_pid"
    lumaro_pid=
    peer_pid=
    program_pid=
    # The next program starts on a screen that shows no picture of ours.
    sleep 0.3
}

# Slides advanced between the first arrival and the last, counted round the
# set, so a slide the watcher missed still counts.
advanced() { awk -v n="$pictures_per_set" 'NR > 1 { if (prev != "") d += ($2 - prev + n) % n; prev = $2 } END { print d }' "$work/watch"; }
arrival() { awk -v k="$(($1 + 1))" 'NR == k { print $1 }' "$work/watch"; }
last_arrival() { tail -n 1 "$work/watch" | awk '{ print $1 }'; }

record() { echo "$*" >>"$out/results.txt"; }

# ms per slide at delay 0, the first slide and the peak memory.
run_delay0() {
    local program=$1 set=$2 round=$3
    start_watch "$((slides + 1))" 600
    start_program "$program" "$set" 0
    if ! wait "$watch_pid"; then
        echo "$program on $set: the slides did not all arrive" >&2
        stop_program
        return
    fi
    local hwm first span steps
    hwm=$(status_kib "$program_pid" VmHWM)
    stop_program
    first=$(awk -v a="$(arrival 1)" -v s="$started_ms" 'BEGIN { printf "%.0f", a - s }')
    steps=$(advanced)
    span=$(awk -v a="$(arrival 1)" -v b="$(last_arrival)" -v n="$steps" 'BEGIN { printf "%.1f", (b - a) / n }')
    record "$program $set per_slide_ms $round $span"
    record "$program $set first_ms $round $first"
    record "$program $set peak_mib $round $(awk -v k="$hwm" 'BEGIN { printf "%.0f", k / 1024 }')"
    printf '  %-7s %-7s %8s ms a slide, first %6s ms, peak %s KiB\n' "$program" "$set" "$span" "$first" "$hwm"
}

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
# next picture is decoded by then) for 2.5 s of a 5 s delay.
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
    before=$(cpu_ns "$program_pid")
    sleep 2.5
    after=$(cpu_ns "$program_pid")
    stop_program
    local percent
    percent=$(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.3f", (b - a) / 2.5e9 * 100 }')
    record "$program $set wait_cpu_percent $round $percent"
    printf '  %-7s %-7s CPU while waiting %s %%\n' "$program" "$set" "$percent"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
values() { awk -v p="$1" -v s="$2" -v m="$3" '$1 == p && $2 == s && $3 == m { print $5 }' "$out/results.txt"; }
figure() { values "$@" | median; }
# Lumaro / feh of each round, as "min-max".
round_ratios() {
    awk -v s="$1" -v m="$2" '
        $2 == s && $3 == m && $1 == "lumaro" { l[$4] = $5 }
        $2 == s && $3 == m && $1 == "feh" { f[$4] = $5 }
        END {
            for (r in l) if ((r in f) && f[r] > 0) {
                q = l[r] / f[r]; if (lo == "" || q < lo) lo = q; if (hi == "" || q > hi) hi = q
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
for set in "${sets[@]}"; do make_set "$set"; done

start_xvfb "$screen_width" "$screen_height"
for ((round = 1; round <= rounds; round++)); do
    echo "round $round of $rounds"
    # Each round starts with another program, so none always runs first.
    order=("${programs[@]:$(((round - 1) % ${#programs[@]}))}" "${programs[@]:0:$(((round - 1) % ${#programs[@]}))}")
    for set in "${sets[@]}"; do
        for program in "${order[@]}"; do run_delay0 "$program" "$set" "$round"; done
    done
    for program in "${order[@]}"; do run_delay1 "$program" jpeg24 "$round"; done
    for program in "${order[@]}"; do run_waiting "$program" jpeg24 "$round"; done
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
for set in "${sets[@]}"; do summary_row "$(set_label "$set"), ms per slide at delay 0" "$set" per_slide_ms "" yes; done
for set in jpeg24 png24; do summary_row "first $(set_label "$set") slide, ms" "$set" first_ms "" yes; done
for set in jpeg24 png24; do summary_row "peak RSS, $(set_label "$set") show" "$set" peak_mib " MiB" yes; done
summary_row "20 slides at delay 1, 24 MP JPEG (ideal 19 s)" jpeg24 span20_s " s" no
summary_row "CPU while waiting out a delay" jpeg24 wait_cpu_percent " %" no
if [[ " ${peers[*]} " == *" nsxiv "* ]]; then
    echo
    echo "nsxiv's ms per slide at delay 0 holds its shortest delay, 0.1 s."
fi
