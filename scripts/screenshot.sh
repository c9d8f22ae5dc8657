#!/usr/bin/env bash
# Makes docs/screenshot.png for the README and the metainfo: the window after
# converting examples/manual.qvr with it, drawn off screen, so no display is
# needed. With --merge it makes docs/screenshot-merge.png instead: the window
# after merging examples/returned.xlf back into the document. Builds first;
# scripts/render-screenshot.sh draws the picture (the test ui.screenshots
# compares the committed pictures with what it draws).
set -euo pipefail
cd "$(dirname "$0")/.."
input=manual.qvr picture=screenshot.png
if [ "${1:-}" = "--merge" ]; then
  input=returned.xlf picture=screenshot-merge.png
elif [ $# -gt 0 ]; then
  echo "usage: scripts/screenshot.sh [--merge]" >&2
  exit 2
fi
source scripts/build.sh
morbanek_build >/dev/null
mkdir -p docs
bash scripts/render-screenshot.sh build/bin/morbanek_screenshot "$input" "docs/$picture"
echo "wrote docs/$picture"
