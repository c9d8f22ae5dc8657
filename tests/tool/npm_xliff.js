// The npm package xliff's side of merge_differential.py, for many files in
// one start of node:
//   node npm_xliff.js MODULES edit JOBS.json   edits each job's XLIFF file
//   node npm_xliff.js MODULES read FILES.json OUT.json
// MODULES is the node_modules folder that holds the package. Content goes
// both ways in the checker's neutral form: a string, or an array of strings
// and {k: 'g'|'x'|'bx'|'ex'|'ph'|'bpt'|'ept', id, c: children or code}.
// A job or file with version "2.0" goes through xliff2js and js2xliff, its
// pc, ph, sc and ec as g, x, bx and ex (an sc or ec isolated, as ours are).
'use strict'
const fs = require('fs')
const path = require('path')

const [modules, mode, ...args] = process.argv.slice(2)
const { xliff12ToJs, jsToXliff12, xliff2js, js2xliff } = require(path.join(modules, 'xliff'))

const toNpm = {
  g: (n) => ({ GenericSpan: { id: n.id, contents: toJs(n.c) } }),
  x: (n) => ({ Standalone: { id: n.id } }),
  bx: (n) => ({ GenericSpanStart: { id: n.id } }),
  ex: (n) => ({ GenericSpanEnd: { id: n.id } }),
  ph: (n) => ({ Span: { id: n.id, contents: n.c } }),
  bpt: (n) => ({ SpanStart: { id: n.id, contents: n.c } }),
  ept: (n) => ({ SpanEnd: { id: n.id, contents: n.c } })
}
const fromNpm = {
  GenericSpan: (e) => ({ k: 'g', id: e.id, c: fromJs(e.contents) }),
  Standalone: (e) => ({ k: 'x', id: e.id }),
  GenericSpanStart: (e) => ({ k: 'bx', id: e.id }),
  GenericSpanEnd: (e) => ({ k: 'ex', id: e.id }),
  Span: (e) => ({ k: 'ph', id: e.id, c: codeOf(e.contents) }),
  SpanStart: (e) => ({ k: 'bpt', id: e.id, c: codeOf(e.contents) }),
  SpanEnd: (e) => ({ k: 'ept', id: e.id, c: codeOf(e.contents) })
}

const toNpm2 = {
  g: (n) => ({ Span: { id: n.id, contents: toJs(n.c, true) } }),
  x: (n) => ({ Standalone: { id: n.id } }),
  bx: (n) => ({ SpanStart: { id: n.id, isolated: 'yes' } }),
  ex: (n) => ({ SpanEnd: { id: n.id, isolated: 'yes' } })
}
const fromNpm2 = {
  Span: (e) => ({ k: 'g', id: e.id, c: fromJs(e.contents, true) }),
  Standalone: (e) => ({ k: 'x', id: e.id }),
  SpanStart: (e) => ({ k: 'bx', id: e.id }),
  SpanEnd: (e) => ({ k: 'ex', id: e.id })
}

function toJs (content, v2) {
  if (typeof content === 'string') return content
  return content.map((n) => (typeof n === 'string' ? n : (v2 ? toNpm2 : toNpm)[n.k](n)))
}

function fromJs (value, v2) {
  if (value === undefined || value === null) return []
  if (typeof value === 'string') return [value]
  if (!Array.isArray(value)) value = [value]  // one element alone
  const kinds = v2 ? fromNpm2 : fromNpm
  return value.map((e) => {
    if (typeof e === 'string') return e
    const [type] = Object.keys(e)
    if (!kinds[type]) throw new Error(`unexpected inline element ${type}`)
    return kinds[type](e[type])
  })
}

function codeOf (contents) {
  return fromJs(contents).map((n) => (typeof n === 'string' ? n : '')).join('')
}

function parse (file, v2) {
  if (v2) return xliff2js(fs.readFileSync(file, 'utf8'))
  return new Promise((resolve, reject) => {
    xliff12ToJs(fs.readFileSync(file, 'utf8'), (err, js) => (err ? reject(err) : resolve(js)))
  })
}

function write (js, v2) {
  if (v2) return js2xliff(js)
  return new Promise((resolve, reject) => {
    jsToXliff12(js, (err, xml) => (err ? reject(err) : resolve(xml)))
  })
}

async function edit (jobs) {
  for (const job of jobs) {
    const v2 = job.version === '2.0'
    const js = await parse(job.in, v2)
    const units = Object.values(js.resources)[0]
    for (const [id, change] of Object.entries(job.units)) {
      if (change.remove) {
        delete units[id]
        continue
      }
      if (change.source !== undefined) units[id].source = toJs(change.source, v2)
      if (change.target === null) delete units[id].target
      else if (change.target !== undefined) units[id].target = toJs(change.target, v2)
    }
    if (job.targetLanguage) js.targetLanguage = job.targetLanguage
    fs.writeFileSync(job.out, await write(js, v2))
  }
}

async function read (files, out) {
  const result = {}
  for (const entry of files) {
    const [file, v2] = typeof entry === 'string' ? [entry, false] : [entry.file, entry.version === '2.0']
    let js
    try {
      js = await parse(file, v2)
    } catch (err) {
      // What it wrote may not be XML ("]]>" and "&" as they stand).
      result[file] = { error: String(err) }
      continue
    }
    const units = {}
    for (const [id, unit] of Object.entries(Object.values(js.resources)[0] || {})) {
      units[id] = {
        source: fromJs(unit.source, v2),
        target: unit.target === undefined ? null : fromJs(unit.target, v2),
        space: (unit.additionalAttributes || {})['xml:space'] || null
      }
    }
    result[file] = { targetLanguage: js.targetLanguage || null, units }
  }
  fs.writeFileSync(out, JSON.stringify(result))
}

const run = mode === 'edit' ? edit(JSON.parse(fs.readFileSync(args[0], 'utf8')))
  : read(JSON.parse(fs.readFileSync(args[0], 'utf8')), args[1])
run.catch((err) => {
  console.error(err.stack || String(err))
  process.exit(1)
})
