#!/usr/bin/env bash
# The Debian package, made once by cpack -G DEB from the build tree: its
# control fields, lintian, its files against cmake --install's, its
# dependencies on this Debian, and its programs run from the package
# unpacked into a temporary folder (never installed here).
source "$(dirname "$0")/lib.sh" "$@"

version="$("$build_dir/bin/qvr2xliff" --version | sed -n 's/^qvr2xliff //p')"
arch="$(dpkg --print-architecture)"
(cd "$build_dir" && cpack -G DEB -B "$tmp/cpack" >"$tmp/cpack.log" 2>&1) ||
  { cat "$tmp/cpack.log" >&2; exit 1; }
deb="$tmp/cpack/morbanek_${version}_${arch}.deb"
[ -f "$deb" ] || { fail "cpack made no $(basename "$deb"):"$'\n'"$(cat "$tmp/cpack.log")"; finish; }
pass "cpack -G DEB made $(basename "$deb")"

# The control fields.
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = morbanek ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the programs say $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = text ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description without a long part: $(field Description)"
# Computed from the binaries: the libraries they link, with versions.
depends="$(field Depends)"
for needed in 'fonts-liberation' 'libexpat1 (>= 2.5.0-1+deb12u2)' 'libc6 (>= ' 'libqt6widgets6 (>= ' 'libstdc++6 (>= '; do
  [[ ", $depends," == *", $needed"* ]] || fail "Depends lacks $needed: $depends"
done
[ "$failures" -eq 0 ] && pass "control: morbanek $version $arch, section text, Depends: $depends"

# No errors; a warning only when the README keeps it, with its reason.
lintian_status=0
lintian --allow-root --display-level '>=warning' "$deb" >"$tmp/lintian.txt" 2>&1 || lintian_status=$?
kept="$(grep '^Lintian warnings kept:' "$source_dir/README.md" || true)"
if grep -q '^E: ' "$tmp/lintian.txt"; then
  fail "lintian reports errors:"$'\n'"$(grep '^E: ' "$tmp/lintian.txt")"
elif [ "$lintian_status" -ne 0 ]; then
  fail "lintian failed (exit $lintian_status):"$'\n'"$(cat "$tmp/lintian.txt")"
fi
while read -r tag; do
  [[ "$kept" == *"\`$tag\`"* ]] || fail "lintian warns $tag, which the README does not keep:"$'\n'"$(grep " $tag" "$tmp/lintian.txt")"
done < <(sed -n 's/^W: [^ ]* \([^ ]*\).*/\1/p' "$tmp/lintian.txt" | sort -u)
if ! grep -qE '^[EW]: ' "$tmp/lintian.txt"; then
  pass "lintian: no errors, no warnings"
elif [ "$failures" -eq 0 ]; then
  pass "lintian: no errors; the warnings the README keeps"
fi

# The same files as cmake --install with the prefix /usr.
install_into "$tmp/installed"
files_under "$tmp/installed" >"$tmp/installed.list"
dpkg-deb --contents "$deb" >"$tmp/contents.txt"
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$tmp/contents.txt" | sort >"$tmp/deb.list"
if diff -u "$tmp/installed.list" "$tmp/deb.list" >"$tmp/contents.diff"; then
  pass "dpkg-deb --contents: the $(wc -l <"$tmp/deb.list") files of cmake --install"
else
  fail "cmake --install (-) and the package (+) differ:"$'\n'"$(cat "$tmp/contents.diff")"
fi
awk '$2 != "root/root" { bad = 1; print } END { exit bad }' "$tmp/contents.txt" >"$tmp/owners.txt" ||
  fail "files of the package that are not root's:"$'\n'"$(cat "$tmp/owners.txt")"

# Simulated only, and without apt's lock, which a simulation does not need.
if apt-get install --simulate -o Debug::NoLocking=true "$deb" >"$tmp/apt.txt" 2>&1 &&
   grep -q "^Inst morbanek ($version" "$tmp/apt.txt"; then
  pass "apt-get install --simulate resolves the dependencies"
else
  fail "apt-get install --simulate:"$'\n'"$(cat "$tmp/apt.txt")"
fi

# The programs of the unpacked package.
unpacked="$tmp/unpacked"
dpkg-deb -x "$deb" "$unpacked"
bin="$unpacked/usr/bin"
# --help and --version without any display, as the command's; a wrong
# command line is a usage error (2) before any window.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" 2>&1; }
for program in qvr2xliff morbanek; do
  [ "$(no_display "$bin/$program" --version)" = "$program $version" ] ||
    fail "$program --version: $(no_display "$bin/$program" --version)"
  no_display "$bin/$program" --help | head -1 | grep -q "^usage: $program " ||
    fail "$program --help: $(no_display "$bin/$program" --help)"
done
while read -r expected args; do
  status=0
  QT_QPA_PLATFORM=offscreen "$bin/morbanek" $args >/dev/null 2>"$tmp/usage.err" || status=$?
  [ "$status" = "$expected" ] && grep -q '^usage: morbanek' "$tmp/usage.err" ||
    fail "morbanek $args: exit $status, not $expected:"$'\n'"$(cat "$tmp/usage.err")"
done <<'TABLE'
2 --bogus
2 one.qvr two.qvr
TABLE
[ "$failures" -eq 0 ] && pass "--help and --version without a display; usage errors exit 2"
docs="$tmp/docs"
mkdir -p "$docs"
cp "$source_dir/examples/manual.qvr" "$docs/manual.qvr"
"$build_dir/bin/qvr2xliff" "$docs/manual.qvr" >/dev/null
mv "$docs/manual.xlf" "$tmp/expected.xlf"
if "$bin/qvr2xliff" "$docs/manual.qvr" >"$tmp/convert.txt" 2>&1 && cmp -s "$docs/manual.xlf" "$tmp/expected.xlf"; then
  pass "the package's qvr2xliff: $(cat "$tmp/convert.txt")"
else
  fail "the package's qvr2xliff does not convert as the build's does:"$'\n'"$(cat "$tmp/convert.txt")"
fi
rm -f "$docs/manual.xlf"

# morbanek FILE, as the shell passes it and as the desktop entry does.
# No icon theme of the system's takes part: the unpacked package has none
# installed, so the window shows the icon built into it.
mkdir -p "$tmp/no-data"
probe() { (cd "$docs" && XDG_DATA_DIRS="$tmp/no-data" probe_morbanek "$bin/morbanek" "$@") || echo "exit: $?"; }
shown=$'font: Liberation Mono\nicon: built-in\nclass: morbanek'
expect() {
  local what="$1" expected="$2" actual="$3"
  [ "$actual" = "$expected" ] && pass "morbanek $what" ||
    fail "morbanek $what shows:"$'\n'"$actual"$'\n'"instead of:"$'\n'"$expected"$'\n'"$(cat "$tmp/probe.stderr")"
}
expect "manual.qvr: the full path, ready for Convert" \
  "txtQVR: $docs/manual.qvr"$'\n'"$shown" "$(probe manual.qvr)"
[ ! -e "$docs/manual.xlf" ] || fail "morbanek FILE converted FILE by itself"
expect "MISSING: Convert's message, over the shown window" \
  "message: missing.qvr could not be read: cannot open \"$docs/missing.qvr\": No such file or directory."$'\n'"txtQVR: $docs/missing.qvr"$'\n'"$shown" \
  "$(probe "$docs/missing.qvr")"
expect "without FILE: an empty path" "txtQVR: "$'\n'"$shown" "$(probe)"
finish
