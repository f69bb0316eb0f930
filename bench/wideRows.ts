// The memory of stored rows over a file of 2,000 INT32 columns × 5,000 rows (written by DuckDB into
// a temporary folder): the table data state, driven as `useTableData` drives it, with the first
// columns shown and 10 blocks of 500 rows loaded, then shown the middle and the last columns;
// beside the same 10 blocks read with every column, as stored rows were read before they held only
// the columns shown. Prints the JS heap each holds (after a collection, with `--expose-gc`), the
// values its rows hold and the time to load, each in a process of its own; asserts nothing.
// Run: NODE_OPTIONS=--expose-gc npx vite-node bench/wideRows.ts
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import { readRowWindow } from '../frontend/table/access/dataAccess.js'
import type { RowObject } from '../frontend/table/access/rowReads.js'
import { createTableDataState, initialPublishedState, type PublishedState } from '../frontend/table/tableDataState.js'
import { duckdb, sqlString } from '../test/duckdb.js'
import { fileSource } from '../test/fileSource.js'

const columns = 2000
const rows = 5000
const blocks = 10
const blockRows = 500
// What a 1,280-wide window renders of 150-wide columns, the overscan included.
const shownCount = 15

const names = Array.from({ length: columns }, (_, k) => `c${k}`)
const gc = (globalThis as { gc?: () => void }).gc
const heapMiB = () => {
  gc?.()
  return process.memoryUsage().heapUsed / 2 ** 20
}
const countValues = (records: Iterable<RowObject | undefined>) => {
  let count = 0
  for (const record of records) count += record === undefined ? 0 : Object.keys(record).length
  return count
}

/** Every column, as the blocks were read before. */
async function everyColumn(path: string) {
  const base = heapMiB()
  const source: AsyncBuffer = fileSource(path)
  const started = performance.now()
  const held: RowObject[][] = []
  for (let b = 0; b < blocks; b++) held.push((await readRowWindow(source, { offset: b * blockRows, limit: blockRows })).rows)
  const millis = performance.now() - started
  const heap = heapMiB() - base
  console.log(`every column:      ${millis.toFixed(0).padStart(6)} ms, ${countValues(held.flat()).toLocaleString('en-US').padStart(10)} values, heap +${heap.toFixed(1)} MiB`)
}

/** The table data state, shown the first, the middle and the last columns in turn. */
async function shownColumns(path: string) {
  const base = heapMiB()
  let state: PublishedState = initialPublishedState
  const waiting: (() => void)[] = []
  const table = createTableDataState((change) => {
    state = change(state)
    waiting.splice(0).forEach((wake) => wake())
  })
  const until = async (condition: () => boolean) => {
    while (!condition()) await new Promise<void>((wake) => waiting.push(wake))
  }
  table.openSource({ source: fileSource(path) })
  table.pipelineStep()
  await until(() => state.status.metadata !== null)
  table.pipelineStep()
  const { operations } = table
  const storedRows = () => Array.from({ length: rows }, (_, p) => operations.getRow(p))
  for (const first of [0, columns / 2, columns - shownCount]) {
    const shown = names.slice(first, first + shownCount)
    const started = performance.now()
    operations.ensureColumns(shown)
    for (let b = 0; b < blocks; b++) operations.ensureRange(b * blockRows, b * blockRows + 1)
    await until(() => storedRows().every((row) => row !== undefined && shown.every((name) => Object.hasOwn(row, name))))
    const millis = performance.now() - started
    const heap = heapMiB() - base
    const label = `shown c${first}-c${first + shownCount - 1}:`
    console.log(`${label.padEnd(19)}${millis.toFixed(0).padStart(6)} ms, ${countValues(storedRows()).toLocaleString('en-US').padStart(10)} values, heap +${heap.toFixed(1)} MiB`)
  }
}

const [mode, given] = process.argv.slice(2)
if (mode === 'every' && given) await everyColumn(given)
else if (mode === 'shown' && given) await shownColumns(given)
else {
  const folder = mkdtempSync(join(tmpdir(), 'tabrin-wide-rows-'))
  const path = join(folder, 'wide-rows.parquet')
  try {
    const connection = await duckdb()
    const select = names.map((name, k) => `(i * ${columns} + ${k})::INTEGER AS ${name}`).join(', ')
    await connection.run(`COPY (SELECT ${select} FROM range(${rows}) t(i)) TO ${sqlString(path)} (FORMAT parquet, COMPRESSION snappy)`)
    if (gc === undefined) console.log('(no --expose-gc: heap figures include garbage)')
    console.log(`${rows} rows × ${columns} columns, ${blocks} blocks of ${blockRows} rows`)
    for (const part of ['every', 'shown']) {
      execFileSync('npx', ['vite-node', 'bench/wideRows.ts', part, path], { stdio: 'inherit' })
    }
  } finally {
    rmSync(folder, { recursive: true, force: true })
  }
}
