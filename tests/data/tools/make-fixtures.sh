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
#   guide.1.1.xlf, guide.1.2.xlf   qvr2xliff's 1.1 and 1.2 output for guide.qvr
#   poedit/guide.1.1.xlf           saved by Poedit 3.2 after picking French
#                                  (target-language="fr") and translating
#                                  seven units, tags as Poedit shows them
#   poedit/guide.1.2.xlf           the same on the 1.2 file, whose fr-FR
#                                  Poedit takes
#   lokalize/guide.1.1.xlf         saved by Lokalize 22.12, which writes its
#                                  own target-language="C", after six units
#                                  with tags put in by Insert Next Tag
#   lokalize/guide.1.2.xlf         the same on the 1.2 file
#   */guide.*.merged.qvr           what xliff2qvr made of each (checked by
#                                  hand, then pinned by tests/merge/editor_files_test.cpp)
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

for program in poedit lokalize; do
  mkdir -p "$work/$program" "$here/$program"
  cp "$here/guide.1.1.xlf" "$here/guide.1.2.xlf" "$work/$program/"
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    dbus-run-session -- "$python" "$here/drive_editors.py" "$program" "$work" \
      "$work/$program/guide.1.1.xlf" "$work/$program/guide.1.2.xlf"
  for version in 1.1 1.2; do
    cp "$work/$program/guide.$version.xlf" "$here/$program/"
    "$root/build/bin/xliff2qvr" --document "$here/guide.qvr" -o "$here/$program/guide.$version.merged.qvr" \
      "$here/$program/guide.$version.xlf"
  done
done
echo "made guide.1.1.xlf, guide.1.2.xlf and the files of poedit/ and lokalize/ in $here"
