#!/usr/bin/env bash
# fuzz/run and bench/run answer --help and -h at once with their usage, and
# refuse what they do not know with exit status 2, before they build or
# install anything. They run from a copy of the scripts in a folder without
# the project's sources, so that one that went on to build would fail at
# once instead of building (or fuzzing) for minutes.
#   tests/run_scripts_test.sh SOURCE_DIR
set -uo pipefail
source_dir="$1"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/morbanek-run-scripts.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# SCRIPT STATUS STREAM WORDS ARGUMENTS...: SCRIPT ends with STATUS, and
# STREAM (out or err) holds WORDS; nothing was built.
expect() {
  local script="$1" status="$2" stream="$3" words="$4" root actual
  shift 4
  root="$tmp/$(date +%s%N)"
  mkdir -p "$root/bench" "$root/fuzz"
  cp -r "$source_dir/scripts" "$root/"
  cp "$source_dir/fuzz/run" "$root/fuzz/"
  cp "$source_dir/bench/run" "$source_dir/bench/bench.py" "$root/bench/"
  actual=0
  timeout 30 bash "$root/$script" "$@" >"$root/out" 2>"$root/err" </dev/null || actual=$?
  local shown="$script $*"
  if [ "$actual" -ne "$status" ]; then
    fail "$shown: exit status $actual, not $status:"$'\n'"$(cat "$root/out" "$root/err")"
  elif ! grep -qF -- "$words" "$root/$stream"; then
    fail "$shown: standard $stream lacks \"$words\":"$'\n'"$(cat "$root/out" "$root/err")"
  elif [ -e "$root/build-fuzz" ] || [ -e "$root/build-bench" ]; then
    fail "$shown: it went on to build"
  else
    echo "ok: $shown: exit status $status"
  fi
}

expect fuzz/run 0 out "usage: ./fuzz/run [SECONDS] [OUTDIR]" --help
expect fuzz/run 0 out "usage: ./fuzz/run [SECONDS] [OUTDIR]" -h
expect fuzz/run 0 out "usage: ./fuzz/run [SECONDS] [OUTDIR]" 60 -h
expect fuzz/run 2 err "unknown option --bogus" --bogus
expect fuzz/run 2 err "unknown option -max_total_time=5" 60 -max_total_time=5
expect fuzz/run 2 err "SECONDS must be a whole number above 0" soon
expect fuzz/run 2 err "SECONDS must be a whole number above 0" 0
expect fuzz/run 2 err "usage: ./fuzz/run" 60 out extra
expect bench/run 0 out "usage: bench/run" --help
expect bench/run 0 out "usage: bench/run" -h
expect bench/run 0 out "usage: bench/run" --sizes 1000 --help
expect bench/run 2 err "unrecognized arguments: --bogus" --bogus
expect bench/run 2 err "unrecognized arguments: extra" extra
expect bench/run 2 err "argument --sizes" --sizes 1000,many
expect bench/run 2 err "argument --runs" --runs x
[ "$failures" -eq 0 ]
