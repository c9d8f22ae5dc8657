# Debian packages, by what needs them. Sourced by the scripts.
BUILD_PACKAGES=(cmake make g++ pkg-config libgtest-dev libgmock-dev libxml2-dev libxml2-utils libexpat1-dev)
UI_PACKAGES=(qt6-base-dev libgl-dev libegl-dev fonts-dejavu-core fonts-liberation)
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
BENCH_PACKAGES=(python3 gnuplot-nox translate-toolkit)
TOOL_PACKAGES=(python3 translate-toolkit)
