// Row reading speed: the first rows of the 5,000,000-row fixture beside DuckDB, and whole columns
// (one row group per call with a column list, as sorting reads them) beside parquet-wasm, bare and
// through to JavaScript values. Prints figures and ratios measured in this run; asserts nothing.
import { existsSync, readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tableFromIPC } from 'apache-arrow'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import { schemaRoot } from '../frontend/parquet/schema.js'
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import type { FileMetaData } from '../frontend/parquet/types.js'
import { duckdb, sqlString } from '../test/duckdb.js'
import { fixturePath } from '../test/files.js'
import { medianMillis } from './timing.js'

const warmupRuns = 2
const measuredRuns = 5
const firstRows = 500

interface ParquetWasm {
  readParquet(bytes: Uint8Array): { intoIPCStream(): Uint8Array, free?(): void }
}
const parquetWasm = createRequire(import.meta.url)('parquet-wasm/node') as ParquetWasm

/** A source over bytes in memory: each read copies its range, as a file read would. */
function memorySource(bytes: Uint8Array): AsyncBuffer {
  return {
    byteLength: bytes.length,
    slice: (start, end = bytes.length) => Promise.resolve(bytes.buffer.slice(bytes.byteOffset + start, bytes.byteOffset + end) as ArrayBuffer),
  }
}

const median = (run: () => Promise<unknown> | unknown) => medianMillis(run, warmupRuns, measuredRuns)

const ms = (value: number) => `${value.toFixed(1)} ms`
const perSecond = (rows: number, millis: number) => `${(rows / (millis / 1000) / 1e6).toFixed(2)} M rows/s`
const ratio = (ours: number, theirs: number) => `${(ours / theirs).toFixed(2)}x`

/** Footer and `firstRows` rows from `rowStart` (the first rows, then a window in the middle of the file). */
async function windowBench(path: string, label: string, rowStart: number): Promise<void> {
  const bytes = new Uint8Array(readFileSync(path))
  const ours = await median(async () => {
    const file = memorySource(bytes)
    const metadata = await readFooterMetadata(file)
    await readParquetRows({ file, metadata, rowStart, rowEnd: rowStart + firstRows, onComplete: () => {} })
  })
  const connection = await duckdb()
  const theirs = await median(async () => {
    const sql = `SELECT * FROM read_parquet(${sqlString(path)}) LIMIT ${firstRows} OFFSET ${rowStart}`
    const reader = await connection.runAndReadAll(sql)
    reader.getRowsJS()
  })
  console.log(`${label} (footer + rows): ours ${ms(ours)}, DuckDB ${ms(theirs)}, ratio ${ratio(ours, theirs)}`)
}

/** Every top-level column of every row, one row group per call, as a whole-column read does it. */
async function readWholeColumns(bytes: Uint8Array, metadata: FileMetaData): Promise<number> {
  const file = memorySource(bytes)
  const columns = schemaRoot(metadata).children.map((child) => child.element.name ?? '')
  let groupStart = 0
  let total = 0
  for (const group of metadata.row_groups) {
    const rows = Number(group.num_rows)
    await readParquetRows({
      file, metadata, columns, rowStart: groupStart, rowEnd: groupStart + rows,
      onComplete: (delivered: RowArray[]) => { total += delivered.length },
    })
    groupStart += rows
  }
  return total
}

async function wholeColumnsBench(label: string, path: string): Promise<void> {
  const bytes = new Uint8Array(readFileSync(path))
  const metadata = await readFooterMetadata(memorySource(bytes))
  const rows = Number(metadata.num_rows)
  const ours = await median(() => readWholeColumns(bytes, metadata))
  const bare = await median(async () => {
    const table = parquetWasm.readParquet(bytes)
    table.free?.()
  })
  const toValues = await median(async () => {
    const table = tableFromIPC(parquetWasm.readParquet(bytes).intoIPCStream())
    for (const column of table.schema.fields) table.getChild(column.name)?.toArray()
  })
  console.log(`${label}: ${rows} rows, ${metadata.row_groups.length} row groups`)
  console.log(`  ours (rows per row group, column list) ${ms(ours)}  ${perSecond(rows, ours)}`)
  console.log(`  parquet-wasm readParquet (bare)        ${ms(bare)}  ${perSecond(rows, bare)}  ours/bare ${ratio(ours, bare)}`)
  console.log(`  parquet-wasm to JavaScript values      ${ms(toValues)}  ${perSecond(rows, toValues)}  ours/values ${ratio(ours, toValues)}`)
}

// `windows` or `columns` as the argument runs that part alone.
const part = process.argv[2]
const fiveMillion = fixturePath('bench-5m.parquet')
if (!existsSync(fiveMillion)) {
  console.log('bench fixtures missing: run `make bench-fixtures` first')
} else {
  if (part !== 'columns') {
    await windowBench(fiveMillion, `first ${firstRows} rows`, 0)
    await windowBench(fiveMillion, `${firstRows} rows from row 2,500,000`, 2_500_000)
  }
  if (part !== 'windows') {
    await wholeColumnsBench('whole columns, bench-5m', fiveMillion)
    for (const name of ['bench-nested.parquet', 'bench-strings.parquet']) {
      const path = fixturePath(name)
      if (existsSync(path)) await wholeColumnsBench(`whole columns, ${name}`, path)
    }
  }
}
