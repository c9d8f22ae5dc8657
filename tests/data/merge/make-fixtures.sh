#!/usr/bin/env bash
# Makes the fixtures of tools.qvr and layout.qvr as XLIFF tools write them
# back. Run by hand
# from anywhere after a build (the tests only read what it made):
#
#   tests/data/merge/make-fixtures.sh
#
# It needs build/bin/qvr2xliff, Debian's translate-toolkit (python3-translate)
# and node with npm; it installs the npm package xliff into a temporary folder.
#
#   tools.xlf                     qvr2xliff's own output for tools.qvr
#   tools.translate-toolkit.xlf   tools.xlf parsed and written by Translate
#                                 Toolkit, with some targets set as a
#                                 translator's script sets them
#   tools.npm-xliff.xlf           tools.xlf through the npm package xliff:
#                                 xliff12ToJs, some targets set, jsToXliff12
#   layout.npm-xliff.xlf          layout.qvr's XLIFF the same way: the package
#                                 lays out every list of inline content that
#                                 holds an element (a line break and blanks
#                                 before each element and before the end),
#                                 under xml:space="preserve" too, and writes a
#                                 line break in a text as a raw one
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
python="${PYTHON:-/usr/bin/python3}"  # Debian's, which has translate-toolkit
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cp "$here/tools.qvr" "$here/layout.qvr" "$work/"
"$root/build/bin/qvr2xliff" "$work/tools.qvr" "$work/layout.qvr"
# original= holds the document's full path; only its name is kept, so that
# the fixtures do not name a temporary folder.
sed "s|original=\"$work/|original=\"|" "$work/tools.xlf" >"$here/tools.xlf"
sed "s|original=\"$work/|original=\"|" "$work/layout.xlf" >"$work/layout.named.xlf"

"$python" - "$here/tools.xlf" "$here/tools.translate-toolkit.xlf" <<'EOF'
import sys
from translate.storage import xliff

with open(sys.argv[1], "rb") as f:
    store = xliff.xlifffile.parsestring(f.read())
units = {unit.getid().split("\x04")[-1]: unit for unit in store.units}
units["2"].markapproved(True)
units["3"].target = "5 < 6 und fett verschachtelt!"  # a plain text: the unit's tags go
units["4"].markreviewneeded(True, "Check the tag")
units["6"].target = "Lächeln 😀 und winken!"
units["7"].target = "  Vorne  und hinten  "
units["10"].target = "Leeres Ziel & <hier>"
units["12"].set_state_n(units["12"].S_SIGNED_OFF)
units["13"].markapproved(True)
units["13"].markfuzzy(True)
with open(sys.argv[2], "wb") as f:
    f.write(bytes(store))
EOF

mkdir "$work/npm"
(cd "$work/npm" && npm install --silent --no-audit --no-fund xliff@6.4.0 >/dev/null)
(cd "$work/npm" && node - "$here/tools.xlf" "$here/tools.npm-xliff.xlf") <<'EOF'
const fs = require('fs')
const { xliff12ToJs, jsToXliff12 } = require('xliff')
const [input, output] = process.argv.slice(2)
xliff12ToJs(fs.readFileSync(input, 'utf8'), (err, js) => {
  if (err) throw err
  const units = Object.values(js.resources)[0]
  units['1'].target = ['Jetzt ', { GenericSpan: { id: 'b', contents: 'OK' } }, ' drücken.']
  units['2'].note = 'A translator\'s note'
  units['6'].target = 'Lächeln 😀 und winken!'
  units['10'].target = 'Leeres Ziel & <hier>'
  delete units['11'].target
  jsToXliff12(js, (err2, xml) => {
    if (err2) throw err2
    fs.writeFileSync(output, xml)
  })
})
EOF
(cd "$work/npm" && node - "$work/layout.named.xlf" "$here/layout.npm-xliff.xlf") <<'EOF'
const fs = require('fs')
const { xliff12ToJs, jsToXliff12 } = require('xliff')
const [input, output] = process.argv.slice(2)
xliff12ToJs(fs.readFileSync(input, 'utf8'), (err, js) => {
  if (err) throw err
  const units = Object.values(js.resources)[0]
  units['1'].target[0] = 'Drücke  '
  units['2'].target = ['改行', { Standalone: { id: 'br' } }, 'します']
  units['3'].target = ['Hallo', { Standalone: { id: 'br' } }, 'Welt']
  units['4'].target = ['c\n', { GenericSpan: { id: 'b', contents: 'z' } }]
  units['5'].target = ['u\nv', { Standalone: { id: 'br' } }]
  jsToXliff12(js, (err2, xml) => {
    if (err2) throw err2
    fs.writeFileSync(output, xml)
  })
})
EOF
echo "made tools.xlf, tools.translate-toolkit.xlf, tools.npm-xliff.xlf and layout.npm-xliff.xlf in $here"
