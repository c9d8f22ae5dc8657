#!/usr/bin/env bash
# Makes docs/screenshot.png for the README and the metainfo: the window after
# converting examples/manual.qvr with it, drawn off screen, so no display is
# needed. With --merge it makes docs/screenshot-merge.png instead: the window
# after merging examples/returned.xlf back into the document; with --menu,
# docs/screenshot-menu.png: the converted window with the view's context
# menu open. Builds first;
# scripts/render-screenshot.sh draws the picture (the test ui.screenshots
# compares the committed pictures with what it draws).
set -euo pipefail
cd "$(dirname "$0")/.."
input=manual.qvr picture=screenshot.png option=()
if [ $# -gt 1 ]; then
  set -- --bad
fi
case "${1:-}" in
  "") ;;
  --merge) input=returned.xlf picture=screenshot-merge.png ;;
  --menu) picture=screenshot-menu.png option=(--menu) ;;
  *)
    echo "usage: scripts/screenshot.sh [--merge | --menu]" >&2
    exit 2
    ;;
esac
source scripts/build.sh
morbanek_build >/dev/null
mkdir -p docs
bash scripts/render-screenshot.sh build/bin/morbanek_screenshot "$input" "docs/$picture" "${option[@]}"
echo "wrote docs/$picture"
