#!/usr/bin/env bash
# Builds tools/make_figure_strip.cpp and regenerates the About box's figure
# strip res/figure130.bmp. The output is committed; run this only after
# changing the artwork.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -Werror -o "$work/make_figure_strip" tools/make_figure_strip.cpp
"$work/make_figure_strip" "$work/figure130.bmp"
mv "$work/figure130.bmp" res/figure130.bmp
