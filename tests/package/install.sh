#!/usr/bin/env bash
# cmake --install into a temporary DESTDIR, then what a user's desktop would
# see of it: the files the README lists, GIO's type for QVR documents (by
# name and by content), Morbanek as their default application, a document
# "double-clicked" with gio open landing in the window, the manual pages.
source "$(dirname "$0")/lib.sh" "$@"
root="$tmp/root"
usr="$root/usr"
id=org.morbanek.Morbanek
install_into "$root"

# The README and the install agree, file for file.
readme_files >"$tmp/readme.list"
files_under "$root" >"$tmp/installed.list"
if diff -u "$tmp/readme.list" "$tmp/installed.list" >"$tmp/list.diff"; then
  pass "the install holds exactly the $(wc -l <"$tmp/installed.list") files the README lists"
else
  fail "the README's list (-) and the install (+) differ:"$'\n'"$(cat "$tmp/list.diff")"
fi

# What the package's triggers do on a user's system, on this prefix.
clean_desktop_environment
export XDG_DATA_DIRS="$usr/share:/usr/share"
# GIO lists an application only when its program is on PATH.
export PATH="$usr/bin:$PATH"
update-mime-database "$usr/share/mime"
update-desktop-database "$usr/share/applications"

# GIO's type for each file; a document renamed without .qvr is known by its
# first line, with or without a byte order mark; other text stays text.
docs="$tmp/docs"
mkdir -p "$docs"
cp "$source_dir/examples/manual.qvr" "$docs/manual.qvr"
cp "$docs/manual.qvr" "$docs/manual"
{ printf '\xef\xbb\xbf'; cat "$docs/manual.qvr"; } >"$docs/bom-utf8"
{ printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE "$docs/manual.qvr"; } >"$docs/bom-utf16le"
{ printf '\xfe\xff'; iconv -f UTF-8 -t UTF-16BE "$docs/manual.qvr"; } >"$docs/bom-utf16be"
printf 'QVR is a format.\nQVR 1\n' >"$docs/notes"
printf 'QVR 2\nsource-language: en\n' >"$docs/future"
while read -r name expected; do
  type="$(gio info -a standard::content-type "$docs/$name" | sed -n 's/^ *standard::content-type: //p')"
  [ "$type" = "$expected" ] && pass "gio: $name is $type" || fail "gio: $name is '$type', not $expected"
done <<'TABLE'
manual.qvr text/x-qvr
manual text/x-qvr
bom-utf8 text/x-qvr
bom-utf16le text/x-qvr
bom-utf16be text/x-qvr
notes text/plain
future text/plain
TABLE
gio mime text/x-qvr >"$tmp/gio-mime.txt" 2>&1
grep -q "^Default application for .text/x-qvr.: $id.desktop\$" "$tmp/gio-mime.txt" &&
  pass "gio mime text/x-qvr: $id.desktop is the default" ||
  fail "gio mime text/x-qvr does not name $id.desktop as the default:"$'\n'"$(cat "$tmp/gio-mime.txt")"
# Translated XLIFF files, which Convert merges back: shared-mime-info's type.
cp "$source_dir/examples/returned.xlf" "$docs/returned.xlf"
type="$(gio info -a standard::content-type "$docs/returned.xlf" | sed -n 's/^ *standard::content-type: //p')"
[ "$type" = application/xliff+xml ] && pass "gio: returned.xlf is $type" ||
  fail "gio: returned.xlf is '$type', not application/xliff+xml"
gio mime application/xliff+xml >"$tmp/gio-mime-xliff.txt" 2>&1
grep -q "^Registered applications:" -A20 "$tmp/gio-mime-xliff.txt" &&
  sed -n '/^Registered applications:/,/^[^\t]/p' "$tmp/gio-mime-xliff.txt" | grep -qx $'\t'"$id.desktop" &&
  pass "gio mime application/xliff+xml offers $id.desktop" ||
  fail "gio mime application/xliff+xml does not offer $id.desktop:"$'\n'"$(cat "$tmp/gio-mime-xliff.txt")"
grep -qx "text/x-qvr text/plain" "$usr/share/mime/subclasses" &&
  pass "text/x-qvr is a sub-class of text/plain" || fail "text/x-qvr is no sub-class of text/plain"

# A double-click: the file manager asks GIO for the default application
# and starts its Exec line with the document; gio open does the same.
# Prints what the window showed (see the probe) into FILE.out.
gio_open() {
  local out="$tmp/$1.out"
  QT_QPA_PLATFORM=offscreen QT_PLUGIN_PATH="$probe_plugins" QT_STYLE_OVERRIDE=morbanekprobe \
    gio open "$docs/$1" >"$out" 2>"$tmp/open.err" || fail "gio open $1: $(cat "$tmp/open.err")"
  for _ in $(seq 300); do
    grep -q '^class: \|^probe: ' "$out" && break
    sleep 0.1
  done
  # GIO started it apart from this script; should the probe not have ended
  # it, it would stay.
  end_processes_of "$usr/bin/morbanek"
}
rm -f "$docs/manual.xlf"
gio_open manual.qvr
out="$tmp/manual.qvr.out"
if grep -qx "txtQVR: $docs/manual.qvr" "$out" && ! grep -q '^message' "$out" && [ ! -e "$docs/manual.xlf" ]; then
  pass "gio open manual.qvr: the window holds it, ready for Convert"
else
  fail "gio open manual.qvr: the window shows:"$'\n'"$(cat "$out" "$tmp/open.err")"
fi
# The dock matches the window to its launcher by the entry's
# StartupWMClass, and shows the window's icon. Qt's offscreen platform has
# no icon theme, so the icon is the built-in one here; on a desktop it is
# the theme's (the window's tests check that).
wm_class="$(sed -n 's/^StartupWMClass=//p' "$usr/share/applications/$id.desktop")"
if [ -n "$wm_class" ] && grep -qx "class: $wm_class" "$out" && grep -qxE "icon: (theme $id|built-in)" "$out"; then
  pass "the window's class is the entry's StartupWMClass ($wm_class); it has its icon"
else
  fail "StartupWMClass '$wm_class'; the window shows:"$'\n'"$(cat "$out")"
fi
gio_open returned.xlf
out="$tmp/returned.xlf.out"
if grep -qx "txtQVR: $docs/returned.xlf" "$out" && ! grep -q '^message' "$out" &&
   [ ! -e "$docs/returned.translated.qvr" ] && [ ! -e "$docs/manual.translated.qvr" ]; then
  pass "gio open returned.xlf: the window holds it, ready to merge"
else
  fail "gio open returned.xlf: the window shows:"$'\n'"$(cat "$out" "$tmp/open.err")"
fi

# Each installed page, as man finds it by name in this prefix.
for page in "$usr"/share/man/man1/*.1.gz; do
  name="$(basename "$page" .1.gz)"
  warnings="$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "man --warnings -l $name.1.gz:"$'\n'"$warnings"
  MANPATH="$usr/share/man" man -w "$name" | grep -qx "$page" || fail "man -w $name does not find $page"
done
[ "$failures" -eq 0 ] && pass "manual pages: $(cd "$usr/share/man/man1" && echo *)"

# The README's way to take an install without the package away again:
# remove its files, then run the two update commands once more, or the
# caches they made keep the type and its application.
(cd "$usr" && xargs rm -- <"$tmp/installed.list")
update-mime-database "$usr/share/mime"
update-desktop-database "$usr/share/applications"
left="$(grep -rlE "text/x-qvr|$id" "$usr" || true)"
type="$(gio info -a standard::content-type "$docs/manual.qvr" | sed -n 's/^ *standard::content-type: //p')"
if [ -z "$left" ] && [ "$type" = text/plain ]; then
  pass "removed and updated again, the caches know no text/x-qvr: gio types manual.qvr as $type"
else
  fail "removed and updated again, manual.qvr is '$type' and these still name text/x-qvr or $id:"$'\n'"$left"
fi
finish
