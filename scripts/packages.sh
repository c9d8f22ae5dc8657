# Debian packages, by what needs them. Sourced by the scripts (it only sets
# these lists); each list goes to scripts/ensure-packages, which is run.
# Building and the tests: Ninja, which starts a library's files before the
# libraries below it are linked and so keeps both cores busy where make
# waits at each library (a build tree made earlier keeps its generator);
# CMake's find modules for libxml2 and expat look
# for pkg-config only as a hint, and the tests use GoogleTest without gmock.
# Expat before 2.5.0-1+deb12u2 takes quadratic time over a large token (a
# comment of many MiB takes many seconds) and accepts UTF-16 with a broken
# surrogate; the package depends on the same version (CMakeLists.txt).
EXPAT_MINIMUM=2.5.0-1+deb12u2
BUILD_PACKAGES=(cmake make ninja-build g++ libgtest-dev libxml2-dev "libexpat1>=$EXPAT_MINIMUM" "libexpat1-dev>=$EXPAT_MINIMUM")
# The window: Qt's package wants OpenGL; the window tests draw text off
# screen with these fonts (Liberation Mono stands in for Courier New).
UI_PACKAGES=(qt6-base-dev libgl-dev fonts-dejavu-core fonts-liberation)
# The window read through at-spi, as a screen reader reads it (ui.atspi):
# an X server (Qt's at-spi bridge needs xcb), dbus-run-session, the
# accessibility bus and pyatspi.
ATSPI_TEST_PACKAGES=(xvfb dbus-daemon at-spi2-core python3-pyatspi)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
BENCH_PACKAGES=(python3 gnuplot-nox translate-toolkit)
# qt6-l10n-tools: Qt's lconvert, which reads the XLIFF 1.2 output (tool.xliff12_tools);
# libxml2-utils: xmllint, which validates it against the schema (tool.xliff12_schema).
TOOL_PACKAGES=(python3 translate-toolkit nodejs qt6-l10n-tools libxml2-utils)
# The translators' editor the tool checks run (tool.omegat, headless).
TOOL_EDITOR_PACKAGES=(omegat)
# The editors whose saved files the tests merge (Poedit and Lokalize): only
# tests/data/tools/make-fixtures.sh, run by hand, needs them.
FIXTURE_EDITOR_PACKAGES=(poedit lokalize)
# npm, for the npm packages of the tool checks (tests/tool/npm/): NodeSource's
# nodejs holds it and conflicts with Debian's npm, so ./test installs this
# only where there is no npm command.
TOOL_NPM_PACKAGES=(npm)
ICON_PACKAGES=(librsvg2-bin)
# The Debian package: CPack's DEB generator needs dpkg-shlibdeps and file.
PACKAGE_BUILD_PACKAGES=(dpkg-dev file)
# The package's checks in ./test (tests/package/), with Debian's and
# freedesktop.org's own tools (xmllint is libxml2-utils').
PACKAGE_CHECK_PACKAGES=("${PACKAGE_BUILD_PACKAGES[@]}" lintian desktop-file-utils appstream shared-mime-info
  libglib2.0-bin man-db groff-base libxml2-utils apt)
# The commands for Windows (scripts/build-windows.sh): the MinGW-w64 cross
# compiler with POSIX threads, Debian's GoogleTest sources, dpkg-source for
# expat's source package, Wine for the Windows tests (wine64 runs them; the
# wine package gives the `wine` command the tests and bench call), zip and
# groff for the zip with the manual pages as text.
WINDOWS_PACKAGES=(cmake make ninja-build g++-mingw-w64-x86-64-posix googletest dpkg-dev wine64 wine zip groff-base)
