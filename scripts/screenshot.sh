#!/usr/bin/env bash
# Makes docs/screenshot.png for the README and the metainfo: the window after
# converting examples/manual.qvr with it, drawn off screen, so no display is
# needed. With --merge it makes docs/screenshot-merge.png instead: the window
# after merging examples/returned.xlf back into the document. The window shows the document's path, so the conversion runs on a
# copy in ~/Documents of a made-up user, /home/user, which exists only for
# this run: a tmpfs mounted on /home in a mount namespace of its own
# (unshare), where nothing of this machine's /home or of the checkout shows.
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

# Outside /home, which the tmpfs hides: the program, the document, the picture.
work="$(mktemp -d /tmp/morbanek-screenshot.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp build/bin/morbanek_screenshot examples/manual.qvr examples/returned.xlf "$work/"
mkdir -m 700 "$work/runtime"

if ! unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "screenshot.sh: unshare cannot make a user and mount namespace here, which the temporary /home/user needs" >&2
  exit 1
fi
unshare --user --map-root-user --mount env -i PATH="$PATH" WORK="$work" INPUT="$input" bash -euo pipefail -c '
  mount -t tmpfs -o mode=755 tmpfs /home
  mkdir -p /home/user/Documents
  cp "$WORK/manual.qvr" "$WORK/returned.xlf" /home/user/Documents/
  cd /home/user
  HOME=/home/user XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen \
    "$WORK/morbanek_screenshot" "/home/user/Documents/$INPUT" "$WORK/screenshot.png"
'
cp "$work/screenshot.png" "docs/$picture"
echo "wrote docs/$picture"
