import { type AsyncBuffer, setField } from '../../parquet/index.js'
import type { RowObject, RowWindow, RowWindowOptions } from './rowReads.js'

/** Why rows show no values: every column failed, or the columns named here. */
export interface ReadFailure {
  /** The message of the read of every column. */
  message: string
  /** Each failed top-level column with its own read's message; null when every column failed. */
  columns: ReadonlyMap<string, string> | null
}

export interface IsolatedRows {
  rows: RowObject[]
  failure: ReadFailure | null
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
 * How many reads a failed read may be split into. One failing column among n is found in about
 * 2·log2(n) reads; a file-wide failure would take 2n − 1 reads to name every column, which a file
 * of many thousands of columns turns into a hang: past the limit, a part not yet read is marked
 * with the failure of the read that held it.
 */
export const isolationReadLimit = 64

/**
 * Reads rows of every column in one read; only when that fails, reads the columns again in
 * halves down to single columns, so that the columns that fail are named and the others' values
 * still show. A file-wide failure (a codec of every chunk, a damaged footer entry) fails every
 * column, and is then the one read's failure.
 */
export async function readIsolatingFailures(
  read: (columns: readonly string[] | undefined) => Promise<RowObject[]>,
  names: readonly string[],
): Promise<IsolatedRows> {
  try {
    return { rows: await read(undefined), failure: null }
  } catch (whole) {
    const failed = new Map<string, string>()
    const parts: RowObject[][] = []
    let reads = 0
    const markFailed = (subset: readonly string[], failure: unknown): void => {
      for (const name of subset) failed.set(name, failureText(failure))
    }
    const isolate = async (subset: readonly string[], failure: unknown): Promise<void> => {
      if (subset.length <= 1) return markFailed(subset, failure)
      const half = Math.ceil(subset.length / 2)
      for (const part of [subset.slice(0, half), subset.slice(half)]) {
        if (reads++ >= isolationReadLimit) {
          markFailed(part, failure)
          continue
        }
        try {
          parts.push(await read(part))
        } catch (partFailure) {
          await isolate(part, partFailure)
        }
      }
    }
    await isolate(names, whole)
    if (failed.size === names.length) return { rows: [], failure: { message: failureText(whole), columns: null } }
    return { rows: mergedRows(parts), failure: failed.size === 0 ? null : { message: failureText(whole), columns: failed } }
  }
}

/** Rows whose fields are those of the parts' rows at the same place. */
function mergedRows(parts: readonly RowObject[][]): RowObject[] {
  let count = 0
  for (const part of parts) count = Math.max(count, part.length)
  const rows: RowObject[] = []
  for (let r = 0; r < count; r++) {
    const row: RowObject = {}
    for (const part of parts) {
      const from = part[r]
      if (from !== undefined) for (const name of Object.keys(from)) setField(row, name, from[name])
    }
    rows.push(row)
  }
  return rows
}

/** A window of file rows of the caller's columns (every column when none), its failing columns named. */
export function readWindowIsolating(
  readWindow: (source: AsyncBuffer, options: RowWindowOptions) => Promise<RowWindow>,
  source: AsyncBuffer,
  window: { columns: readonly string[] | undefined, allColumns: readonly string[], offset: number, limit: number },
): Promise<IsolatedRows> {
  const { columns, offset, limit } = window
  return readIsolatingFailures(async (only) => {
    const names = only ?? columns
    const read = await readWindow(source, { ...(names ? { columns: [...names] } : {}), offset, limit })
    return read.rows
  }, columns ?? window.allColumns)
}
