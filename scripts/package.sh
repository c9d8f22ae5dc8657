#!/usr/bin/env bash
# Makes the Debian package: builds into build/ (as ./run and ./test do) and
# runs CPack's DEB generator there, which installs the build into a staging
# folder by the project's install rules, strips the programs, computes their
# dependencies with dpkg-shlibdeps and writes build/morbanek_<version>_<arch>.deb.
# Prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build.sh
source scripts/packages.sh
bash scripts/ensure-packages "${PACKAGE_BUILD_PACKAGES[@]}"
morbanek_build >/dev/null
(cd build && cpack -G DEB >cpack.log 2>&1) || { cat build/cpack.log >&2; exit 1; }
sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' build/cpack.log
