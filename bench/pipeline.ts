// The table pipeline on the 5,000,000-row fixture: whole-column reads of a double, an int64 and a
// string column, the sort of all rows by each (through the sliced sort with its yields) and a
// "contains" filter, beside DuckDB (one thread) computing the same orderings into JavaScript in
// this run. Prints times, peak memory and ratios; asserts nothing.
// Run: npx vite-node bench/pipeline.ts   (after `make bench-fixtures`)
import { existsSync } from 'node:fs'
import type { ColumnValue } from '../frontend/parquet/columnValue.js'
import { compareRows, rowComparator } from '../frontend/table/compare.js'
import { readWholeColumns } from '../frontend/table/dataAccess.js'
import { filterRowIndices } from '../frontend/table/filter.js'
import type { ColumnTable, SortKey } from '../frontend/table/pipeline.js'
import { sortInSlices } from '../frontend/table/sortInSlices.js'
import { duckdb, sqlString } from '../test/duckdb.js'
import { fileSource } from '../test/fileSource.js'
import { fixturePath } from '../test/files.js'

const path = fixturePath('bench-5m.parquet')
const columnsBenched = [
  { name: 'amount', kind: 'double' },
  { name: 'id', kind: 'int64' },
  { name: 'unique_key', kind: 'string' },
]
const containsNeedle = 'ab-1'
const mebibyte = 1024 * 1024

if (!existsSync(path)) {
  console.log(`missing ${path}: run \`make bench-fixtures\` first`)
  process.exit(0)
}

const peakMiB = () => process.resourceUsage().maxRSS / 1024
const heapMiB = () => process.memoryUsage().heapUsed / mebibyte

async function timed<T>(run: () => Promise<T> | T): Promise<[T, number]> {
  const start = performance.now()
  const result = await run()
  return [result, performance.now() - start]
}

function allRows(count: number): number[] {
  const rows = new Array<number>(count)
  for (let r = 0; r < count; r++) rows[r] = r
  return rows
}

const ms = (value: number) => `${value.toFixed(0).padStart(7)} ms`
const ratio = (ours: number, theirs: number) => `${(ours / theirs).toFixed(2)}x`

interface Figures { read: number, sort: number, sortCompareRows: number, duckdb: number }
const figures = new Map<string, Figures>()
let wholeColumns: ColumnTable = new Map()
let rowCount = 0

console.log(`pipeline over ${path}`)
for (const { name, kind } of columnsBenched) {
  // A fresh source each time, so every column is read from the file, not from the range cache.
  const [columns, read] = await timed(() => readWholeColumns(fileSource(path), [name]))
  const values = columns.get(name) as ColumnValue[]
  rowCount = values.length
  wholeColumns = new Map([...wholeColumns, [name, values]])
  const sorts: SortKey[] = [{ column: name, direction: 'asc' }]
  const [, sort] = await timed(() => sortInSlices(allRows(rowCount), rowComparator(sorts, wholeColumns), () => false))
  const [, sortCompareRows] = await timed(() =>
    sortInSlices(allRows(rowCount), (i, j) => compareRows(sorts, wholeColumns, i, j), () => false))
  figures.set(name, { read, sort, sortCompareRows, duckdb: 0 })
  console.log(`${kind.padEnd(7)} ${name.padEnd(11)} read ${ms(read)}  sort ${ms(sort)}  (per-call compareRows ${ms(sortCompareRows)})  heap ${heapMiB().toFixed(0)} MiB`)
}

const stringColumn = columnsBenched[2].name
const [passed, filter] = await timed(() =>
  filterRowIndices(rowCount, [{ column: stringColumn, operator: 'contains', value: containsNeedle }], wholeColumns))
console.log(`contains "${containsNeedle}" on ${stringColumn}: ${ms(filter)}  (${passed?.length} rows pass)`)
const ourPeak = peakMiB()
console.log(`peak resident memory after the pipeline: ${ourPeak.toFixed(0)} MiB`)

// DuckDB: the file row numbers in sorted order (file order breaking ties, as the pipeline does),
// brought into JavaScript. Its text order is by bytes, not by collation.
const connection = await duckdb()
await connection.run(`SET threads = 1`)
for (const { name } of columnsBenched) {
  const sql = `SELECT r FROM (SELECT ${name}, row_number() OVER () - 1 AS r FROM read_parquet(${sqlString(path)}))
    ORDER BY ${name} ASC NULLS LAST, r`
  const [rows, time] = await timed(async () => (await connection.runAndReadAll(sql)).getColumnsJS()[0])
  if (rows.length !== rowCount) throw new Error(`DuckDB gave ${rows.length} rows, the pipeline ${rowCount}`)
  figures.get(name)!.duckdb = time
}
console.log(`peak resident memory after DuckDB too: ${peakMiB().toFixed(0)} MiB`)

console.log('\ncolumn       read+sort   DuckDB     ratio')
for (const { name } of columnsBenched) {
  const { read, sort, duckdb: theirs } = figures.get(name)!
  console.log(`${name.padEnd(11)} ${ms(read + sort)} ${ms(theirs)}  ${ratio(read + sort, theirs)}`)
}
