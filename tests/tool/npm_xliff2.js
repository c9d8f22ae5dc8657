// The npm package xliff's reading of our XLIFF 2 files, for npm_xliff2_read.py,
// many files in one start of node:
//   node npm_xliff2.js MODULES FILES.json OUT.json
// MODULES is the node_modules folder that holds the package. Each unit's
// source and target go out in a neutral form: a string, or an array of
// strings and {k: 'pc'|'ph'|'sc'|'ec', id, type, subType, dataRef,
// dataRefEnd, c: children}; its data as {id: [text and code points]}.
'use strict'
const fs = require('fs')
const path = require('path')

const [modules, filesJson, out] = process.argv.slice(2)
const { xliff2js } = require(path.join(modules, 'xliff'))

const kinds = { Span: 'pc', Standalone: 'ph', SpanStart: 'sc', SpanEnd: 'ec' }

function fromJs (value) {
  if (value === undefined || value === null) return []
  if (typeof value === 'string') return value === '' ? [] : [value]
  if (!Array.isArray(value)) value = [value]  // one element alone
  return value.filter((e) => e !== '').map((e) => {
    if (typeof e === 'string') return e
    const [type] = Object.keys(e)
    if (!kinds[type]) throw new Error(`unexpected inline element ${type}`)
    const a = e[type]
    return {
      k: kinds[type],
      id: a.id,
      type: a.type || '',
      subType: a.subType || '',
      dataRef: a.dataRefStart || a.dataRef || '',
      dataRefEnd: a.dataRefEnd || '',
      isolated: a.isolated || '',
      c: type === 'Span' ? fromJs(a.contents) : []
    }
  })
}

// <originalData> as the package keeps it, among a unit's other elements.
function dataOf (unit) {
  const data = {}
  for (const element of unit.additionalElements || []) {
    if (element.name !== 'originalData') continue
    for (const d of element.elements || []) {
      data[d.attributes.id] = (d.elements || []).map((piece) =>
        piece.type === 'text' ? piece.text : piece.name === 'cp' ? { cp: piece.attributes.hex } : '')
    }
  }
  return data
}

async function main () {
  const result = {}
  for (const file of JSON.parse(fs.readFileSync(filesJson, 'utf8'))) {
    const js = await xliff2js(fs.readFileSync(file, 'utf8'))
    const units = {}
    for (const [id, unit] of Object.entries(Object.values(js.resources)[0] || {})) {
      if (unit.groupUnits) continue
      units[id] = {
        source: fromJs(unit.source),
        target: unit.target === undefined ? null : fromJs(unit.target),
        note: unit.note === undefined ? null : unit.note,
        data: dataOf(unit)
      }
    }
    result[file] = { sourceLanguage: js.sourceLanguage, targetLanguage: js.targetLanguage || null, units }
  }
  fs.writeFileSync(out, JSON.stringify(result))
}

main().catch((err) => {
  console.error(err.stack || String(err))
  process.exit(1)
})
