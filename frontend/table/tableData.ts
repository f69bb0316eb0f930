import type { AsyncBuffer, ColumnValue, MetadataSummary, ReadFailure, RowObject } from './access/index.js'
import type {
  FilterCondition,
  GroupColumn,
  GroupEntry,
  SortDirection,
  SortKey,
  TablePipeline,
  ValueChoices,
} from './pipeline/index.js'

/** What the table view hands the table data; `source` wins, then `data`, then `file`, then `url`. */
export interface TableDataInputs {
  /** A file dropped on the page. */
  file?: Blob | null
  /** File bytes in memory. */
  data?: ArrayBuffer | null
  /** A URL of a file; nothing gives one, and it opens as no input. */
  url?: string | null
  /** The columns to read and their order; every top-level column when absent. */
  columns?: readonly string[] | null
  /** A ready byte source. */
  source?: AsyncBuffer | null
}

/**
 * The table's data state and its operations. Positions are display positions: file rows when no
 * view is in force, else positions in the view.
 */
export interface TableData {
  metadata: MetadataSummary | null
  loading: boolean
  error: string | null
  totalRows: number
  pipeline: TablePipeline
  computing: boolean
  /** The view's length when one is published, else `totalRows`. */
  filteredRowCount: number
  groups: readonly GroupEntry[]
  getRow: (position: number) => RowObject | undefined
  /** Why the stored row at that position lacks values (all, or some columns'); undefined when it lacks none. */
  getRowFailure: (position: number) => ReadFailure | undefined
  /**
   * Whether the stored row at that position holds the column's values (or their failure): false
   * while its block, or the slab of columns that holds the column, is not read yet.
   */
  holdsColumn: (position: number, column: string) => boolean
  ensureRange: (start: number, end: number) => void
  ensureIndices: (positions: readonly number[]) => void
  /**
   * Names the columns the view shows: the rows asked for next read only the slabs of columns
   * that hold them, and stored values of columns far from them are let go.
   */
  ensureColumns: (columns: readonly string[]) => void
  renderTick: number
  /** Why the last sort, filter or group run failed; cleared by the next edit of the pipeline. */
  runError: string | null
  toggleSort: (column: string) => void
  setSort: (sorts: readonly SortKey[]) => void
  clearSort: () => void
  getSortDirection: (column: string) => SortDirection | null
  getSortPriority: (column: string) => number | null
  setFilter: (condition: FilterCondition) => void
  removeFilter: (column: string) => void
  clearFilters: () => void
  getFilter: (column: string) => FilterCondition | undefined
  getUniqueValues: (column: string) => Promise<ColumnValue[]>
  /** The value list with every distinct value of the column beside it, for the value filter. */
  getValueChoices: (column: string) => Promise<ValueChoices>
  setGroups: (groups: readonly GroupColumn[]) => void
  toggleGroup: (column: string) => void
  clearGroups: () => void
  toggleGroupExpanded: (index: number) => void
  resetAll: () => void
}
