// The table pipeline on the 5,000,000-row fixture: whole-column reads of a double, an int64 and a
// string column and the sort of all rows by each through the sliced sort with its yields, as a run
// sorts (radix keys where the column has them) and by the plain row comparator, plus a "contains"
// filter, beside DuckDB (one thread) computing the same orderings into JavaScript. Each read, sort
// and query runs in a process of its own, so that its peak resident memory is its own.
// Prints times, peak memory, ratios and whether both sorts give one order; asserts nothing.
// Run: npx vite-node bench/pipeline.ts [column ...]   (after `make bench-fixtures`; every benched column by default)
import { execFileSync } from 'node:child_process'
import { existsSync } from 'node:fs'
import type { ColumnValue } from '../frontend/parquet/columnValue.js'
import { rowComparator } from '../frontend/table/pipeline/sort/rowOrder.js'
import { readWholeColumns } from '../frontend/table/access/dataAccess.js'
import { filterRowIndices } from '../frontend/table/pipeline/filter.js'
import type { SortKey } from '../frontend/table/pipeline/pipeline.js'
import { comparatorSorter, type SliceSorter, sortInSlicesBy } from '../frontend/table/pipeline/sort/sortInSlices.js'
import { viewSorter } from '../frontend/table/pipeline/sort/viewSort.js'
import { duckdb } from '../test/duckdb.js'
import { fileSource } from '../test/fileSource.js'
import { fixturePath } from '../test/files.js'
import { orderDigest as digest } from './keyBodies.js'
import { duckdbSortedRows } from './references.js'

const path = fixturePath('bench-5m.parquet')
const columnsBenched = [
  { name: 'amount', kind: 'double' },
  { name: 'id', kind: 'int64' },
  // Not a goal of its own: an integer column in no order, where the sorts' passes do all their work.
  { name: 'bucket', kind: 'int32' },
  { name: 'unique_key', kind: 'string' },
]
const sorterNames = ['run', 'comparator'] as const
// Each process runs this many times and the one of median time is shown: other work on the machine varies the times.
const repeats = 3
const containsNeedle = 'ab-1'

if (!existsSync(path)) {
  console.log(`missing ${path}: run \`make bench-fixtures\` first`)
  process.exit(0)
}

const mebibyte = 1024 * 1024
const peakMiB = () => process.resourceUsage().maxRSS / 1024
const liveMiB = () => {
  const { heapUsed, arrayBuffers } = process.memoryUsage()
  return (heapUsed + arrayBuffers) / mebibyte
}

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

interface Figures { ms: number, peakBefore: number, peak: number, live: number, digest: string, extra: string }

/** Child: read one column and sort every row by it with one sorter; print the figures as JSON. */
async function measureSort(column: string, sorterName: string): Promise<Figures> {
  const [columns, read] = await timed(() => readWholeColumns(fileSource(path), [column]))
  const rowCount = (columns.get(column) as ColumnValue[]).length
  const sorts: SortKey[] = [{ column, direction: 'asc' }]
  const rows = allRows(rowCount)
  const peakBefore = peakMiB()
  // What the sort holds beyond the column, sampled at each stale test (before each slice and merge pass).
  const liveBefore = liveMiB()
  let live = 0
  const isStale = () => {
    live = Math.max(live, liveMiB() - liveBefore)
    return false
  }
  // The sort's time takes in its keys and comparator, which a first sort of a column builds.
  const [sorted, sort] = await timed(() => {
    const sorter: SliceSorter<number, unknown> = sorterName === 'run'
      ? viewSorter(sorts, columns, rows)
      : comparatorSorter(rowComparator(sorts, columns))
    return sortInSlicesBy(rows, sorter, isStale)
  })
  const peak = peakMiB()
  let extra = `read ${read.toFixed(0)} ms`
  if (sorterName === 'run' && typeof columns.get(column)?.[0] === 'string') {
    const [passed, filter] = await timed(() =>
      filterRowIndices(rowCount, [{ column, operator: 'contains', value: containsNeedle }], columns))
    extra += `; contains "${containsNeedle}" ${filter.toFixed(0)} ms (${passed?.length} rows pass)`
  }
  return { ms: read + sort, peakBefore, peak, live, digest: digest(sorted), extra: `sort ${sort.toFixed(0)} ms, ${extra}` }
}

/** Child: DuckDB's file row numbers in sorted order (file order breaking ties), brought into JavaScript. */
async function measureDuckdb(column: string): Promise<Figures> {
  const connection = await duckdb()
  await connection.run(`SET threads = 1`)
  const peakBefore = peakMiB()
  const [rows, ms] = await timed(() => duckdbSortedRows(path, column))
  return { ms, peakBefore, peak: peakMiB(), live: 0, digest: digest(rows), extra: 'text order by bytes' }
}

function child(...args: string[]): Figures {
  const runs: Figures[] = []
  for (let k = 0; k < repeats; k++) {
    const output = execFileSync('npx', ['vite-node', 'bench/pipeline.ts', ...args], { encoding: 'utf8', maxBuffer: 1 << 24 })
    runs.push(JSON.parse(output.trim().split('\n').at(-1)!) as Figures)
  }
  return runs.sort((a, b) => a.ms - b.ms)[repeats >> 1]
}

const [mode, column, sorterName] = process.argv.slice(2)
if (mode === 'sort') {
  console.log(JSON.stringify(await measureSort(column, sorterName)))
} else if (mode === 'duckdb') {
  console.log(JSON.stringify(await measureDuckdb(column)))
} else {
  const ms = (value: number) => `${value.toFixed(0).padStart(7)} ms`
  const mib = (value: number) => `${value.toFixed(0).padStart(5)} MiB`
  console.log(`pipeline over ${path}; read+sort per process (median of ${repeats}), peak RSS before the sort → after it,`
    + ' and the most heap and buffers the sort held beyond the column at its yields')
  const only = process.argv.slice(2)
  for (const { name, kind } of columnsBenched.filter(({ name }) => only.length === 0 || only.includes(name))) {
    const figures = new Map<string, Figures>()
    for (const sorter of sorterNames) figures.set(sorter, child('sort', name, sorter))
    figures.set('duckdb', child('duckdb', name))
    const duck = figures.get('duckdb')!.ms
    for (const [sorter, { ms: time, peakBefore, peak, live, digest: order, extra }] of figures) {
      console.log(`${kind.padEnd(7)} ${name.padEnd(11)} ${sorter.padEnd(10)} ${ms(time)}  ${(time / duck).toFixed(2)}x DuckDB`
        + `  peak ${mib(peakBefore)} → ${mib(peak)} (+${(peak - peakBefore).toFixed(0)}), held by the sort ${mib(live)}`
        + `  order ${order}  ${extra}`)
    }
    const same = figures.get('run')!.digest === figures.get('comparator')!.digest
    console.log(`${' '.repeat(20)}run and comparator give ${same ? 'one order' : 'DIFFERENT orders'}`)
  }
}
