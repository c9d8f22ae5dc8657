#!/usr/bin/env bash
# The Windows build under Wine, for CTest (label windows):
#   run.sh ROOT LINUX_BIN GENERATOR unit         the Windows tests (windows_tests.exe) and the
#                                                Linux build's unit tests but for those that
#                                                need POSIX (skipped.txt, with reasons)
#   run.sh ROOT LINUX_BIN GENERATOR same-output  random documents in every encoding give the
#                                                same XLIFF files and merged documents from
#                                                the Linux and the Windows build (`original` aside)
#   run.sh ROOT LINUX_BIN GENERATOR names        names beyond the code page on the command
#                                                line, and reports without CR before LF
#   run.sh ROOT LINUX_BIN GENERATOR interrupt    Ctrl-C (Wine makes SIGINT a console event)
#                                                removes the temporary file and ends the
#                                                command with STATUS_CONTROL_C_EXIT
# Skips (exit 77) with its reason when MORBANEK_SKIP_WINDOWS=1, or when there
# is no Windows build and this is no CI run (./test makes it with
# scripts/build-windows.sh; in CI a missing build fails).
set -euo pipefail
root="$1" linux="$2" generate="$3" what="$4"
if [ "${MORBANEK_SKIP_WINDOWS:-}" = 1 ]; then
  echo "skipped: MORBANEK_SKIP_WINDOWS=1 leaves the Windows build out"
  exit 77
fi
win="$root/build-windows/bin"
if [ ! -x "$win/qvr2xliff.exe" ] || [ ! -x "$win/xliff2qvr.exe" ] || [ ! -x "$win/windows_tests.exe" ] || [ ! -x "$win/windows_unit_tests.exe" ]; then
  echo "no Windows build in $root/build-windows: scripts/build-windows.sh makes it"
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
command -v wine >/dev/null || { echo "no wine: scripts/packages.sh's WINDOWS_PACKAGES hold it"; exit 1; }
export WINEPREFIX="$root/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# One wineserver for the parts running at once, kept 30 s past the last
# program rather than Wine's 3, so that no program starts while it quits.
wineserver -p30 2>/dev/null || true
# A program that hangs under Wine is named, not left to CTest's timeout.
wine() { timeout 150 wine "$@"; }

case "$what" in
  unit)
    # Wine's temporary folder is the prefix's own; Z: is the whole file system.
    # A test program that Wine ends before GoogleTest's summary (seen now and
    # then on a loaded machine, with no test failing) runs once more, and
    # the run says so; a test that fails fails.
    gtest() {
      local log status=0
      log="$(mktemp "${TMPDIR:-/tmp}/morbanek-wine.XXXXXX")"
      wine "$@" >"$log" 2>&1 || status=$?
      if [ "$status" -ne 0 ] && ! grep -q '^\[==========\] .* ran\.' "$log"; then
        cat "$log"
        echo "run.sh: $(basename "$1") ended with status $status before its summary; running it again"
        status=0
        wine "$@" >"$log" 2>&1 || status=$?
      fi
      cat "$log"
      rm -f "$log"
      return "$status"
    }
    status=0
    gtest "$win/windows_tests.exe" --gtest_brief=1 || status=1
    # The Linux build's unit tests, but for those that need POSIX.
    skipped="$(sed -n 's/^\([^# ][^ ]*\) .*/\1/p' "$root/tests/windows/skipped.txt" | paste -sd: -)"
    echo "left out (tests/windows/skipped.txt says why): $skipped"
    gtest "$win/windows_unit_tests.exe" --gtest_brief=1 "--gtest_filter=-$skipped" || status=1
    exit "$status"
    ;;
  same-output | interrupt | names) ;;
  *) echo "run.sh: unknown part $what" >&2; exit 2 ;;
esac

work="$(mktemp -d "${TMPDIR:-/tmp}/morbanek-windows.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/made" "$work/linux" "$work/windows"

if [ "$what" = names ]; then
  # The ANSI argv would hold "?" for what the code page lacks; standard
  # output in text mode would write CR LF.
  folder="$work/windows/Ordner ä"
  mkdir -p "$folder"
  "$generate" 50 3 "$folder/Größe 日本😀.qvr" "$work/made/names.po"
  (cd "$folder/.." && wine "$win/qvr2xliff.exe" "Ordner ä/Größe 日本😀.qvr" >"$work/made/out" 2>"$work/made/err") ||
    { echo "qvr2xliff.exe failed:"; cat "$work/made/err"; exit 1; }
  [ -f "$folder/Größe 日本😀.xlf" ] || { echo "no output for the name; made: $(ls "$folder")"; exit 1; }
  grep -q "Größe 日本😀.xlf" "$work/made/out" || { echo "the report lost the name:"; cat "$work/made/out"; exit 1; }
  if grep -q $'\r' "$work/made/out"; then echo "the report has CR LF line ends"; exit 1; fi
  (cd "$folder" && wine "$win/xliff2qvr.exe" "Größe 日本😀.xlf" >"$work/made/out" 2>"$work/made/err") ||
    { echo "xliff2qvr.exe failed:"; cat "$work/made/err"; exit 1; }
  [ -f "$folder/Größe 日本😀.translated.qvr" ] || { echo "no merged document; made: $(ls "$folder")"; exit 1; }
  echo "names: converted and merged back"
  exit 0
fi

if [ "$what" = interrupt ]; then
  # A copy of its own, so that the signal goes to this command alone.
  cp "$win/qvr2xliff.exe" "$work/interrupted.exe"
  "$generate" 400000 11 "$work/windows/big.qvr" "$work/made/big.po"
  (cd "$work/windows" && exec wine "$work/interrupted.exe" -j1 big.qvr >/dev/null) &
  waiting=$!
  # Interrupted while its temporary file is there.
  for _ in $(seq 1 400); do
    compgen -G "$work/windows/.big.xlf.*" >/dev/null && break
    sleep 0.05
  done
  compgen -G "$work/windows/.big.xlf.*" >/dev/null || { echo "no temporary file appeared"; wait "$waiting"; exit 1; }
  for pid in $(pgrep -f "$work/interrupted.exe"); do kill -INT "$pid" 2>/dev/null || true; done
  status=0
  wait "$waiting" || status=$?
  left="$(cd "$work/windows" && ls -A | grep -v '^big\.qvr$' || true)"
  # 0xC000013A, of which a POSIX parent sees the low byte.
  [ "$status" -eq 58 ] || { echo "exit status $status, not STATUS_CONTROL_C_EXIT's 58"; exit 1; }
  [ -z "$left" ] || { echo "left behind: $left"; exit 1; }
  # Each command's help says how Windows ends it, not POSIX's signals.
  for program in qvr2xliff xliff2qvr; do
    help="$(wine "$win/$program.exe" --help)"
    if [[ "$help" != *0xC000013A* || "$help" == *SIGTERM* ]]; then
      echo "$program.exe --help does not say how Windows ends it:"
      echo "$help" | tail -4
      exit 1
    fi
  done
  echo "interrupted: exit status $status, nothing left behind"
  exit 0
fi
# Every encoding the reader takes, and CR LF line ends; damaged segments
# (bytes that are not UTF-8) become U+FFFD in UTF-16.
encodings=(utf8 utf8-bom utf16le utf16be crlf)
names=()
for seed in $(seq 1 40); do
  encoding="${encodings[$((seed % ${#encodings[@]}))]}"
  name="doc$seed-$encoding.qvr"
  "$generate" $((20 + seed * 7)) "$seed" "$work/made/plain.qvr" "$work/made/plain.po"
  python3 - "$work/made/plain.qvr" "$work/made/$name" "$encoding" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
encoding = sys.argv[3]
if encoding == 'utf8-bom':
    data = b'\xef\xbb\xbf' + data
elif encoding == 'crlf':
    data = data.replace(b'\n', b'\r\n')
elif encoding in ('utf16le', 'utf16be'):
    text = data.decode('utf-8', 'replace').replace('\n', '\r\n')
    data = (b'\xff\xfe' if encoding == 'utf16le' else b'\xfe\xff') + text.encode('utf-16-le' if encoding == 'utf16le' else 'utf-16-be')
open(sys.argv[2], 'wb').write(data)
PY
  names+=("$name")
done
cp "$work/made/"doc*.qvr "$work/linux/"
cp "$work/made/"doc*.qvr "$work/windows/"
status=0
(cd "$work/linux" && "$linux/qvr2xliff" "${names[@]}" >/dev/null) || status=$?
(cd "$work/windows" && wine "$win/qvr2xliff.exe" "${names[@]}" >/dev/null) || status=$?
[ "$status" -eq 0 ] || { echo "a conversion failed (status $status; 124: it hung)"; exit 1; }
xlfs=("${names[@]/%.qvr/.xlf}")
(cd "$work/linux" && "$linux/xliff2qvr" "${xlfs[@]}" >/dev/null) || status=$?
(cd "$work/windows" && wine "$win/xliff2qvr.exe" "${xlfs[@]}" >/dev/null) || status=$?
[ "$status" -eq 0 ] || { echo "a merge failed (status $status; 124: it hung)"; exit 1; }
failed=0
compared=0
for file in "$work/linux/"*; do
  name="$(basename "$file")"
  other="$work/windows/$name"
  if [ ! -f "$other" ]; then
    echo "the Windows build made no $name"
    failed=1
    continue
  fi
  # Only `original` may differ: it names the document by its absolute path.
  if ! diff <(sed 's/ original="[^"]*"/ original=""/' "$file") <(sed 's/ original="[^"]*"/ original=""/' "$other") \
    >"$work/diff" 2>&1; then
    echo "$name differs between the Linux and the Windows build:"
    head -20 "$work/diff"
    failed=1
  fi
  compared=$((compared + 1))
done
[ "$(ls "$work/windows" | wc -l)" -eq "$(ls "$work/linux" | wc -l)" ] || { echo "the builds made different files"; failed=1; }
# The other outputs, which carry statuses, notes and numbered codes: the
# same bytes from both builds (those have no absolute path in them).
for version in 1.2 2.0; do
  mkdir -p "$work/linux-$version" "$work/windows-$version"
  cp "$work/made/"doc*.qvr "$work/linux-$version/"
  cp "$work/made/"doc*.qvr "$work/windows-$version/"
  (cd "$work/linux-$version" && "$linux/qvr2xliff" --xliff "$version" "${names[@]}" >/dev/null) || failed=1
  (cd "$work/windows-$version" && wine "$win/qvr2xliff.exe" --xliff "$version" "${names[@]}" >/dev/null) || failed=1
  for xlf in "${xlfs[@]}"; do
    if ! cmp -s "$work/linux-$version/$xlf" "$work/windows-$version/$xlf"; then
      echo "$xlf (--xliff $version) differs between the Linux and the Windows build"
      failed=1
    fi
    compared=$((compared + 1))
  done
done
echo "compared $compared files of ${#names[@]} documents"
exit "$failed"
