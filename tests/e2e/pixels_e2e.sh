#!/usr/bin/env bash
# End to end under Xvfb: every slide of a show is fitted to the screen's real
# pixels and copied one picture pixel per screen pixel, at a device-pixel
# ratio of 1 and of 2 (QT_SCALE_FACTOR=2), with the same table of places on a
# 1024 x 768 screen. Pictures that fit are compared pixel for pixel.
# Usage: pixels_e2e.sh <path of the lumaro executable>
set -uo pipefail

lumaro=$(realpath "$1")
source "$(dirname "$0")/e2e_support.sh"

# name, size, fill (a colour, or "pattern"), the place on the screen.
fits=(
    "big 1600x1200 #C00000 1024x768+0+0"
    "exact 300x200 pattern 300x200+362+284"
    "wide 2000x500 #00B000 1024x256+0+256"
    "tall 1280x1024 #0000D0 960x768+32+0"
    "odd 301x201 pattern 301x201+361+283"
)

make_show() {
    mkdir -p "$work/show"
    local list="" name size fill place
    for fit in "${fits[@]}"; do
        read -r name size fill place <<<"$fit"
        if [ "$fill" = pattern ]; then
            # No pixel of it is black, and no two neighbours are alike.
            convert -size "$size" xc: -channel R -fx '((i*7)%200+40)/255' -channel G -fx '((j*13)%200+40)/255' \
                -channel B -fx 0.5 +channel -depth 8 "$work/show/$name.png"
        else
            convert -size "$size" "xc:$fill" "$work/show/$name.png"
        fi
        list+="$name.png\n"
    done
    printf "[Settings]\nname=e2e\ndelay=3\nloop=0\ndisplay name=0\n\n[ImageFiles]\n$list" >"$work/show/lumaro.dst"
}

main_width() { xdotool getwindowgeometry --shell "$main_id" | sed -n 's/^WIDTH=//p'; }

# The slide now on the screen is at $1; its grab is left in $work/screen.png.
slide_at() {
    grab_screen "$work/screen.png" && [ "$(extent_not_black "$work/screen.png")" = "$1" ]
}

# play RATIO
play() {
    local ratio=$1 name size fill place
    xdotool key F8
    wait_for 50 main_hidden || { fail "ratio $ratio: F8 started no show"; return 1; }
    for fit in "${fits[@]}"; do
        read -r name size fill place <<<"$fit"
        if ! wait_for 80 slide_at "$place"; then
            fail "ratio $ratio: $name ($size) is not at $place but at $(extent_not_black "$work/screen.png")"
            continue
        fi
        pass "ratio $ratio: $name ($size) fitted and centred at $place"
        [ "$fill" = pattern ] || continue
        convert "$work/screen.png" -crop "$place" +repage "$work/copy.png"
        local differing
        differing=$(compare -metric AE "$work/copy.png" "$work/show/$name.png" null: 2>&1)
        [ "$differing" = 0 ] && pass "ratio $ratio: $name copied pixel for pixel" \
            || fail "ratio $ratio: $differing pixels of $name differ from the picture"
    done
    wait_for 80 main_visible && pass "ratio $ratio: the show ends with the main window back" \
        || fail "ratio $ratio: the main window did not come back"
}

start_xvfb 1024 768
use_private_home
make_show

widths=()
for ratio in 1 2; do
    start_lumaro QT_SCALE_FACTOR="$ratio"
    focus_main
    widths+=("$(main_width)")
    play "$ratio"
    stop_process "$lumaro_pid"
    lumaro_pid=
done
# The panel is a dialog: it scales with the ratio, unlike the pictures.
[ "${widths[1]}" -ge $((2 * widths[0] - 4)) ] && pass "the main window doubles at ratio 2 (${widths[*]})" \
    || fail "the main window does not double at ratio 2 (${widths[*]}): the scale factor did not take"

finish
