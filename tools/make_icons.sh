#!/usr/bin/env bash
# Builds tools/make_icons.cpp and regenerates the program's icons in res/ and
# the desktop's icon set in dist/icons/.
# The output is committed; run this only after changing the artwork.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++20 -fPIC -O1 -o "$work/make_icons" tools/make_icons.cpp $(pkg-config --cflags --libs Qt6Gui)
mkdir -p dist/icons
QT_QPA_PLATFORM=offscreen "$work/make_icons" res dist/icons
