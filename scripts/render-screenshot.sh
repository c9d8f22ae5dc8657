#!/usr/bin/env bash
# scripts/render-screenshot.sh PROGRAM FILE PICTURE [--menu]: runs PROGRAM
# (a built morbanek_screenshot) on FILE (manual.qvr or returned.xlf, taken
# from examples/) and saves the picture as PICTURE; --menu goes to PROGRAM,
# which then shows the view's context menu open. Used by scripts/screenshot.sh
# and by the test that compares the committed pictures with fresh ones.
# The window shows the document's path, so the run goes on a copy in
# ~/Documents of a made-up user, /home/user, which exists only for this run:
# a tmpfs mounted on /home in a mount namespace of its own (unshare), where
# nothing of this machine's /home or of the checkout shows. Exit status 3
# when unshare cannot make that namespace here.
set -euo pipefail
if [ $# -lt 3 ] || [ $# -gt 4 ] || { [ $# -eq 4 ] && [ "$4" != --menu ]; }; then
  echo "usage: scripts/render-screenshot.sh PROGRAM FILE PICTURE [--menu]" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$1" input="$2" picture="$3" option="${4:-}"

# Outside /home, which the tmpfs hides: the program, the document, the picture.
work="$(mktemp -d /tmp/morbanek-screenshot.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/morbanek_screenshot"
cp "$root/examples/manual.qvr" "$root/examples/returned.xlf" "$work/"
mkdir -m 700 "$work/runtime"

if ! unshare --user --map-root-user --mount true 2>/dev/null; then
  echo "render-screenshot.sh: unshare cannot make a user and mount namespace here, which the temporary /home/user needs" >&2
  exit 3
fi
unshare --user --map-root-user --mount env -i PATH="$PATH" WORK="$work" INPUT="$input" OPTION="$option" bash -euo pipefail -c '
  mount -t tmpfs -o mode=755 tmpfs /home
  mkdir -p /home/user/Documents
  cp "$WORK/manual.qvr" "$WORK/returned.xlf" /home/user/Documents/
  cd /home/user
  HOME=/home/user XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen \
    "$WORK/morbanek_screenshot" ${OPTION:+"$OPTION"} "/home/user/Documents/$INPUT" "$WORK/screenshot.png"
'
cp "$work/screenshot.png" "$picture"
