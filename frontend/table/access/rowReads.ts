import { type AsyncBuffer, type ColumnValue, type FileMetaData, nextReadOrder, type RowArray, setField } from '../../parquet/index.js'
import { yieldByTimer } from '../schedule.js'
import { type MetadataSummary, summarizeMetadata } from './summary.js'

/** One row as a record from top-level column name to value. */
export type RowObject = Record<string, ColumnValue>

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

/** The options of a column read that the data layer passes, and no others. */
export interface ColumnReadRequest {
  file: AsyncBuffer
  metadata: FileMetaData
  columns: string[]
  rowStart: number
  rowEnd: number
  /** One list per name of `columns`; the i-th row read goes to index `listOffset` + i. */
  lists: ColumnValue[][]
  listOffset: number
  /** One for every row group of a whole-column read: its large pages wait behind reads started after it, not before. */
  readOrder: number
}

/** Writes the rows of a request into its lists and gives how many it wrote. */
export type ColumnReader = (request: ColumnReadRequest) => Promise<number>

// Lists are made at their full size up front up to this many rows; beyond it (a damaged footer's
// count, say) they grow as rows are written, so no memory is claimed that the pages do not fill.
const maxPresizedRows = 1 << 26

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
 * test can stop the work; a cancelled read holds whole row groups only. Each list is made once,
 * at the row count of the row groups, and the reads write into it.
 */
export async function readColumnsByGroup(
  readColumns: ColumnReader,
  file: AsyncBuffer,
  metadata: FileMetaData,
  names: readonly string[],
  isCancelled?: () => boolean,
): Promise<WholeColumns> {
  // A repeated name would have its one list filled once for every place it is asked for.
  const distinct = [...new Set(names)]
  let total = 0
  for (const group of metadata.row_groups) total += Math.max(Number(group.num_rows ?? 0n), 0)
  const size = Number.isSafeInteger(total) && total <= maxPresizedRows ? total : 0
  const lists = distinct.map(() => new Array<ColumnValue>(size))
  const result: WholeColumns = new Map()
  for (let k = 0; k < distinct.length; k++) result.set(distinct[k], lists[k])
  let rowStart = 0
  let filled = 0
  const readOrder = nextReadOrder()
  for (const group of metadata.row_groups) {
    if (isCancelled?.()) break
    const groupRows = Number(group.num_rows ?? 0n)
    filled += await readColumns({
      file, metadata, columns: distinct, rowStart, rowEnd: rowStart + groupRows, lists, listOffset: filled, readOrder,
    })
    rowStart += groupRows
    await yieldByTimer()
  }
  // A cancelled read fills less than was made.
  for (const list of lists) if (list.length > filled) list.length = filled
  return result
}
