// The npm package xliff as a translator's tool on our XLIFF 2.0 files, for
// npm_xliff2_merge.py, many files in one start of node:
//   node npm_xliff2_edit.js MODULES JOBS.json
// MODULES is the node_modules folder that holds the package; each job
// {in, out} reads `in` with xliff2js, appends " [npm]" to every unit's
// target (a unit without one gets its source so changed, codes and all)
// and writes `out` with js2xliff, as the package writes 2.0 files back.
'use strict'
const fs = require('fs')
const path = require('path')

const [modules, jobsJson] = process.argv.slice(2)
const { xliff2js, js2xliff } = require(path.join(modules, 'xliff'))

function edited (value) {
  if (value === undefined || value === null || value === '') return '[npm]'
  if (typeof value === 'string') return value + ' [npm]'
  const list = Array.isArray(value) ? value.slice() : [value]
  list.push(' [npm]')
  return list
}

function editUnits (units) {
  for (const unit of Object.values(units)) {
    if (unit.groupUnits) {
      editUnits(unit.groupUnits)
      continue
    }
    unit.target = edited(unit.target === undefined ? unit.source : unit.target)
  }
}

async function main () {
  for (const job of JSON.parse(fs.readFileSync(jobsJson, 'utf8'))) {
    const js = await xliff2js(fs.readFileSync(job.in, 'utf8'))
    for (const units of Object.values(js.resources)) editUnits(units)
    fs.writeFileSync(job.out, await js2xliff(js))
  }
}

main().catch((err) => {
  console.error(err.stack || String(err))
  process.exit(1)
})
