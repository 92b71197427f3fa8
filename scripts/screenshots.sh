#!/bin/sh
# Saves the user manual's screenshots into docs/images: both programs' main windows with an
# example project open, and the Server and Sub pages with three connected subsim controllers.
# Renders offscreen, so no display is needed.
#
#   scripts/screenshots.sh [BUILD_FOLDER]      (default: build)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target ui_screenshots
QT_QPA_PLATFORM=offscreen "$build/tests/ui/ui_screenshots" "$root/docs/images"
