#!/usr/bin/env bash
# A long show on a private Xvfb: Lumaro loops at delay 0 over about a hundred
# pictures of our own (JPEG, PNG, GIF, BMP, TIFF, WebP; 100 px to 24
# megapixels, plain, grey, with alpha, paletted, interlaced), and every
# SOAK_INTERVAL seconds its resident memory (VmRSS, VmHWM), open descriptors
# (the picture being decoded, if one is, counted apart) and threads are
# sampled, and those of its decoder helper. The first picture and the one half-way carry a block of their own
# colour, so bench/xclients/slide_watch times each pass; each is followed by
# a large picture, whose decoding keeps the marker on the screen long enough
# to be seen.
#
#   soak.sh LUMARO SLIDE_WATCH CLOSE_WINDOW PICTURES_FOLDER OUT_FOLDER
#
# Passes when, after the first pass, the peak memory stays within 5 % of the
# peak the first pass set, the descriptors other than a picture's and the
# threads stay constant, leaving aside Qt's pooled threads and the one
# descriptor each holds (its event dispatcher's eventfd): Qt's global pool
# starts them for large image conversions and lets them expire after 30 idle
# seconds, to start them again when next needed, so they come and go but
# never outnumber the pool's size. The decoder helper is the same process
# throughout (one replaced would mean one crashed or overran) and its peak
# memory too stays within 5 % of the first pass's; its descriptors and
# threads are reported, not held constant: it keeps the blocks it lends the
# program open, and starts a decode's threads for each large picture. At most
# one picture is open at a time,
# and (for a sanitizer build) Lumaro's output holds no sanitizer report once
# the show is ended and the main window closed. The pictures are made once into
# PICTURES_FOLDER; the samples go to OUT_FOLDER/samples.txt, the watcher's
# arrivals to OUT_FOLDER/arrivals.txt.
#   SOAK_SECONDS   how long the show runs (default 600)
#   SOAK_INTERVAL  seconds between samples (default 10)
set -uo pipefail

lumaro=$(realpath "$1")
slide_watch=$(realpath "$2")
close_window=$(realpath "$3")
pictures=$(realpath -m "$4")
out=$(realpath -m "$5")
source "$(dirname "$0")/bench_support.sh"

seconds=${SOAK_SECONDS:-600}
interval=${SOAK_INTERVAL:-10}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$bench_root/tests/lsan.supp:print_suppressions=0"

watch_pid=
cleanup() {
    stop_process "$watch_pid"
    stop_process "$lumaro_pid"
    stop_process "$xvfb_pid"
    rm -rf "$work"
}
trap cleanup EXIT

formats=(jpg png gif bmp tif webp)
sizes=(100x75 320x240 800x600 1600x1200 1920x1080 3000x2000 6000x4000)
picture_count=100
first_colour=F02020
middle_colour=2020F0
middle=$((picture_count / 2))

# The options that give picture I its variant for its format: the first
# round of formats and sizes plain, the second grey, with alpha or paletted.
variant_options() {
    local format=$1 variant=$2
    if [ "$variant" -eq 0 ]; then
        [ "$format" = gif ] && echo "-interlace GIF"
        return
    fi
    case "$format" in
        jpg) echo "-colorspace Gray" ;;
        png | webp) echo "-alpha set -channel A -evaluate set 70% +channel" ;;
        bmp) echo "-type Palette BMP3:" ;;
        tif) echo "-compress LZW -type Palette" ;;
        gif) echo "-colors 16" ;;
    esac
}

# Picture I: fractal noise with grain, the sizes from the largest down; the
# first and the middle one a screen's size with their marker block.
make_picture() {
    local i=$1 folder=$2 format size variant name
    if [ "$i" -eq 0 ] || [ "$i" -eq "$middle" ]; then
        local colour=$first_colour
        format=jpg
        [ "$i" -ne 0 ] && colour=$middle_colour && format=png
        name=$(printf '%s/pic%03d.%s' "$folder" "$i" "$format")
        convert -seed "$((i + 1))" -size 480x270 plasma:fractal -resize '1920x1080!' -fill "#$colour" \
            -draw 'rectangle 768,432 1152,648' "$name"
        return
    fi
    format=${formats[$((i % ${#formats[@]}))]}
    size=${sizes[$((${#sizes[@]} - 1 - i / ${#formats[@]} % ${#sizes[@]}))]}
    variant=$((i / (${#formats[@]} * ${#sizes[@]}) % 2))
    name=$(printf 'pic%03d.%s' "$i" "$format")
    local width=${size%x*} height=${size#*x} options prefix=""
    options=$(variant_options "$format" "$variant")
    # BMP3: names the writer; it stands before the file name, not among the options.
    if [[ "$options" == *BMP3: ]]; then
        prefix=BMP3:
        options=${options% BMP3:}
    fi
    # shellcheck disable=SC2086
    convert -seed "$((i + 1))" -size "$(((width + 3) / 4))x$(((height + 3) / 4))" plasma:fractal \
        -resize "${size}!" -attenuate 0.3 +noise Gaussian $options "$prefix$folder/$name"
}

make_pictures() {
    local folder=$pictures
    local stamp="soak v2: $picture_count pictures, ${formats[*]}, ${sizes[*]}"
    [ -f "$folder/stamp" ] && [ "$(cat "$folder/stamp")" = "$stamp" ] && return 0
    echo "making $picture_count pictures in $folder"
    rm -rf "$folder" && mkdir -p "$folder"
    local i running=0
    for ((i = 0; i < picture_count; i++)); do
        make_picture "$i" "$folder" &
        running=$((running + 1))
        if [ "$running" -ge 4 ]; then
            wait -n
            running=$((running - 1))
        fi
    done
    wait
    [ "$(ls "$folder" | wc -l)" -eq "$picture_count" ] || { echo "not every picture was made" >&2; exit 1; }
    echo "$stamp" >"$folder/stamp"
}

# Open descriptors of process $1 other than those of pictures in folder $2,
# and those of pictures.
descriptors_besides() {
    local link others=0 of_pictures=0
    for link in /proc/"$1"/fd/*; do
        link=$(readlink "$link" 2>/dev/null) || continue
        if [[ "$link" == "$2"/* ]]; then of_pictures=$((of_pictures + 1)); else others=$((others + 1)); fi
    done
    echo "$others $of_pictures"
}

# Threads of process $1 that Qt's thread pool runs: it names them so.
pooled_thread_count() { grep -lx 'Thread (pooled)' /proc/"$1"/task/*/comm 2>/dev/null | wc -l; }
# The most threads Qt's global pool runs at once: one for each processor.
pool_size=$(nproc)

# One sample of process $1: resident and peak memory, descriptors (others and
# pictures' of folder $2), threads and pooled threads. Pooled threads come and
# go between the readings, so a sample is taken again (a few times at most)
# until the pool held as many threads after it as before.
sample_of() {
    local try pooled line
    for try in 1 2 3 4 5; do
        pooled=$(pooled_thread_count "$1")
        line="$(status_kib "$1" VmRSS) $(status_kib "$1" VmHWM) $(descriptors_besides "$1" "$2") $(thread_count "$1") $pooled"
        [ "$(pooled_thread_count "$1")" = "$pooled" ] && break
    done
    echo "$line"
}

# The decoder helper of process $1 and its sample (resident and peak memory,
# descriptors besides and of pictures in folder $2, threads), or a dash and
# zeros while there is none.
helper_sample_of() {
    local helper
    helper=$(ps -o pid= --ppid "$1" 2>/dev/null | head -1 | tr -d ' ')
    if [ -z "$helper" ]; then
        echo "- 0 0 0 0 0"
        return
    fi
    echo "$helper $(status_kib "$helper" VmRSS) $(status_kib "$helper" VmHWM) $(descriptors_besides "$helper" "$2") $(thread_count "$helper")"
}

sanitizer_report() { grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: ' "$work/lumaro.log"; }

mkdir -p "$out"
make_pictures
start_xvfb 1920 1080
mkdir -p "$work/show"
ls -1 "$pictures"/pic* | write_show "$work/show/lumaro.dst" 0
start_lumaro "$lumaro" "$work/show"
main_id=$(xdotool search --onlyvisible --name '^Lumaro$' | head -1)

"$slide_watch" 1000000 "$((seconds + 60))" 960,540 840,460 1080,460 840,620 1080,620 -- \
    "$first_colour" "$middle_colour" >"$work/arrivals" &
watch_pid=$!
wait_for 50 grep -q ready "$work/arrivals" || { echo "the slide watcher did not start" >&2; exit 1; }
start_ms=$(now_ms)
start_s=${EPOCHREALTIME%.*}
xdotool key s

samples="$out/samples.txt"
echo "# seconds VmRSS_KiB VmHWM_KiB descriptors picture_descriptors threads pooled_threads" \
    "helper_pid helper_VmRSS_KiB helper_VmHWM_KiB helper_descriptors helper_picture_descriptors helper_threads" >"$samples"
for ((t = interval; t <= seconds; t += interval)); do
    sleep "$((start_s + t - ${EPOCHREALTIME%.*}))" 2>/dev/null
    kill -0 "$lumaro_pid" 2>/dev/null || { echo "Lumaro ended during the show" >&2; break; }
    echo "$t $(sample_of "$lumaro_pid" "$pictures") $(helper_sample_of "$lumaro_pid" "$pictures")" \
        | tee -a "$samples"
done

# Passes start where the first picture arrives.
pass_starts=$(awk -v s="$start_ms" '$1 != "ready" && $2 == 0 { printf "%.1f\n", ($1 - s) / 1000 }' "$work/arrivals")
passes=$(echo "$pass_starts" | grep -c .)
[ "$passes" -gt 0 ] && passes=$((passes - 1))
first_pass_end=$(echo "$pass_starts" | sed -n 2p)

# End the show and close the main window, so a sanitizer build runs its exit checks.
stop_process "$watch_pid"
watch_pid=
ended_cleanly=no
if kill -0 "$lumaro_pid" 2>/dev/null; then
    xdotool key Escape
    wait_for 100 lumaro_window_up
    "$close_window" "$main_id"
    if wait_for 600 eval '! kill -0 "$lumaro_pid" 2>/dev/null'; then
        ended_cleanly=yes
        wait "$lumaro_pid" 2>/dev/null
    fi
fi

echo
echo "$passes whole passes of $picture_count pictures in $seconds s; the first pass ended at ${first_pass_end:-never} s"
echo "$pass_starts" | awk 'NR > 1 && prev != "" { d = $1 - prev; printf "%s%.1f", (n++ ? ", " : "passes took (s): "), d } { prev = $1 } END { if (n) print "" }'
cp "$work/arrivals" "$out/arrivals.txt"
verdict=0
if [ -z "$first_pass_end" ]; then
    echo "FAIL: the first pass never ended"
    verdict=1
else
    awk -v after="$first_pass_end" -v pool="$pool_size" '
        /^#/ { next }
        $1 < after { next }
        {
            if (base == "") base = $3
            if ($3 > hwm) hwm = $3
            if ($2 > rss) rss = $2
            fds[$4 - $7] = 1; threads[$6 - $7] = 1; if ($5 > open) open = $5; n++
            if (n == 1 || $7 < pooledLeast) pooledLeast = $7
            if ($7 > pooledMost) pooledMost = $7
            if ($8 != "-") {
                helpers[$8] = 1
                if (helperBase == "") helperBase = $10
                if ($10 > helperHwm) helperHwm = $10
                if ($11 > helperFds) helperFds = $11
                if ($12 > helperOpen) helperOpen = $12
                if ($13 > helperThreads) helperThreads = $13
            }
        }
        END {
            if (n == 0) { print "FAIL: no sample after the first pass"; exit 1 }
            nf = 0; for (f in fds) { nf++; fl = fl " " f }
            nt = 0; for (t in threads) { nt++; tl = tl " " t }
            printf "peak memory after the first pass: %.1f MiB, at its end %.1f MiB (%.1f %%); largest VmRSS sample %.1f MiB\n",
                hwm / 1024, base / 1024, (hwm / base - 1) * 100, rss / 1024
            printf "besides the pool: descriptors:%s, and at most %d of a picture; threads:%s; pooled threads %d to %d of %d (%d samples)\n",
                fl, open, tl, pooledLeast, pooledMost, pool, n
            nh = 0; for (h in helpers) nh++
            if (nh > 0)
                printf "decoder helper: peak memory after the first pass %.1f MiB, at its end %.1f MiB (%.1f %%); at most %d descriptors, %d of a picture, and %d threads\n",
                    helperHwm / 1024, helperBase / 1024, (helperHwm / helperBase - 1) * 100, helperFds, helperOpen, helperThreads
            bad = 0
            if (nh > 1) { print "FAIL: the decoder helper was replaced during the show"; bad = 1 }
            if (nh > 0 && helperHwm > helperBase * 1.05) { print "FAIL: the decoder helper'"'"'s peak grew by more than 5 %"; bad = 1 }
            if (hwm > base * 1.05) { print "FAIL: the peak grew by more than 5 %"; bad = 1 }
            if (nf != 1) { print "FAIL: the descriptors besides the pool changed"; bad = 1 }
            if (open > 1) { print "FAIL: more than one picture open at once"; bad = 1 }
            if (nt != 1) { print "FAIL: the threads besides the pool changed"; bad = 1 }
            if (pooledMost > pool) { print "FAIL: more pooled threads than the pool runs"; bad = 1 }
            exit bad
        }' "$samples" || verdict=1
fi
if [ "$ended_cleanly" != yes ]; then
    echo "FAIL: Lumaro did not end when its main window was closed"
    verdict=1
fi
if sanitizer_report >/dev/null; then
    echo "FAIL: sanitizer reports:"
    sanitizer_report | head -20
    cp "$work/lumaro.log" "$out/lumaro.log"
    verdict=1
else
    echo "no sanitizer report"
fi
[ "$verdict" -eq 0 ] && echo "soak passed"
exit "$verdict"
