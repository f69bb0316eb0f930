import { type ColumnValue, setField } from '../parquet/columnValue.js'
import type { RowArray } from '../parquet/read.js'
import type { AsyncBuffer } from '../parquet/source.js'
import type { FileMetaData } from '../parquet/types.js'
import type { RowObject } from './pipeline.js'
import { yieldToEventLoop } from './schedule.js'
import { type MetadataSummary, summarizeMetadata } from './summary.js'

/** The options of a row read that the data layer passes, and no others. */
export interface RowReadRequest {
  file: AsyncBuffer
  metadata: FileMetaData
  columns?: string[]
  rowStart: number
  rowEnd?: number
  onComplete: (rows: RowArray[]) => void
}

export type RowReader = (request: RowReadRequest) => Promise<void>

export interface RowWindowOptions {
  /** Column names to read; every top-level column when absent. */
  columns?: string[]
  /** First file row; 0 when absent. */
  offset?: number
  /** Number of rows; to the end of the file when absent. */
  limit?: number
}

export interface RowWindow {
  metadata: MetadataSummary
  rows: RowObject[]
}

/** Whole columns: a value per file row, in file order, under each name in the order asked. */
export type WholeColumns = Map<string, ColumnValue[]>

/** A window of consecutive file rows as records keyed by column name. */
export async function readWindowRows(
  readRows: RowReader,
  file: AsyncBuffer,
  metadata: FileMetaData,
  { columns, offset, limit }: RowWindowOptions,
): Promise<RowWindow> {
  const summary = summarizeMetadata(metadata)
  const names = columns ?? summary.columns.map((column) => column.name)
  const rowStart = offset ?? 0
  const rows: RowObject[] = []
  const request: RowReadRequest = {
    file,
    metadata,
    rowStart,
    onComplete(received) {
      for (let r = 0; r < received.length; r++) {
        const values = received[r]
        const row: RowObject = {}
        // A name past the row's end still gets its key, holding absent.
        for (let i = 0; i < names.length; i++) setField(row, names[i], values[i])
        rows.push(row)
      }
    },
  }
  if (columns !== undefined) request.columns = columns
  if (limit !== undefined) request.rowEnd = rowStart + limit
  await readRows(request)
  return { metadata: summary, rows }
}

/**
 * Whole columns, one row group per read so that the page can run between groups and a cancel
 * test can stop the work; a cancelled read holds whole row groups only.
 */
export async function readColumnsByGroup(
  readRows: RowReader,
  file: AsyncBuffer,
  metadata: FileMetaData,
  names: readonly string[],
  isCancelled?: () => boolean,
): Promise<WholeColumns> {
  const result: WholeColumns = new Map()
  for (const name of names) if (!result.has(name)) result.set(name, [])
  // A repeated name would have its one list filled once for every place it is asked for.
  const distinct = [...result.keys()]
  const lists = [...result.values()]
  const width = lists.length
  let rowStart = 0
  for (const group of metadata.row_groups) {
    if (isCancelled?.()) return result
    const groupRows = Number(group.num_rows ?? 0n)
    await readRows({
      file,
      metadata,
      columns: distinct,
      rowStart,
      rowEnd: rowStart + groupRows,
      onComplete(received) {
        for (let r = 0; r < received.length; r++) {
          const values = received[r]
          for (let w = 0; w < width; w++) lists[w].push(values[w])
        }
      },
    })
    rowStart += groupRows
    await yieldToEventLoop()
  }
  return result
}
