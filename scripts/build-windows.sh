#!/usr/bin/env bash
# Cross-builds the commands for 64-bit Windows into build-windows/: the
# programs build-windows/bin/qvr2xliff.exe and xliff2qvr.exe, statically
# linked (they run on any Windows without DLLs beside them), the Windows
# tests (build-windows/bin/windows_tests.exe, run under Wine by ./test) and
# build-windows/morbanek-<version>-windows-x86_64.zip with the programs,
# their manual pages as text and a README for Windows users.
# expat, libxml2 (for the tests) and GoogleTest are cross-built first,
# from Debian's own sources (the source packages, fetched with apt-get
# source; the googletest package's /usr/src/googletest), once, into
# build-windows/deps/.
# The window is not built: Debian has no Qt for MinGW (README's Windows
# section says how to build it on Windows).
#   scripts/build-windows.sh    builds what changed (quick when nothing did)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/packages.sh"
# For new build trees only; those made earlier keep their own (packages.sh).
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
bash "$root/scripts/ensure-packages" "${WINDOWS_PACKAGES[@]}"
out="$root/build-windows"
deps="$out/deps"
prefix="$deps/prefix"
jobs="${MORBANEK_JOBS:-$(nproc)}"
mkdir -p "$deps"
export MORBANEK_WINDOWS_PREFIX="$prefix"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
# The libraries are built without -Werror and our warnings: theirs, not ours.
deps_env=(env -u CI)

# A Debian source package, with Debian's patches, unpacked into
# deps/FOLDER/tree, through a list of sources of our own: the machine's apt
# sources need no deb-src line. VERSION empty: the newest.
fetch_source() {
  local package="$1" version="$2" folder="$deps/$3" apt="$deps/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$folder"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
    >"$apt/sources.list"
  local opts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoDropPrivs=true -qq)
  [ -n "$(ls -A "$apt/lists" 2>/dev/null | grep -v partial)" ] || apt-get "${opts[@]}" update >&2
  (cd "$folder" && apt-get "${opts[@]}" source --download-only "$package${version:+=$version}" >&2 &&
    dpkg-source -x "$(ls "$package"_*.dsc | head -1)" tree >/dev/null)
}

# expat as the Linux build has it (EXPAT_MINIMUM: the fixes it asks for).
fetch_expat() {
  fetch_source expat "${EXPAT_MINIMUM#*:}" expat-src
  # Debian's patches test "#if XML_DTD == 1", as configure defines it;
  # expat's CMake file defines it empty.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$deps/expat-src/tree/expat/expat_config.h.cmake"
}

if [ ! -f "$prefix/lib/libexpat.a" ]; then
  [ -d "$deps/expat-src/tree" ] || fetch_expat
  "${deps_env[@]}" cmake -S "$deps/expat-src/tree/expat" -B "$deps/expat-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TOOLS=OFF \
    -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF \
    -DEXPAT_MSVC_STATIC_CRT=OFF >/dev/null
  "${deps_env[@]}" cmake --build "$deps/expat-build" -j"$jobs" >/dev/null
  cmake --install "$deps/expat-build" >/dev/null
fi
# libxml2, for the XML check of the unit tests that run on Windows too.
if [ ! -f "$prefix/lib/libxml2.a" ]; then
  [ -d "$deps/libxml2-src/tree" ] || fetch_source libxml2 "" libxml2-src
  "${deps_env[@]}" cmake -S "$deps/libxml2-src/tree" -B "$deps/libxml2-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DLIBXML2_WITH_PYTHON=OFF \
    -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF \
    -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF >/dev/null
  "${deps_env[@]}" cmake --build "$deps/libxml2-build" -j"$jobs" >/dev/null
  cmake --install "$deps/libxml2-build" >/dev/null
fi
if [ ! -f "$prefix/lib/libgtest.a" ]; then
  "${deps_env[@]}" cmake -S /usr/src/googletest -B "$deps/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF \
    >/dev/null
  "${deps_env[@]}" cmake --build "$deps/gtest-build" -j"$jobs" >/dev/null
  cmake --install "$deps/gtest-build" >/dev/null
fi

cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DEXPAT_USE_STATIC_LIBS=ON -DMORBANEK_BUILD_UI=OFF -DMORBANEK_BUILD_TESTS=OFF \
  -DMORBANEK_BUILD_WINDOWS_TESTS=ON >/dev/null
cmake --build "$out" -j"$jobs"

# The zip for Windows users: the programs (without their symbols), the
# manual pages rendered as text and the README, with CR LF line ends for
# Notepad.
version="$(sed -n 's/^project(Morbanek VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
name="morbanek-$version-windows-x86_64"
stage="$out/zip/$name"
rm -rf "$out/zip"
mkdir -p "$stage"
for program in qvr2xliff xliff2qvr; do
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$out/bin/$program.exe"
  groff -t -man -Tutf8 -P-cbou "$out/man/$program.1" 2>/dev/null | sed 's/$/\r/' >"$stage/$program.txt"
done
sed 's/$/\r/' "$root/doc/README-windows.txt" >"$stage/README.txt"
sed 's/$/\r/' "$root/doc/LICENSE" >"$stage/LICENSE.txt"
rm -f "$out/$name.zip"
(cd "$out/zip" && zip -qrX "$out/$name.zip" "$name")
echo "$out/$name.zip"
