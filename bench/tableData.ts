// The table data state on the 5,000,000-row fixture, driven through the same state and steps that
// `useTableData` holds: open to the first stored block beside `readRowWindow` of rows 0-500 alone;
// a run sorting every row by the double column `amount`, read included, beside DuckDB (one
// thread), with its peak memory; and the cancellation a user feels when a second sort is asked
// for while the first reads and while it sorts. Prints figures; asserts nothing.
// Run: npx vite-node bench/tableData.ts   (after `make bench-fixtures`)
import { existsSync } from 'node:fs'
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import { readRowWindow } from '../frontend/table/access/dataAccess.js'
import type { SortKey } from '../frontend/table/pipeline/pipeline.js'
import {
  createTableDataState,
  initialPublishedState,
  type PublishedState,
  type RunOutcome,
} from '../frontend/table/tableDataState.js'
import { duckdb, sqlString } from '../test/duckdb.js'
import { fileSource } from '../test/fileSource.js'
import { fixturePath } from '../test/files.js'
import { medianMillis } from './timing.js'

const path = fixturePath('bench-5m.parquet')
const sortColumn = 'amount'
const ascending: SortKey[] = [{ column: sortColumn, direction: 'asc' }]
const descending: SortKey[] = [{ column: sortColumn, direction: 'desc' }]

if (!existsSync(path)) {
  console.log(`missing ${path}: run \`make bench-fixtures\` first`)
  process.exit(0)
}

const ms = (value: number) => `${value.toFixed(0).padStart(6)} ms`
const ratio = (ours: number, theirs: number) => `${(ours / theirs).toFixed(2)}x`
const peakMiB = () => process.resourceUsage().maxRSS / 1024
const sleep = (millis: number) => new Promise((resolve) => setTimeout(resolve, millis))

/** A source that counts the reads it has served. */
function countedSource(): AsyncBuffer & { reads: () => number } {
  const source = fileSource(path)
  let reads = 0
  return {
    byteLength: source.byteLength,
    slice(start, end) {
      reads++
      return source.slice(start, end)
    },
    reads: () => reads,
  }
}

/** One table data state with its published state kept here, as the hook would keep it. */
function drivenTable() {
  let state: PublishedState = initialPublishedState
  const views: (readonly number[] | null)[] = []
  const waiting: (() => void)[] = []
  const table = createTableDataState((change) => {
    const before = state.view
    state = change(state)
    if (state.view !== before) views.push(state.view)
    waiting.splice(0).forEach((wake) => wake())
  })
  const until = async (condition: () => boolean) => {
    while (!condition()) await new Promise<void>((wake) => waiting.push(wake))
  }
  /** The source step, then the pipeline step once the summary is published. */
  const open = async (source: AsyncBuffer) => {
    table.openSource({ source })
    table.pipelineStep()
    await until(() => state.status.metadata !== null)
    table.pipelineStep()
  }
  /** An edit of the sort list, then its pipeline step, as the next update would run it. */
  const sort = (sorts: SortKey[]): Promise<RunOutcome> => {
    table.operations.setSort(sorts)
    const run = table.pipelineStep()
    if (run === undefined) throw new Error('the sort started no run')
    return run
  }
  return { table, state: () => state, views, until, open, sort }
}

console.log(`table data over ${path}`)

// Open to first block: the footer, the summary, the pipeline step, then block 0 (500 rows). The
// two are timed in turn, so that neither gains from running after the other.
const openTimes: number[] = []
const windowTimes: number[] = []
for (let round = 0; round < 15; round++) {
  openTimes.push(await medianMillis(async () => {
    const driven = drivenTable()
    await driven.open(fileSource(path))
    driven.table.operations.ensureRange(0, 40)
    await driven.until(() => driven.table.operations.getRow(0) !== undefined)
  }, round === 0 ? 2 : 0, 1))
  windowTimes.push(await medianMillis(() => readRowWindow(fileSource(path), { offset: 0, limit: 500 }), round === 0 ? 2 : 0, 1))
}
const median = (times: number[]) => times.sort((a, b) => a - b)[times.length >> 1]
const openToBlock = median(openTimes)
const windowAlone = median(windowTimes)
console.log(`open to first block ${ms(openToBlock)}   readRowWindow(0, 500) alone ${ms(windowAlone)}   ${ratio(openToBlock, windowAlone)}`)

// A sort of every row, its whole-column read included.
const sorted = drivenTable()
await sorted.open(fileSource(path))
let start = performance.now()
const sortOutcome = await sorted.sort(ascending)
const sortRun = performance.now() - start
const ourPeak = peakMiB()
const sortedView = sorted.state().view
console.log(`run sorting ${sortedView?.length} rows by ${sortColumn} (${sortOutcome}), read included ${ms(sortRun)}   peak RSS ${ourPeak.toFixed(0)} MiB`)

/**
 * Sorts ascending, then asks for the descending sort `delay` ms after `ready` says the first is
 * where it should be. The request comes from a timer, as a click would, so it waits for the work
 * that holds the page; the stop is timed from when the timer was due.
 */
async function secondSortDuring(driven: ReturnType<typeof drivenTable>, ready: () => Promise<void>, delay: number) {
  driven.views.length = 0
  const startedAt = performance.now()
  const first = driven.sort(ascending)
  await ready()
  const dueAt = performance.now() + delay
  let askedAt = 0
  const second = new Promise<RunOutcome>((resolve) => setTimeout(() => {
    askedAt = performance.now()
    resolve(driven.sort(descending))
  }, delay))
  const firstOutcome = await first
  const stop = performance.now() - dueAt
  const secondOutcome = await second
  const secondDone = performance.now() - askedAt
  return { firstOutcome, secondOutcome, stop, into: dueAt - startedAt, secondDone, published: driven.views.length, view: driven.state().view }
}

const reference = drivenTable()
await reference.open(fileSource(path))
await reference.sort(descending)
const freshDescending = reference.state().view
const sameView = (a: readonly number[] | null, b: readonly number[] | null) =>
  a !== null && b !== null && a.length === b.length && a.every((row, k) => row === b[k])

const cancelled = drivenTable()
const counted = countedSource()
await cancelled.open(counted)
const readsBefore = counted.reads()
// In the read: once the first run has read a few row groups.
const inRead = await secondSortDuring(cancelled, async () => {
  while (counted.reads() < readsBefore + 5) await sleep(0)
}, 10)
// In the sort: the column is cached now, so the run goes straight to its sort; asked at several
// points of a sort whose length an uncancelled run gives.
const sortStart = performance.now()
await cancelled.sort(ascending)
const cachedSort = performance.now() - sortStart
const inSorts: Awaited<ReturnType<typeof secondSortDuring>>[] = []
for (const share of [0.1, 0.3, 0.5, 0.7, 0.8, 0.9]) {
  inSorts.push(await secondSortDuring(cancelled, async () => { await sleep(0) }, share * cachedSort))
}
console.log(`a run over the cached column (sort alone) ${ms(cachedSort)}`)
// A request due after the first had finished stops nothing: only the stopped runs count.
const stopped = inSorts.filter((figures) => figures.firstOutcome === 'stale')
const inSort = stopped.reduce((worst, figures) => figures.stop > worst.stop ? figures : worst, stopped[0])
for (const [name, figures] of [['read', inRead], ...inSorts.map((figures) => ['sort', figures] as const)] as const) {
  console.log(`second sort asked ${ms(figures.into)} into the first (in its ${name}): first ${figures.firstOutcome}, `
    + `views published ${figures.published} (the second's only: ${figures.published === 1}), second ${figures.secondOutcome} `
    + `after ${ms(figures.secondDone)} and equal to a fresh run: ${sameView(figures.view, freshDescending)}; first stopped ${ms(figures.stop)} after the request`)
}
const stopInRead = inRead.stop
const stopInSort = inSort?.stop ?? Number.NaN

// DuckDB: the file row numbers in sorted order, file order breaking ties, brought into JavaScript.
const connection = await duckdb()
await connection.run(`SET threads = 1`)
const sql = `SELECT r FROM (SELECT ${sortColumn}, row_number() OVER () - 1 AS r FROM read_parquet(${sqlString(path)}))
  ORDER BY ${sortColumn} ASC NULLS LAST, r`
start = performance.now()
const duckRows = (await connection.runAndReadAll(sql)).getColumnsJS()[0]
const duckSort = performance.now() - start
const agrees = sortedView !== null && duckRows.length === sortedView.length && duckRows.every((row, k) => Number(row) === sortedView[k])
console.log(`DuckDB (1 thread) ORDER BY ${sortColumn} ${ms(duckSort)}   ours ${ratio(sortRun, duckSort)}   same order ${agrees}`)
console.log(`\nfigures               ours       reference   ratio   goal`)
console.log(`open to first block ${ms(openToBlock)}   ${ms(windowAlone)}   ${ratio(openToBlock, windowAlone)}   1.2x`)
console.log(`sort 5M by ${sortColumn}     ${ms(sortRun)}   ${ms(duckSort)}   ${ratio(sortRun, duckSort)}   1.3x`)
console.log(`peak RSS of the sort ${ourPeak.toFixed(0).padStart(6)} MiB                          1,229 MiB`)
console.log(`stop in the read    ${ms(stopInRead)}                          250 ms`)
console.log(`stop in the sort    ${ms(stopInSort)}   (the worst of ${stopped.length})           250 ms`)
