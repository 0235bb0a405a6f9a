# Sourced by head_to_head.sh: the sets of pictures it plays, made here from
# generated content into $out/pictures/SET (each folder kept, with a stamp of
# how it was made, and made again only when that changes). Every picture of
# a set carries a block of its own colour, the colour of its place in
# $colours, a fifth of the picture each way at its middle, so that
# bench/xclients/slide_watch tells the slides apart on the screen.
#
# Two independent sets:
#   - the first, fractal noise with grain (ImageMagick's plasma): JPEG at
#     quality 90, which ImageMagick writes without chroma subsampling (4:4:4),
#     24 and 2 megapixels; 24-megapixel JPEGs as cameras write them, 4:2:0
#     with a restart marker after every MCU row (put in by jpegtran,
#     losslessly); 8-bit RGB PNG at the writer's default compression and
#     filters, 24 and 2 megapixels; and four 100-megapixel JPEGs (12000 x
#     8000, quality 90, 4:2:0);
#   - the second, "set2-*": smooth blotches under a few hundred hard-edged
#     shapes with grain, 24 megapixels, JPEG at quality 95 in 4:2:0, 4:2:2 and
#     4:4:4 and in 4:2:0 with a restart marker after every MCU row (cjpeg), and
#     PNG with an alpha channel (a vignette, opaque at the middle), every row
#     Paeth-filtered, zlib level 6 (bench/tools/paeth_png, $paeth_png).

first_sets=(jpeg24 jpeg24r jpeg2 png24 png2 jpeg100)
second_sets=(set2-jpeg420 set2-jpeg422 set2-jpeg444 set2-jpeg420rst set2-pngrgba)

set_label() {
    case "$1" in
        jpeg24) echo "24 MP JPEG" ;; jpeg24r) echo "24 MP JPEG 4:2:0, restart markers" ;;
        jpeg2) echo "2 MP JPEG" ;; png24) echo "24 MP PNG" ;; png2) echo "2 MP PNG" ;;
        jpeg100) echo "100 MP JPEG" ;;
        set2-jpeg420) echo "set 2: 24 MP JPEG q95 4:2:0" ;; set2-jpeg422) echo "set 2: 24 MP JPEG q95 4:2:2" ;;
        set2-jpeg444) echo "set 2: 24 MP JPEG q95 4:4:4" ;;
        set2-jpeg420rst) echo "set 2: 24 MP JPEG q95 4:2:0, restart markers" ;;
        set2-pngrgba) echo "set 2: 24 MP PNG RGBA, Paeth" ;;
    esac
}
set_format() { case "$1" in *png*) echo png ;; *) echo jpg ;; esac; }
set_size() {
    case "$1" in
        jpeg2 | png2) echo 1728x1152 ;; jpeg100) echo 12000x8000 ;; *) echo 6000x4000 ;;
    esac
}
# Pictures in the set; the 100-megapixel set has a few, each slide is long.
set_count() { case "$1" in jpeg100) echo 4 ;; *) echo 12 ;; esac; }
set_pictures() { ls -1 "$out/pictures/$1"/slide*."$(set_format "$1")"; }

picture_name() { printf 'slide%02d.%s' "$1" "$2"; }
marker_rectangle() { # width height: the block at the middle, as -draw takes it
    echo "rectangle $(($1 * 2 / 5)),$(($2 * 2 / 5)) $(($1 * 3 / 5)),$(($2 * 3 / 5))"
}

# make_set SET: the set's folder, made unless its stamp says it is as asked.
make_set() {
    local set=$1
    set_is_made "$set" && return 0
    case "$set" in
        set2-*) make_second_sets ;;
        *)
            local folder="$out/pictures/$set"
            rm -rf "$folder" && mkdir -p "$folder"
            case "$set" in
                jpeg100) make_huge_jpegs "$folder" ;;
                *) make_plasma_set "$set" "$folder" ;;
            esac || { echo "could not make the pictures of $set" >&2; exit 1; }
            stamp_set "$set"
            ;;
    esac
}
full_stamp() { echo "$(set_stamp "$1"), ${colours[*]}"; }
set_is_made() { [ -f "$out/pictures/$1/stamp" ] && [ "$(cat "$out/pictures/$1/stamp")" = "$(full_stamp "$1")" ]; }
stamp_set() { full_stamp "$1" >"$out/pictures/$1/stamp"; }

set_stamp() {
    case "$1" in
        jpeg100) echo "plasma 1/4 in strips, noise 0.3, block 1/5, cjpeg -quality 90 -sample 2x2" ;;
        set2-*) echo "blotches 1/80, 300 shapes, noise 0.1, block 1/5, $(second_set_encoding "$1")" ;;
        jpeg24r) echo "plasma 1/4, noise 0.3, block 1/5, $(plasma_encoding "$1"), restart $(restart_rows "$1")" ;;
        *) echo "plasma 1/4, noise 0.3, block 1/5, $(plasma_encoding "$1")" ;;
    esac
}

# JPEG at quality 90; PNG as a camera's or an editor's export is, 8-bit RGB
# (ImageMagick would keep its own 16-bit depth and add an alpha channel), at
# the writer's default compression and filters.
plasma_encoding() {
    case "$1" in
        jpeg24r) echo "-quality 90 -sampling-factor 2x2" ;; jpeg*) echo "-quality 90" ;; png*) echo "-alpha off -depth 8" ;;
    esac
}
restart_rows() { [ "$1" = jpeg24r ] && echo 1; }

make_plasma_set() {
    local set=$1 folder=$2 size width height format i
    size=$(set_size "$set")
    width=${size%x*} height=${size#*x}
    format=$(set_format "$set")
    local encoding
    read -ra encoding <<<"$(plasma_encoding "$set")"
    for ((i = 0; i < $(set_count "$set"); i++)); do
        convert -seed "$((i + 1))" -size "$((width / 4))x$((height / 4))" plasma:fractal -resize "${size}!" \
            -attenuate 0.3 +noise Gaussian -fill "#${colours[$i]}" -draw "$(marker_rectangle "$width" "$height")" \
            "${encoding[@]}" "$folder/$(picture_name "$i" "$format")" || return 1
        [ -z "$(restart_rows "$set")" ] && continue
        local picture="$folder/$(picture_name "$i" "$format")"
        jpegtran -copy all -restart "$(restart_rows "$set")" -outfile "$picture.restarts" "$picture" \
            && mv "$picture.restarts" "$picture" || return 1
    done
}

# ImageMagick's pixel cache (8 bytes a pixel) would outgrow the limits of
# Debian's policy at 100 megapixels: the picture is made in four strips of
# rows from one plasma of a quarter of its size, and cjpeg reads them as one
# stream.
make_huge_jpegs() {
    local folder=$1 width=12000 height=8000 strips=4 i strip
    local strip_height=$((height / strips))
    for ((i = 0; i < $(set_count jpeg100); i++)); do
        convert -seed "$((i + 1))" -size "$((width / 4))x$((height / 4))" plasma:fractal "$work/plasma.miff" || return 1
        {
            printf 'P6\n%d %d\n255\n' "$width" "$height"
            for ((strip = 0; strip < strips; strip++)); do
                # The block's rectangle in the strip's own rows; ImageMagick
                # clips what lies outside.
                local top=$((strip * strip_height))
                convert "$work/plasma.miff" -crop "$((width / 4))x$((strip_height / 4))+0+$((top / 4))" +repage \
                    -resize "${width}x${strip_height}!" -attenuate 0.3 +noise Gaussian -fill "#${colours[$i]}" \
                    -draw "rectangle $((width * 2 / 5)),$((height * 2 / 5 - top)) $((width * 3 / 5)),$((height * 3 / 5 - top))" \
                    -depth 8 rgb:- || return 1
            done
        } | cjpeg -quality 90 -sample 2x2 -outfile "$folder/$(picture_name "$i" jpg)" || return 1
    done
    rm -f "$work/plasma.miff"
}

second_set_encoding() {
    case "$1" in
        set2-jpeg420) echo "cjpeg -quality 95 -sample 2x2" ;;
        set2-jpeg422) echo "cjpeg -quality 95 -sample 2x1" ;;
        set2-jpeg444) echo "cjpeg -quality 95 -sample 1x1" ;;
        set2-jpeg420rst) echo "cjpeg -quality 95 -sample 2x2 -restart 1" ;;
        set2-pngrgba) echo "vignette alpha, paeth_png" ;;
    esac
}

# Picture $1 of the second set, 6000 x 4000, as a PPM file at $2: smooth
# blotches (noise of 1/80 the size, enlarged), hard-edged rectangles and
# ellipses of random colours, sizes and opacities, grain, and the marker block.
make_second_picture() {
    local i=$1 to=$2 width=6000 height=4000 shapes=() s
    RANDOM=$((i + 1))
    for ((s = 0; s < 300; s++)); do
        local x=$((RANDOM % width)) y=$((RANDOM % height)) w=$((20 + RANDOM % 600)) h=$((20 + RANDOM % 400))
        local colour
        colour=$(printf '#%02X%02X%02X%02X' $((RANDOM % 256)) $((RANDOM % 256)) $((RANDOM % 256)) $((96 + RANDOM % 160)))
        if ((s % 2)); then
            shapes+=(-fill "$colour" -draw "rectangle $x,$y $((x + w)),$((y + h))")
        else
            shapes+=(-fill "$colour" -draw "ellipse $x,$y $((w / 2)),$((h / 2)) 0,360")
        fi
    done
    convert -seed "$((i + 1))" -size "$((width / 80))x$((height / 80))" xc: +noise Random -resize "${width}x${height}!" \
        "${shapes[@]}" -attenuate 0.1 +noise Gaussian -fill "#${colours[$i]}" \
        -draw "$(marker_rectangle "$width" "$height")" -depth 8 "ppm:$to"
}

# Every set of the second set at once, each picture made once and written in
# every encoding.
make_second_sets() {
    local set i base="$work/second.ppm"
    for set in "${second_sets[@]}"; do rm -rf "${out:?}/pictures/$set" && mkdir -p "$out/pictures/$set"; done
    for ((i = 0; i < $(set_count set2-jpeg420); i++)); do
        make_second_picture "$i" "$base" || { echo "could not make the second set's pictures" >&2; exit 1; }
        for set in "${second_sets[@]}"; do
            encode_second_picture "$set" "$base" "$out/pictures/$set/$(picture_name "$i" "$(set_format "$set")")" \
                || { echo "could not make the pictures of $set" >&2; exit 1; }
        done
    done
    rm -f "$base"
    for set in "${second_sets[@]}"; do stamp_set "$set"; done
}

encode_second_picture() { # set, PPM picture, file to write
    case "$1" in
        set2-pngrgba)
            convert "$2" \( -size 6000x4000 radial-gradient:white-gray40 \) -alpha off \
                -compose CopyOpacity -composite -depth 8 pam:- | "$paeth_png" "$3"
            ;;
        *)
            local encoding
            read -ra encoding <<<"$(second_set_encoding "$1")"
            "${encoding[@]}" -outfile "$3" "$2"
            ;;
    esac
}
