import type { ColumnValue } from '../access/index.js'

export type SortDirection = 'asc' | 'desc'

/** One sort key; any direction other than "asc" sorts descending. */
export interface SortKey {
  column: string
  direction: SortDirection
}

export type FilterOperator =
  | 'is_null'
  | 'is_not_null'
  | 'eq'
  | 'neq'
  | 'gt'
  | 'gte'
  | 'lt'
  | 'lte'
  | 'contains'
  | 'not_contains'
  | 'in'
  | 'not_in'

/**
 * One filter per column; `value` is a list of values for "in" and "not_in". "not_in" is the
 * value filter's own: it drops the unticked values of a list that shows only part of the
 * column's values. Unknown operators pass every row.
 */
export interface FilterCondition {
  column: string
  operator: FilterOperator | (string & {})
  value: ColumnValue
}

export interface GroupColumn {
  column: string
}

/** What the table is sorted, filtered and grouped by; a value record, replaced on every change. */
export interface TablePipeline {
  readonly sorts: readonly SortKey[]
  readonly filters: readonly FilterCondition[]
  readonly groups: readonly GroupColumn[]
}

/** One computed group over a view. */
export interface GroupEntry {
  /**
   * The least of the group column's values in the group (values that share a key, such as the
   * number 10 and the text 10, are one group, which goes where the least of them goes).
   */
  readonly key: ColumnValue
  /** `valueKey` of `key`. */
  readonly label: string
  readonly count: number
  /** Positions in the view (not file rows), ascending. */
  readonly rowIndices: readonly number[]
  readonly expanded: boolean
}

/** Column name to that column's values, one per file row, as whole-column reads give them. */
export type ColumnTable = ReadonlyMap<string, ArrayLike<ColumnValue>>

export function emptyPipeline(): TablePipeline {
  return { sorts: [], filters: [], groups: [] }
}
