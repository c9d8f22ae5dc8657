#!/usr/bin/env bash
# The files that tell the desktop about Morbanek, each checked by the tool
# made for it: the desktop entry, the metainfo, the MIME package, the icons
# and the manual pages; and that each manual page names every option its
# program's --help shows.
source "$(dirname "$0")/lib.sh" "$@"
data="$source_dir/data"
id=org.morbanek.Morbanek

# Each validator must print nothing at all: no errors, and no warnings or
# hints either.
quiet() {
  local what="$1" out status=0
  shift
  out="$("$@" 2>&1)" || status=$?
  if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    fail "$what (exit $status):"$'\n'"$out"
  else
    pass "$what"
  fi
}
quiet "desktop-file-validate $id.desktop" desktop-file-validate "$data/$id.desktop"
metainfo="$build_dir/data/$id.metainfo.xml"
# appstreamcli prints a summary even when all is well; its exit status and
# the absence of errors (E:) and warnings (W:) are what count.
out="$(appstreamcli validate --no-net "$metainfo" 2>&1)" && ! grep -qE '^[EW]:' <<<"$out" &&
  pass "appstreamcli validate --no-net $id.metainfo.xml" ||
  fail "appstreamcli validate --no-net $id.metainfo.xml:"$'\n'"$out"
quiet "xmllint $id.xml" xmllint --noout "$data/$id.xml"
quiet "xmllint $id.metainfo.xml" xmllint --noout "$metainfo"
# update-mime-database compiles the package as the desktop's will, and
# reports what it cannot use (a magic type, a glob, a value).
mkdir -p "$tmp/mime/packages"
cp "$data/$id.xml" "$tmp/mime/packages/"
quiet "update-mime-database accepts $id.xml" env XDG_DATA_DIRS="$tmp:/usr/share" update-mime-database "$tmp/mime"

# The metainfo names the screenshot with its size; it is docs/screenshot.png.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
shot="$(png_size "$source_dir/docs/screenshot.png")"
meta="$(grep -o 'width="[0-9]*" height="[0-9]*"' "$metainfo" | sed 's/width="\([0-9]*\)" height="\([0-9]*\)"/\1x\2/')"
[ "$shot" = "$meta" ] && pass "the metainfo's screenshot is ${meta}, as docs/screenshot.png" ||
  fail "the metainfo says the screenshot is ${meta}, docs/screenshot.png is $shot"

# Every PNG is as large as its folder says, from 16x16 to 256x256.
sizes=()
for png in "$data"/icons/hicolor/*/apps/$id.png; do
  folder="$(basename "$(dirname "$(dirname "$png")")")"
  sizes+=("$folder")
  [ "$(png_size "$png")" = "$folder" ] || fail "$png is $(png_size "$png")"
done
[ -f "$data/icons/hicolor/scalable/apps/$id.svg" ] || fail "no scalable icon"
xmllint --noout "$data/icons/hicolor/scalable/apps/$id.svg" || fail "the SVG icon is not well-formed"
[[ " ${sizes[*]} " == *" 16x16 "* && " ${sizes[*]} " == *" 256x256 "* ]] || fail "the PNG sizes are ${sizes[*]}"
[ "$failures" -eq 0 ] && pass "icons: SVG and PNG ${sizes[*]}"

# Every page renders without a warning, whether its program is built or not.
for page in qvr2xliff xliff2qvr morbanek; do
  file="$build_dir/man/$page.1.gz"
  warnings="$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >"$tmp/$page.txt")" || fail "man -l $page.1.gz failed"
  if [ -n "$warnings" ]; then
    fail "man --warnings -l $page.1.gz:"$'\n'"$warnings"
  elif ! grep -q "^NAME" "$tmp/$page.txt" || ! grep -q "^SYNOPSIS" "$tmp/$page.txt"; then
    fail "$page.1.gz renders without NAME or SYNOPSIS"
  elif awk 'length > 80 { exit 1 }' "$tmp/$page.txt"; then
    pass "$page.1.gz renders without warnings in 80 columns"
  else
    fail "$page.1.gz renders lines wider than 80 columns"
  fi
  if [ "$page" = xliff2qvr ] && ! have_xliff2qvr; then continue; fi
  # Each option --help names is described on the page (as a .TP item).
  help="$("$build_dir/bin/$page" --help)"
  for option in $(grep -oE '(^|[[:space:]])--?[a-z][a-z-]*' <<<"$help" | tr -d ' ' | sort -u); do
    case "$option" in -platform) continue ;; esac  # Qt's, described on the page in passing
    grep -qE "^ +${option//-/\\-}( |$)" "$tmp/$page.txt" ||
      fail "$page --help names $option, which its manual page does not describe"
  done
done
finish
