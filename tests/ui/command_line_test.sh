#!/usr/bin/env bash
# morbanek's own options, off screen: --xliff VERSION and --copy-source set
# the window's choice of output (remembered in its settings, here in a
# fresh XDG_CONFIG_HOME), and a wrong one is a usage error (2) with
# qvr2xliff's words.
# usage: command_line_test.sh MORBANEK
set -uo pipefail
program="$1"
tmp="$(mktemp -d)"
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

usage() {  # ARGUMENTS... then the line standard error must start with
  local want="${*: -1}" status=0
  "$program" "${@:1:$#-1}" >/dev/null 2>"$tmp/err" || status=$?
  if [ "$status" != 2 ] || [ "$(head -1 "$tmp/err")" != "$want" ]; then
    fail "morbanek ${*:1:$#-1}: status $status, said: $(head -1 "$tmp/err")"
  else
    echo "ok: morbanek ${*:1:$#-1}: $want"
  fi
}
usage --xliff 3 'morbanek: --xliff needs one of 1.1, 1.2, 2.0, 2.1, 2.2, not "3"'
usage --xliff 'morbanek: --xliff needs one of 1.1, 1.2, 2.0, 2.1, 2.2'
usage --copy-source 'morbanek: --copy-source is for --xliff 1.2, not 1.1'
usage --xliff=1.1 --copy-source 'morbanek: --copy-source is for --xliff 1.2, not 1.1'
"$program" --help | grep -q -- '--xliff VERSION' || fail "--help does not name --xliff"
"$program" --help | grep -q -- '--copy-source' || fail "--help does not name --copy-source"

# The choice lands in the window, which keeps it as a user's choice.
printf 'QVR 1\n\nsource: a\n' >"$tmp/doc.qvr"
"$program" --xliff 1.2 --copy-source "$tmp/doc.qvr" >/dev/null 2>&1 &
pid=$!
settings="$XDG_CONFIG_HOME/morbanek/morbanek.conf"
for _ in $(seq 1 100); do
  grep -q '^output=1.2' "$settings" 2>/dev/null && grep -q '^copySource=true' "$settings" && break
  sleep 0.1
done
if grep -q '^output=1.2' "$settings" 2>/dev/null && grep -q '^copySource=true' "$settings"; then
  echo "ok: morbanek --xliff 1.2 --copy-source FILE chose XLIFF 1.2 with copied sources"
else
  fail "morbanek --xliff 1.2 --copy-source FILE did not choose them: $(cat "$settings" 2>/dev/null)"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=""
exit "$failed"
