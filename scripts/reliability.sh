#!/usr/bin/env bash
# The reliability checks that ./test runs before its final CTest run, from
# one build with clang in build-asan/, whose libraries are compiled once for
# both (with AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer's
# coverage):
#  1. every test (the window's too, off screen) but the tool checks, run
#     with CTest;
#  2. each fuzz target for a short fixed budget from its seed corpus, so CI
#     keeps them building and passing.
# Prints one line per step (and the details of a failure); exits nonzero
# when anything failed.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/packages.sh"
source "$root/scripts/fuzz.sh"
# For a new build tree only; one made earlier keeps its own (packages.sh).
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
bash "$root/scripts/ensure-packages" "${BUILD_PACKAGES[@]}" "${UI_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" || exit 1
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
failed=0
built=0

# Leaks count as failures; UndefinedBehaviorSanitizer stops at the first
# finding (the build sets -fno-sanitize-recover) and says where.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

echo "== reliability: all tests with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
# A tree configured earlier with another compiler is made again: CMake
# keeps a tree's compiler.
if [ -f "$root/build-asan/CMakeCache.txt" ] &&
   ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$root/build-asan/CMakeCache.txt"; then
  rm -rf "$root/build-asan"
fi
mkdir -p "$root/build-asan"
# -O1 with line tables, as the sanitizers advise: their reports keep file and
# line, assertions stay on, and it builds in half the time of -O2 -g, which
# on two cores is most of CI's run. The fuzz targets are built in the same
# tree (MORBANEK_BUILD_FUZZ), over the same libraries.
if cmake -S "$root" -B "$root/build-asan" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
     -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DMORBANEK_SANITIZE=address,undefined -DMORBANEK_BUILD_FUZZ=ON \
     -DMORBANEK_BUILD_TESTS=ON >/dev/null &&
   cmake --build "$root/build-asan" -j"$jobs" >"$root/build-asan/build.log" 2>&1; then
  built=1
  if ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" >"$root/build-asan/ctest.log" 2>&1; then
    grep -E 'tests passed' "$root/build-asan/ctest.log"
  else
    failed=1
    echo "sanitizer tests FAILED; from $root/build-asan/ctest.log:"
    grep -E 'Failed|\*\*\*|ERROR|runtime error|SUMMARY' "$root/build-asan/ctest.log" | head -40
  fi
else
  failed=1
  echo "sanitizer build FAILED; from $root/build-asan/build.log:"
  tail -30 "$root/build-asan/build.log"
fi

# A fixed seed (MORBANEK_FUZZ_SEED, default 1), so that a failure here comes
# back when it is run again; a failure prints the command for that.
seed="${MORBANEK_FUZZ_SEED:-1}"
echo "== reliability: fuzz targets, 10000 runs each from the seed corpus, seed $seed (build-asan)"
if [ "$built" -eq 1 ]; then
  out="$root/build-asan/short-runs"
  rm -rf "$out"
  MORBANEK_FUZZ_BUILD="$root/build-asan" fuzz_run_all "$out" -runs=10000 -max_total_time=120 -seed="$seed" ||
    failed=1
else
  failed=1
  echo "fuzz build FAILED (the sanitizer build, above)"
fi

[ "$failed" -eq 0 ] && echo "== reliability: all passed" || echo "== reliability: FAILED (see above)"
exit "$failed"
