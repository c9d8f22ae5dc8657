# Builds and runs the libFuzzer targets (sourced by scripts/reliability.sh
# and fuzz/run). fuzz/run's build lives in build-fuzz/, made with clang;
# scripts/reliability.sh runs the targets of its sanitizer build instead
# (build-asan/, also clang), which holds them too.
MORBANEK_FUZZ_TARGETS=(reader inline_tags encode convert convert_paths xliff_reader xliff2_reader merge utf8_path
  utf8_scans converted_content split_read written_content xliff2_writer xliff2_round)

# Installs clang if needed, configures and builds build-fuzz/.
fuzz_build() {
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  source "$root/scripts/packages.sh"
  # For a new build tree only; one made earlier keeps its own (packages.sh).
  export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
  bash "$root/scripts/ensure-packages" "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
  cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DMORBANEK_BUILD_FUZZ=ON -DMORBANEK_BUILD_TESTS=OFF -DMORBANEK_BUILD_UI=OFF >/dev/null
  cmake --build "$root/build-fuzz" -j"$(nproc)" >/dev/null
}

# fuzz_run_all OUTDIR LIBFUZZER-OPTIONS...
# Runs every target of the build MORBANEK_FUZZ_BUILD (default build-fuzz/)
# at once, each from its seeds in fuzz/corpus/<target>/ plus what earlier runs into OUTDIR found (OUTDIR/corpus/<target>/, where
# new inputs go, so the seeds in the repository stay as they are). Logs go
# to OUTDIR/<target>.log, inputs that fail to OUTDIR/artifacts/. Prints one
# line per target and returns nonzero when any target failed; for a failure
# also the seed it ran with and the commands that run it again, since a
# failure that cannot be had again cannot be fixed.
fuzz_run_all() {
  local root build shown out target pids=() failed=0 limits=(-timeout=10 -rss_limit_mb=2048)
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  build="${MORBANEK_FUZZ_BUILD:-$root/build-fuzz}"
  # As the commands printed for a failure name it, from $root.
  shown="${build#"$root"/}"
  out="$1"
  shift
  mkdir -p "$out/artifacts"
  # What each target starts from: a run from a seed is the same run again
  # only from the same corpus, so a corpus folder that starts empty is
  # named as a new empty one in the command that reproduces it.
  local -A fresh=()
  for target in "${MORBANEK_FUZZ_TARGETS[@]}"; do
    mkdir -p "$out/corpus/$target"
    [ -n "$(ls -A "$out/corpus/$target")" ] || fresh[$target]=1
    "$build/bin/fuzz_$target" "${limits[@]}" -print_final_stats=1 \
      -artifact_prefix="$out/artifacts/$target-" "$@" \
      "$out/corpus/$target" "$root/fuzz/corpus/$target" >"$out/$target.log" 2>&1 &
    pids+=($!)
  done
  local i status runs seconds seed corpus option options artifact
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
      # libFuzzer prints the seed it used, given or drawn.
      seed="$(grep -o '^INFO: Seed: [0-9]*' "$out/$target.log" | grep -o '[0-9]*$' | head -1 || true)"
      options=("${limits[@]}")
      for option in "$@"; do
        case "$option" in -seed=*) [ -n "$seed" ] || options+=("$option") ;; *) options+=("$option") ;; esac
      done
      [ -z "$seed" ] || options+=("-seed=$seed")
      corpus="$(printf '%q' "$out/corpus/$target")"
      [ -z "${fresh[$target]:-}" ] || corpus='"$(mktemp -d)"'
      echo "  seed ${seed:-unknown}; to run it again from the same start (from $root):"
      printf '    %s/bin/fuzz_%s' "$shown" "$target"
      printf ' %q' "${options[@]}"
      printf ' %s fuzz/corpus/%s\n' "$corpus" "$target"
      for artifact in "$out/artifacts/$target-"*; do
        [ -e "$artifact" ] || continue
        echo "  the failing input alone: $shown/bin/fuzz_$target $(printf '%q' "$artifact")"
      done
    fi
  done
  return "$failed"
}
