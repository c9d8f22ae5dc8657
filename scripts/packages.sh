# Debian packages, by what needs them. Sourced by the scripts.
BUILD_PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libxml2-dev libxml2-utils libexpat1-dev)
UI_PACKAGES=(qt6-base-dev libgl-dev libegl-dev fonts-dejavu-core fonts-liberation)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
BENCH_PACKAGES=(python3 gnuplot-nox translate-toolkit)
TOOL_PACKAGES=(python3 translate-toolkit)
ICON_PACKAGES=(librsvg2-bin)
# The Debian package: CPack's DEB generator needs dpkg-shlibdeps and file.
PACKAGE_BUILD_PACKAGES=(dpkg-dev file)
# The package's checks in ./test (tests/package/), with Debian's and
# freedesktop.org's own tools.
PACKAGE_CHECK_PACKAGES=("${PACKAGE_BUILD_PACKAGES[@]}" lintian desktop-file-utils appstream shared-mime-info
  libglib2.0-bin man-db groff-base libxml2-utils apt)
