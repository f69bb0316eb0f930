// Row reading speed: the first rows of the 5,000,000-row fixture beside DuckDB, and whole columns
// (the data layer's whole-column read, one row group per call, as sorting reads them) beside parquet-wasm, bare and
// through to JavaScript values. Prints figures and ratios measured in this run; asserts nothing.
import { existsSync, readFileSync } from 'node:fs'
import { tableFromIPC } from 'apache-arrow'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { bufferByteSource } from '../frontend/table/access/byteSources.js'
import { fixturePath } from '../test/files.js'
import { firstRows, readRowsFrom, readWholeFile } from './keyBodies.js'
import { duckdbRows, parquetWasm, parquetWasmBare } from './references.js'
import { medianMillis } from './timing.js'

const warmupRuns = 2
const measuredRuns = 5

// Each read of a source over the bytes in memory copies its range, as a file read would.
const memorySource = (bytes: Uint8Array) => bufferByteSource(bytes.buffer as ArrayBuffer)

const median = (run: () => Promise<unknown> | unknown) => medianMillis(run, warmupRuns, measuredRuns)

const ms = (value: number) => `${value.toFixed(1)} ms`
const perSecond = (rows: number, millis: number) => `${(rows / (millis / 1000) / 1e6).toFixed(2)} M rows/s`
const ratio = (ours: number, theirs: number) => `${(ours / theirs).toFixed(2)}x`

/** Footer and `firstRows` rows from `rowStart` (the first rows, then a window in the middle of the file). */
async function windowBench(path: string, label: string, rowStart: number): Promise<void> {
  const bytes = new Uint8Array(readFileSync(path))
  const ours = await median(() => readRowsFrom(memorySource(bytes), rowStart))
  const theirs = await median(() => duckdbRows(path, rowStart, firstRows))
  console.log(`${label} (footer + rows): ours ${ms(ours)}, DuckDB ${ms(theirs)}, ratio ${ratio(ours, theirs)}`)
}

async function wholeColumnsBench(label: string, path: string): Promise<void> {
  const bytes = new Uint8Array(readFileSync(path))
  const metadata = await readFooterMetadata(memorySource(bytes))
  const rows = Number(metadata.num_rows)
  const ours = await median(() => readWholeFile(memorySource(bytes)))
  const bare = await median(() => parquetWasmBare(bytes))
  const toValues = await median(async () => {
    const table = tableFromIPC(parquetWasm.readParquet(bytes).intoIPCStream())
    for (const column of table.schema.fields) table.getChild(column.name)?.toArray()
  })
  console.log(`${label}: ${rows} rows, ${metadata.row_groups.length} row groups`)
  console.log(`  ours (whole columns, row group a call) ${ms(ours)}  ${perSecond(rows, ours)}`)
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
