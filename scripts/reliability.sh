#!/usr/bin/env bash
# The reliability checks that ./test runs before its final CTest run:
#  1. every test (the window's too, off screen) built with AddressSanitizer
#     and UndefinedBehaviorSanitizer in build-asan/, run with CTest;
#  2. each fuzz target (build-fuzz/, clang) for a short fixed budget from its
#     seed corpus, so CI keeps them building and passing.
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

# Leaks count as failures; UndefinedBehaviorSanitizer stops at the first
# finding (the build sets -fno-sanitize-recover) and says where.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

echo "== reliability: all tests with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan)"
mkdir -p "$root/build-asan"
# -O1 with line tables, as the sanitizers advise: their reports keep file and
# line, assertions stay on, and it builds in half the time of -O2 -g, which
# on two cores is most of CI's run.
if cmake -S "$root" -B "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
     -DMORBANEK_SANITIZE=address,undefined -DMORBANEK_BUILD_TESTS=ON >/dev/null &&
   cmake --build "$root/build-asan" -j"$jobs" >"$root/build-asan/build.log" 2>&1; then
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
echo "== reliability: fuzz targets, 10000 runs each from the seed corpus, seed $seed (build-fuzz)"
if fuzz_build; then
  out="$root/build-fuzz/short-runs"
  rm -rf "$out"
  fuzz_run_all "$out" -runs=10000 -max_total_time=120 -seed="$seed" || failed=1
else
  failed=1
  echo "fuzz build FAILED"
fi

[ "$failed" -eq 0 ] && echo "== reliability: all passed" || echo "== reliability: FAILED (see above)"
exit "$failed"
