// Wide files: footer and every row of 2-row files of 500, 2,000 and 4,000 columns (written by
// DuckDB into a temporary folder), and of metadata-huge.parquet (200 columns × 250 row groups).
// Prints times and the heap the read left in use; asserts nothing.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { readParquetRows } from '../frontend/parquet/read.js'
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import { duckdb, sqlString } from '../test/duckdb.js'
import { fixturePath } from '../test/files.js'
import { medianMillis } from './timing.js'

const columnCounts = [500, 2000, 4000]
const wideRows = 2
const warmupRuns = 1
const measuredRuns = 3

function memorySource(bytes: Uint8Array): AsyncBuffer {
  return {
    byteLength: bytes.length,
    slice: (start, end = bytes.length) => Promise.resolve(bytes.buffer.slice(bytes.byteOffset + start, bytes.byteOffset + end) as ArrayBuffer),
  }
}

/** Columns cycle through int, bigint, double, string and boolean, as a mixed table's do. */
function wideSelect(columns: number): string {
  const kinds = [
    (k: number) => `(i * ${k})::INTEGER AS i${k}`,
    (k: number) => `(i::BIGINT * ${k}) AS b${k}`,
    (k: number) => `i / ${k + 1}.0 AS d${k}`,
    (k: number) => `'s${k}-' || i AS s${k}`,
    (k: number) => `(i + ${k}) % 2 = 0 AS f${k}`,
  ]
  const list: string[] = []
  for (let k = 0; k < columns; k++) list.push(kinds[k % kinds.length](k))
  return `SELECT ${list.join(', ')} FROM range(${wideRows}) t(i)`
}

/** Footer and all rows, as opening a file and showing its first block does. */
async function readAll(bytes: Uint8Array): Promise<number> {
  const file = memorySource(bytes)
  const metadata = await readFooterMetadata(file)
  let rows = 0
  await readParquetRows({ file, metadata, onComplete: (delivered) => { rows = delivered.length } })
  return rows
}

const heapMegabytes = () => process.memoryUsage().heapUsed / 1e6

async function report(label: string, bytes: Uint8Array): Promise<void> {
  const before = heapMegabytes()
  const first = performance.now()
  await readAll(bytes)
  const firstMillis = performance.now() - first
  const heap = heapMegabytes() - before
  const millis = await medianMillis(() => readAll(bytes), warmupRuns, measuredRuns)
  console.log(`${label}: first read ${firstMillis.toFixed(1)} ms, median ${millis.toFixed(1)} ms, heap after the first read +${heap.toFixed(0)} MB`)
}

const folder = mkdtempSync(join(tmpdir(), 'tabrin-wide-'))
try {
  const connection = await duckdb()
  for (const columns of columnCounts) {
    const path = join(folder, `wide-${columns}.parquet`)
    await connection.run(`COPY (${wideSelect(columns)}) TO ${sqlString(path)} (FORMAT parquet)`)
    await report(`${wideRows} rows × ${columns} columns`, new Uint8Array(readFileSync(path)))
  }
} finally {
  rmSync(folder, { recursive: true, force: true })
}

const huge = fixturePath('metadata-huge.parquet')
if (existsSync(huge)) await report('metadata-huge.parquet (200 columns × 250 row groups)', new Uint8Array(readFileSync(huge)))
else console.log('metadata-huge.parquet missing: run `make fixtures` first')
