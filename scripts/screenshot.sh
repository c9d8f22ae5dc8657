#!/usr/bin/env bash
# Makes docs/screenshot.png for the README: the window after converting
# examples/manual.qvr with it, drawn off screen, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build.sh
morbanek_build >/dev/null
mkdir -p docs
QT_QPA_PLATFORM=offscreen build/bin/morbanek_screenshot examples/manual.qvr docs/screenshot.png
echo "wrote docs/screenshot.png"
