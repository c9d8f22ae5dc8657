#!/usr/bin/env bash
# Makes the fixtures of the translators' editors from guide.qvr. Run by
# hand from anywhere after a build (the tests only read what it made):
#
#   tests/data/tools/make-fixtures.sh
#
# It needs build/bin/qvr2xliff and build/bin/xliff2qvr, Debian's poedit and
# lokalize, and what drives them (xvfb, dbus-daemon, at-spi2-core,
# python3-pyatspi; scripts/packages.sh: FIXTURE_EDITOR_PACKAGES and
# ATSPI_TEST_PACKAGES, which it installs when missing). Each program runs on an X server and in a D-Bus
# session of its own, with a fresh home (drive_editors.py says what it
# types):
#
#   guide.1.1.xlf, guide.1.2.xlf,  qvr2xliff's 1.1, 1.2 and 2.0 output for
#   guide.2.0.xlf                  guide.qvr
#   poedit/guide.1.1.xlf           saved by Poedit 3.2 after picking French
#                                  (target-language="fr") and translating
#                                  seven units, tags as Poedit shows them
#   poedit/guide.1.2.xlf           the same on the 1.2 file, whose fr-FR
#                                  Poedit takes
#   poedit/guide.2.0.xlf           the same on the 2.0 file (whose fr-FR
#                                  Poedit takes without asking; the first
#                                  unit typed whole with its tag moved, the
#                                  seventh with & and <), which Poedit 3.2
#                                  opens as XLIFF 2.0 (it refuses 2.1 and
#                                  2.2: "unsupported XLIFF version (2.1)")
#                                  and saves with:
#                                  - each translated segment's state
#                                    "initial" made "translated", no
#                                    subState added; the untouched unit's
#                                    state and subState kept;
#                                  - the target after the source in the
#                                    segment, its codes the source's pc and
#                                    ph, every attribute as it was (Poedit
#                                    shows a pc as <g> or <g id="1">, a ph
#                                    as {1}, entities raw where a code is);
#                                    & and < typed in a unit without codes
#                                    as &amp; and &lt;;
#                                  - no ignorable, segment or namespace
#                                    added, notes, originalData, ids and
#                                    the indentation kept;
#                                  - the byte order mark dropped, CR LF
#                                    line ends made LF, and the &#10; of a
#                                    source under xml:space="preserve"
#                                    written as a line feed.
#   lokalize/guide.1.1.xlf         saved by Lokalize 22.12, which writes its
#                                  own target-language="C", after six units
#                                  with tags put in by Insert Next Tag
#   lokalize/guide.1.2.xlf         the same on the 1.2 file (each run of
#                                  Lokalize orders the attributes anew:
#                                  a run that changes only their order
#                                  changes nothing to keep)
#   */guide.*.merged.qvr           what xliff2qvr made of each (checked by
#                                  hand, then pinned by tests/merge/editor_files_test.cpp;
#                                  poedit/guide.2.0.merged.qvr was written
#                                  by hand from what was typed, and the
#                                  merge makes the same)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
python="${PYTHON:-/usr/bin/python3}"  # Debian's, which has pyatspi
source "$root/scripts/packages.sh"
bash "$root/scripts/ensure-packages" "${FIXTURE_EDITOR_PACKAGES[@]}" "${ATSPI_TEST_PACKAGES[@]}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp "$here/guide.qvr" "$work/"
"$root/build/bin/qvr2xliff" "$work/guide.qvr" >/dev/null
# original= holds the document's full path; only its name is kept, so that
# the fixtures do not name a temporary folder.
sed "s|original=\"$work/|original=\"|" "$work/guide.xlf" >"$here/guide.1.1.xlf"
"$root/build/bin/qvr2xliff" --xliff 1.2 "$work/guide.qvr" >/dev/null
cp "$work/guide.xlf" "$here/guide.1.2.xlf"
"$root/build/bin/qvr2xliff" --xliff 2.0 "$work/guide.qvr" >/dev/null
cp "$work/guide.xlf" "$here/guide.2.0.xlf"

for program in poedit lokalize; do
  versions=(1.1 1.2)
  [ "$program" = poedit ] && versions+=(2.0)  # the 2.0 file for Poedit only
  mkdir -p "$work/$program" "$here/$program"
  files=()
  for version in "${versions[@]}"; do
    cp "$here/guide.$version.xlf" "$work/$program/"
    files+=("$work/$program/guide.$version.xlf")
  done
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    dbus-run-session -- "$python" "$here/drive_editors.py" "$program" "$work" "${files[@]}"
  for version in "${versions[@]}"; do
    saved="$work/$program/guide.$version.xlf"
    # What was saved is still the version that was opened.
    case "$version" in
      2.0) grep -q 'xmlns="urn:oasis:names:tc:xliff:document:2.0" version="2.0"' "$saved" ;;
      *) grep -q "version=\"$version\"" "$saved" ;;
    esac || { echo "$program saved $saved as another version" >&2; exit 1; }
    cp "$saved" "$here/$program/"
    "$root/build/bin/xliff2qvr" --document "$here/guide.qvr" -o "$here/$program/guide.$version.merged.qvr" \
      "$here/$program/guide.$version.xlf"
  done
done
echo "made guide.1.1.xlf, guide.1.2.xlf, guide.2.0.xlf and the files of poedit/ and lokalize/ in $here"
