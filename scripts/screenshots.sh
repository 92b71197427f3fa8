#!/bin/sh
# Saves the user manual's screenshots into docs/images, rendered offscreen (no display needed):
#   pelvaro-model.png, zivudideduz-model.png   both programs' main windows, an example project open
#   pelvaro-server.png, pelvaro-sub.png        Server and Sub pages, three subsim controllers
#   pelvaro-figure.png                         the two-storey ground motion, plotted
#   pelvaro-assign.png                         its loads and GM boxes as stored
#   pelvaro-setup.png                          "Initial Stiffness" after "Default"
#   pelvaro-damping.png                        Rayleigh 0.05/0.05 and the matrix the evaluation derived
#   pelvaro-units.png                          the Units dialog with the example's units
#   monitor-held.png, monitor-histories.png, monitor-deformation.png, monitor-hysteresis.png,
#   monitor-convergence.png, monitor-opened.png
#                                              the Monitor window during the demo, storey 1 elastic-plastic
#   report.png                                 its test report in headless chromium (when installed)
#   monitor-comparison.png                     the test run again, compared with the first run
#   pelvaro-limits.png, pelvaro-limit-held.png the Limits dialog, and a test held at a limit
#
#   scripts/screenshots.sh [BUILD_FOLDER]      (default: build)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cmake --build "$build" --target ui_screenshots
QT_QPA_PLATFORM=offscreen "$build/tests/ui/ui_screenshots" "$root/docs/images"
