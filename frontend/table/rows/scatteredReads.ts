import {
  type AsyncBuffer,
  failureOfRow,
  type ReadFailure,
  readRowWindow,
  readWindowIsolating,
  type RowObject,
  type RowWindow,
  type RowWindowOptions,
} from '../access/index.js'
import { runWithLimit } from '../schedule.js'

/** Rows that stay in the row cache of a view. */
const maxCachedRows = 5_000
/** Range reads in flight at once within one scattered read. */
const maxParallelReads = 4
/** The most unwanted rows a scattered read reads through between two wanted rows. */
const maxRowGap = 200

/** One range read of a scattered read: file rows `start` to `end` - 1, of which `needed` are wanted. */
interface RowRange {
  start: number
  end: number
  needed: Set<number>
}

/**
 * Merges ascending distinct rows into ranges: two wanted rows share a range when at most
 * `maxGap` unwanted rows lie between them. A range has no length limit.
 */
export function mergeRowRanges(sortedRows: readonly number[], maxGap: number = maxRowGap): RowRange[] {
  const ranges: RowRange[] = []
  let range: RowRange | undefined
  for (const row of sortedRows) {
    if (range !== undefined && row <= range.end + maxGap) {
      range.end = row + 1
      range.needed.add(row)
    } else {
      range = { start: row, end: row + 1, needed: new Set([row]) }
      ranges.push(range)
    }
  }
  return ranges
}

/** Removes the oldest-inserted rows until at most `limit` remain. */
export function trimRowCache<T>(cache: Map<number, T>, limit: number = maxCachedRows): void {
  let excess = cache.size - limit
  if (excess <= 0) return
  for (const row of cache.keys()) {
    cache.delete(row)
    if (--excess === 0) break
  }
}

interface ScatteredRead {
  source: AsyncBuffer
  rowCount: number
  /** The first row of each row group, then the file's end, where a failed range is cut to be read again. */
  groupOffsets: readonly number[]
  /** The caller's columns as they are when each range read starts. */
  columns: () => readonly string[] | undefined
  /** Every top-level column, named when a failed read is read again column by column. */
  allColumns: readonly string[]
  rowCache: Map<number, RowObject>
  /** Why cached rows lack values: it holds no row that the row cache lacks, and goes with each row trimmed. */
  rowFailures: Map<number, ReadFailure>
  /** False once the read's generation has passed or the table went away. */
  isCurrent: () => boolean
  /** The window read behind each range; `readRowWindow` unless a test watches the reads. */
  readWindow?: (source: AsyncBuffer, options: RowWindowOptions) => Promise<RowWindow>
}

export interface ScatteredRows {
  /** The rows this read stored. */
  rows: Map<number, RowObject>
  /** Why rows of this read lack values: a row whose every column failed is in `failures` only. */
  failures: Map<number, ReadFailure>
}

/**
 * Reads the wanted rows that the row cache lacks, through ranges of `mergeRowRanges`, at most
 * `maxParallelReads` at once, and stores them in the row cache, then trims it. Gives the rows this
 * read stored and its failures, so that the caller can use them even when the trim lets some of
 * them go. A failed range is read again by columns, so that only the failing columns are missing.
 */
export async function fetchRowsByIndex(rows: readonly number[], read: ScatteredRead): Promise<ScatteredRows> {
  const { source, rowCount, rowCache, rowFailures, isCurrent, readWindow = readRowWindow } = read
  const stored: ScatteredRows = { rows: new Map(), failures: new Map() }
  const wanted = [...new Set(rows)].filter((row) => !rowCache.has(row)).sort((a, b) => a - b)
  if (wanted.length === 0) return stored
  await runWithLimit(mergeRowRanges(wanted), maxParallelReads, async ({ start, end, needed }) => {
    if (!isCurrent()) return
    const offset = Math.max(0, start)
    const { rows: received, failures } = await readWindowIsolating(readWindow, source, {
      columns: read.columns(),
      allColumns: read.allColumns,
      offset,
      limit: Math.min(end, rowCount) - offset,
      groupOffsets: read.groupOffsets,
    })
    if (!isCurrent()) return
    for (const row of needed) {
      const failure = failureOfRow(failures, row)
      if (failure !== undefined) stored.failures.set(row, failure)
      const record = received[row - offset]
      // A row whose every column failed is not cached: it is read again when next wanted.
      if (record === undefined) {
        rowCache.delete(row)
        rowFailures.delete(row)
        continue
      }
      rowCache.set(row, record)
      stored.rows.set(row, record)
      if (failure === undefined) rowFailures.delete(row)
      else rowFailures.set(row, failure)
    }
  })
  trimRowCache(rowCache)
  // The two records of the same rows are trimmed together: a cached row never loses its failure.
  for (const row of rowFailures.keys()) if (!rowCache.has(row)) rowFailures.delete(row)
  return stored
}
