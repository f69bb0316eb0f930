// The key reader and sort benchmarks as bodies over a byte source, free of Node, so that the same
// code runs in Node (V8) and, bundled, in the viewer's web view (JavaScriptCore): see webView.ts.
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import { readParquetColumns } from '../frontend/parquet/readColumns.js'
import { schemaRoot } from '../frontend/parquet/schema.js'
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import { collator } from '../frontend/table/pipeline/compare.js'
import { runPipeline } from '../frontend/table/pipeline/pipelineRun.js'
import { readColumnsByGroup } from '../frontend/table/access/rowReads.js'
import { yieldByTimer } from '../frontend/table/schedule.js'
import { codeUnitOrderHolds } from '../frontend/table/pipeline/sort/rowOrder.js'
import { asciiCollation } from '../frontend/table/pipeline/sort/textSortKeys.js'

export const firstRows = 500

/** The footer and `firstRows` rows from `rowStart`; gives the count of rows delivered. */
export async function readRowsFrom(file: AsyncBuffer, rowStart: number): Promise<number> {
  const metadata = await readFooterMetadata(file)
  let delivered = 0
  await readParquetRows({
    file, metadata, rowStart, rowEnd: rowStart + firstRows,
    onComplete: (rows: RowArray[]) => { delivered = rows.length },
  })
  return delivered
}

/** The footer, then every top-level column of every row through the data layer's whole-column read, a row group per call. */
export async function readWholeFile(file: AsyncBuffer): Promise<number> {
  const metadata = await readFooterMetadata(file)
  const columns = schemaRoot(metadata).children.map((child) => child.element.name ?? '')
  const read = await readColumnsByGroup(readParquetColumns, file, metadata, columns)
  let rows = 0
  for (const list of read.values()) rows = list.length
  return rows
}

/** A digest of an order, so that runs in different engines or processes can tell whether they sorted alike. */
export function orderDigest(rows: ArrayLike<number>): string {
  let hash = 0x811c9dc5
  for (let k = 0; k < rows.length; k++) hash = Math.imul(hash ^ rows[k], 0x01000193)
  return (hash >>> 0).toString(16)
}

/** A run of the data layer sorting every row by `column`, its whole-column read included; gives the order's digest. */
export async function sortAllRows(source: AsyncBuffer, column: string): Promise<string> {
  const rowCount = Number((await readFooterMetadata(source)).num_rows)
  const result = await runPipeline({
    source,
    rowCount,
    pipeline: { sorts: [{ column, direction: 'asc' }], filters: [], groups: [] },
    columnCache: new Map(),
    isStale: () => false,
  })
  if (!result) throw new Error(`the sort by ${column} went stale`)
  return orderDigest(result.view)
}

/** A xorshift generator of 32-bit numbers: the same sample data in every engine. */
function xorshift(seed: number): () => number {
  let state = seed
  return () => {
    state ^= state << 13
    state ^= state >>> 17
    state ^= state << 5
    return state >>> 0
  }
}

/** Made once per count, outside the timed runs after the first. */
function sample<T>(make: (count: number) => T): (count: number) => T {
  const made = new Map<number, T>()
  return (count) => {
    if (!made.has(count)) made.set(count, make(count))
    return made.get(count)!
  }
}

/** Texts shaped as `unique_key`'s: "user-", 12 hex digits, "-" and the row. */
const textsLike = sample((count) => {
  const next = xorshift(0x2545f491)
  const texts = new Array<string>(count)
  for (let k = 0; k < count; k++) {
    let hex = ''
    for (let d = 0; d < 12; d++) hex += (next() & 15).toString(16)
    texts[k] = `user-${hex}-${k}`
  }
  return texts
})

const doublesLike = sample((count) => {
  const next = xorshift(0x9e3779b9)
  const values = new Float64Array(count)
  for (let k = 0; k < count; k++) values[k] = next() / 2 ** 32
  return values
})

/** `pairs` compares by the data layer's collator, of neighbouring texts shaped as `unique_key`'s; gives the sum of their signs. */
export function collatorCompares(pairs: number): number {
  const texts = textsLike(pairs + 1)
  let sum = 0
  for (let k = 0; k < pairs; k++) sum += Math.sign(collator.compare(texts[k], texts[k + 1]))
  return sum
}

/** The engine's own stable sort of `count` row numbers by a comparator over doubles, as a comparator sort sorts a slice. */
export function engineSort(count: number): string {
  const values = doublesLike(count)
  const rows = new Array<number>(count)
  for (let k = 0; k < count; k++) rows[k] = k
  return orderDigest(rows.sort((a, b) => values[a] - values[b]))
}

/** `count` yields to the event loop one after another, as a sliced sort takes them. */
export async function chainedYields(count: number): Promise<number> {
  for (let k = 0; k < count; k++) await yieldByTimer()
  return count
}

/** The engine's default collation, which text sorts use, and which of the sorts' fast paths it allows. */
export function collationFacts(): string {
  const { locale, collation, sensitivity } = collator.resolvedOptions()
  const start = performance.now()
  const keys = asciiCollation() !== null
  return `collator ${locale} (${collation}, ${sensitivity}), code-unit order ${codeUnitOrderHolds ? 'holds' : 'off'},`
    + ` text sort keys ${keys ? 'on' : 'off'} (derived and checked in ${(performance.now() - start).toFixed(0)} ms)`
}

export interface KeyBody {
  /** The fixture it reads, under build/fixtures. */
  file: string
  warmups: number
  runs: number
  /** Runs per measured sample, for a body near the page's clock step (WebKit's clock steps by whole milliseconds). */
  batch?: number
  run(source: AsyncBuffer): Promise<unknown>
}

export const yieldCount = 100
export const comparePairs = 1_000_000
export const sortedRows = 1_000_000

// A multi-second body gets one warm-up: its first run is where the engines' optimizing tiers come in.
export const keyBodies = {
  rows: { file: 'bench-5m.parquet', warmups: 3, runs: 15, batch: 10, run: (source) => readRowsFrom(source, 0) },
  columns: { file: 'bench-5m.parquet', warmups: 1, runs: 3, run: readWholeFile },
  nested: { file: 'bench-nested.parquet', warmups: 1, runs: 3, run: readWholeFile },
  amount: { file: 'bench-5m.parquet', warmups: 1, runs: 3, run: (source) => sortAllRows(source, 'amount') },
  unique_key: { file: 'bench-5m.parquet', warmups: 1, runs: 3, run: (source) => sortAllRows(source, 'unique_key') },
  yields: { file: 'bench-5m.parquet', warmups: 1, runs: 5, run: () => chainedYields(yieldCount) },
  collator: { file: 'bench-5m.parquet', warmups: 1, runs: 5, run: async () => collatorCompares(comparePairs) },
  sort: { file: 'bench-5m.parquet', warmups: 1, runs: 5, run: async () => engineSort(sortedRows) },
} satisfies Record<string, KeyBody>

export type KeyBodyName = keyof typeof keyBodies

/** The time of each measured sample, a run's share of its batch (after the warm-ups, untimed), and what the last run gave. */
export interface BodyTimes {
  times: number[]
  check: unknown
}

export async function timeRuns(run: () => Promise<unknown>, warmups: number, runs: number, batch = 1): Promise<BodyTimes> {
  let check: unknown
  for (let k = 0; k < warmups; k++) check = await run()
  const times: number[] = []
  for (let k = 0; k < runs; k++) {
    const start = performance.now()
    for (let b = 0; b < batch; b++) check = await run()
    times.push((performance.now() - start) / batch)
  }
  return { times, check }
}

export function timeBody(name: KeyBodyName, source: () => AsyncBuffer): Promise<BodyTimes> {
  const body: KeyBody = keyBodies[name]
  return timeRuns(() => body.run(source()), body.warmups, body.runs, body.batch)
}
