# Builds and runs the libFuzzer targets (sourced by scripts/reliability.sh
# and fuzz/run). The build lives in build-fuzz/, made with clang.
MORBANEK_FUZZ_TARGETS=(reader inline_tags encode convert convert_paths xliff_reader merge utf8_path converted_content)

# Installs clang if needed, configures and builds build-fuzz/.
fuzz_build() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  source "$root/scripts/packages.sh"
  bash "$root/scripts/ensure-packages" "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
  cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DMORBANEK_BUILD_FUZZ=ON -DMORBANEK_BUILD_TESTS=OFF -DMORBANEK_BUILD_UI=OFF >/dev/null
  cmake --build "$root/build-fuzz" -j"$(nproc)" >/dev/null
}

# fuzz_run_all OUTDIR LIBFUZZER-OPTIONS...
# Runs every target at once, each from its seeds in fuzz/corpus/<target>/
# plus what earlier runs into OUTDIR found (OUTDIR/corpus/<target>/, where
# new inputs go, so the seeds in the repository stay as they are). Logs go
# to OUTDIR/<target>.log, inputs that fail to OUTDIR/artifacts/. Prints one
# line per target and returns nonzero when any target failed.
fuzz_run_all() {
  local root out target pids=() failed=0
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  out="$1"
  shift
  mkdir -p "$out/artifacts"
  for target in "${MORBANEK_FUZZ_TARGETS[@]}"; do
    mkdir -p "$out/corpus/$target"
    "$root/build-fuzz/bin/fuzz_$target" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$target-" "$@" \
      "$out/corpus/$target" "$root/fuzz/corpus/$target" >"$out/$target.log" 2>&1 &
    pids+=($!)
  done
  local i status runs seconds
  for i in "${!MORBANEK_FUZZ_TARGETS[@]}"; do
    target="${MORBANEK_FUZZ_TARGETS[$i]}"
    status=0
    wait "${pids[$i]}" || status=$?
    runs="$(grep -o '^stat::number_of_executed_units: *[0-9]*' "$out/$target.log" | grep -o '[0-9]*$' || true)"
    seconds="$(grep -o 'Done [0-9]* runs in [0-9]* second' "$out/$target.log" | grep -o 'in [0-9]*' | grep -o '[0-9]*' || true)"
    if [ "$status" -eq 0 ]; then
      printf 'fuzz %-12s ok: %s runs in %s s\n' "$target" "${runs:-?}" "${seconds:-?}"
    else
      failed=1
      printf 'fuzz %-12s FAILED (exit %s) after %s runs; log %s\n' "$target" "$status" "${runs:-?}" "$out/$target.log"
      grep -E 'FUZZ CHECK FAILED|ERROR: |SUMMARY: |runtime error|Test unit written' -A3 "$out/$target.log" | head -20
    fi
  done
  return "$failed"
}
