import type { SortDirection, SortKey } from '../index.js'

/** The sort keys less the column's own. */
export function sortsWithoutColumn(sorts: readonly SortKey[], column: string): SortKey[] {
  return sorts.filter((key) => key.column !== column)
}

/**
 * The sort keys with the column moved to the lowest priority in the given direction: what a sort
 * chosen in the column menu sets, even for a column already sorted.
 */
export function sortsWithColumnLast(sorts: readonly SortKey[], column: string, direction: SortDirection): SortKey[] {
  return [...sortsWithoutColumn(sorts, column), { column, direction }]
}
