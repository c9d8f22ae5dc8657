#!/usr/bin/env bash
# Renders the PNG sizes of the icon from its SVG, into hicolor/NxN/apps/.
# The PNGs are committed, so that building and installing need no SVG
# renderer; run this again after changing the SVG, and commit both.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
source "$root/scripts/packages.sh"
bash "$root/scripts/ensure-packages" "${ICON_PACKAGES[@]}"
sizes=(16 22 24 32 48 64 128 256)
svg="$here/hicolor/scalable/apps/org.morbanek.Morbanek.svg"
for size in "${sizes[@]}"; do
  mkdir -p "$here/hicolor/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --output "$here/hicolor/${size}x${size}/apps/org.morbanek.Morbanek.png" "$svg"
done
echo "rendered ${sizes[*]} from $(basename "$svg")"
