import type { AsyncBuffer } from '../parquet/index.js'
import { readRowWindow } from './dataAccess.js'
import type { RowObject } from './pipeline.js'
import type { RowWindow, RowWindowOptions } from './rowReads.js'
import { runWithLimit } from './schedule.js'
import { maxCachedRows, maxParallelReads, maxRowGap } from './tableData.js'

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
export function trimRowCache(cache: Map<number, RowObject>, limit: number = maxCachedRows): void {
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
  /** The caller's columns as they are when each range read starts. */
  columns: () => readonly string[] | undefined
  rowCache: Map<number, RowObject>
  /** False once the read's generation has passed or the table went away. */
  isCurrent: () => boolean
  /** The window read behind each range; `readRowWindow` unless a test watches the reads. */
  readWindow?: (source: AsyncBuffer, options: RowWindowOptions) => Promise<RowWindow>
}

/**
 * Reads the wanted rows that the row cache lacks, through ranges of `mergeRowRanges`, at most
 * `maxParallelReads` at once, and stores them in the row cache, then trims it. Gives the rows this
 * read stored, so that the caller can use them even when the trim lets some of them go. A failed
 * range is swallowed: its rows stay missing.
 */
export async function fetchRowsByIndex(rows: readonly number[], read: ScatteredRead): Promise<Map<number, RowObject>> {
  const { source, rowCount, rowCache, isCurrent, readWindow = readRowWindow } = read
  const stored = new Map<number, RowObject>()
  const wanted = [...new Set(rows)].filter((row) => !rowCache.has(row)).sort((a, b) => a - b)
  if (wanted.length === 0) return stored
  await runWithLimit(mergeRowRanges(wanted), maxParallelReads, async ({ start, end, needed }) => {
    if (!isCurrent()) return
    const offset = Math.max(0, start)
    const columns = read.columns()
    try {
      const window = await readWindow(source, {
        ...(columns ? { columns: [...columns] } : {}),
        offset,
        limit: Math.min(end, rowCount) - offset,
      })
      if (!isCurrent()) return
      const received = window.rows
      for (let k = 0; k < received.length; k++) {
        const row = offset + k
        if (!needed.has(row)) continue
        rowCache.set(row, received[k])
        stored.set(row, received[k])
      }
    } catch {
      // The rows of a failed range show as missing values; nothing else is told.
    }
  })
  trimRowCache(rowCache)
  return stored
}
