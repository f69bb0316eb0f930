import { type AsyncBuffer, setField } from '../../parquet/index.js'
import type { RowObject, RowWindow, RowWindowOptions } from './rowReads.js'

/** Why rows show no values: every column failed, or the columns named here. */
export interface ReadFailure {
  /** The message of the read of every column. */
  message: string
  /** Each failed top-level column with its own read's message; null when every column failed. */
  columns: ReadonlyMap<string, string> | null
}

/** File rows `start` to `end` − 1. */
export interface RowSpan {
  start: number
  end: number
}

/** Rows of a read that lack values, and why. */
export interface FailedSpan extends RowSpan {
  failure: ReadFailure
}

export interface IsolatedRows {
  /** The window's rows by their place in it; a row none of whose columns could be read has none. */
  rows: (RowObject | undefined)[]
  /** The window's rows that lack values, in file order; empty when every value was read. */
  failures: FailedSpan[]
}

/** The text a failure shows: an error's message, else the open's fixed text (a host refusal is bare text). */
export function failureText(failure: unknown): string {
  return failure instanceof Error ? failure.message : 'Failed to load file'
}

/** The failure's message for one column, or undefined when that column's values were read. */
export function columnFailure(failure: ReadFailure | undefined, column: string): string | undefined {
  if (failure === undefined) return undefined
  return failure.columns === null ? failure.message : failure.columns.get(column)
}

/** The texts a failure shows to the user: its message, or one per failed column. */
export function failureTexts(failure: ReadFailure): string[] {
  if (failure.columns === null) return [failure.message]
  return [...failure.columns].map(([column, message]) => `${column}: ${message}`)
}

/**
 * How many reads a failed read may be split into, by columns and then by row groups. One failing
 * column among n is found in about 2·log2(n) reads; a file-wide failure would take 2n − 1 reads
 * to name every column, which a file of many thousands of columns turns into a hang, and rows of
 * many small row groups would take a read each: past the limit, a part not yet read is marked
 * with the failure of the read that held it.
 */
export const isolationReadLimit = 64

/** The failure of a file row among a read's failed spans, or undefined when it lacks no value. */
export function failureOfRow(failures: readonly FailedSpan[], row: number): ReadFailure | undefined {
  for (const { start, end, failure } of failures) if (row >= start && row < end) return failure
  return undefined
}

/** The window cut where a row group starts: `groupOffsets` holds each group's first row, then the end. */
export function groupSpans(window: RowSpan, groupOffsets: readonly number[]): RowSpan[] {
  const spans: RowSpan[] = []
  let start = window.start
  for (const offset of groupOffsets) {
    if (offset <= start) continue
    if (offset >= window.end) break
    spans.push({ start, end: offset })
    start = offset
  }
  spans.push({ start, end: window.end })
  return spans
}

type SpanRead = (columns: readonly string[] | undefined, span: RowSpan) => Promise<RowObject[]>

/**
 * Reads rows of every column in one read; only when that fails, reads the columns again in
 * halves down to single columns, so that the columns that fail are named and the others' values
 * still show. A window over several row groups then reads its failed columns again group by
 * group, so that a damaged chunk fails only its own group's rows. A file-wide failure (a codec of
 * every chunk, a damaged footer entry) fails every column, and is then the one read's failure.
 */
export async function readIsolatingFailures(
  read: SpanRead,
  names: readonly string[],
  window: RowSpan,
  groupOffsets: readonly number[],
): Promise<IsolatedRows> {
  try {
    return { rows: await read(undefined, window), failures: [] }
  } catch (whole) {
    const parts: { start: number, rows: RowObject[] }[] = []
    let reads = 0
    const markFailed = (subset: readonly string[], failure: unknown, failed: Map<string, string>): void => {
      for (const name of subset) failed.set(name, failureText(failure))
    }
    const isolate = async (subset: readonly string[], span: RowSpan, failure: unknown, failed: Map<string, string>): Promise<void> => {
      if (subset.length <= 1) return markFailed(subset, failure, failed)
      const half = Math.ceil(subset.length / 2)
      for (const part of [subset.slice(0, half), subset.slice(half)]) {
        if (reads++ >= isolationReadLimit) {
          markFailed(part, failure, failed)
          continue
        }
        try {
          parts.push({ start: span.start, rows: await read(part, span) })
        } catch (partFailure) {
          await isolate(part, span, partFailure, failed)
        }
      }
    }
    const message = failureText(whole)
    const failureOf = (failed: ReadonlyMap<string, string>, everyColumn: unknown): ReadFailure | undefined => {
      if (failed.size === 0) return undefined
      return failed.size === names.length ? { message: failureText(everyColumn), columns: null } : { message, columns: failed }
    }
    const failed = new Map<string, string>()
    await isolate(names, window, whole, failed)
    const windowFailure = failureOf(failed, whole)
    const failures: FailedSpan[] = []
    const spans = groupSpans(window, groupOffsets)
    if (windowFailure === undefined || spans.length === 1) {
      if (windowFailure !== undefined) failures.push({ ...window, failure: windowFailure })
    } else {
      // Past the limit, a group not yet read keeps the failure of the window's read.
      const again = names.filter((name) => failed.has(name))
      for (const span of spans) {
        let failure: ReadFailure | undefined = windowFailure
        if (reads++ < isolationReadLimit) {
          try {
            parts.push({ start: span.start, rows: await read(again, span) })
            failure = undefined
          } catch (groupFailure) {
            const groupFailed = new Map<string, string>()
            await isolate(again, span, groupFailure, groupFailed)
            failure = failureOf(groupFailed, groupFailure)
          }
        }
        if (failure !== undefined) failures.push({ ...span, failure })
      }
    }
    return { rows: mergedRows(window.start, parts), failures }
  }
}

/** Rows whose fields are those of the parts' rows at the same file row; a row no part holds has none. */
function mergedRows(first: number, parts: readonly { start: number, rows: RowObject[] }[]): (RowObject | undefined)[] {
  const rows: (RowObject | undefined)[] = []
  for (const { start, rows: read } of parts) {
    for (let r = 0; r < read.length; r++) {
      const place = start - first + r
      while (rows.length < place) rows.push(undefined)
      const row = rows[place] ?? {}
      rows[place] = row
      for (const name of Object.keys(read[r])) setField(row, name, read[r][name])
    }
  }
  return rows
}

/** A window of file rows of the caller's columns (every column when none), its failing columns named. */
export function readWindowIsolating(
  readWindow: (source: AsyncBuffer, options: RowWindowOptions) => Promise<RowWindow>,
  source: AsyncBuffer,
  window: {
    columns: readonly string[] | undefined,
    allColumns: readonly string[],
    offset: number,
    limit: number,
    /** The first row of each row group, then the file's end: `rowGroupOffsets` of the summary. */
    groupOffsets: readonly number[],
  },
): Promise<IsolatedRows> {
  const { columns, offset, limit } = window
  return readIsolatingFailures(async (only, { start, end }) => {
    const names = only ?? columns
    const read = await readWindow(source, { ...(names ? { columns: [...names] } : {}), offset: start, limit: end - start })
    return read.rows
  }, columns ?? window.allColumns, { start: offset, end: offset + limit }, window.groupOffsets)
}
