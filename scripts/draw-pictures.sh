#!/usr/bin/env bash
# Draws the pictures that Palvo draws itself (gui/foundation/tools/Pictures.txt
# and the shipped skins, at 1x and 2x; the "Dark" skin from the default one)
# into data/. Run after scripts/import-icons.sh when a picture or an icon
# changes; commit the results.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${PALVO_TOOLS_BUILD_DIR:-build-tools}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPALVO_BENCH=OFF > /dev/null
cmake --build "$build" --target palvo-draw-pictures
QT_QPA_PLATFORM=offscreen "$build/bin/palvo-draw-pictures" "$PWD"
