import type { ColumnValue } from '../parquet/columnValue.js'
import { rowComparator } from './compare.js'
import type { ColumnTable, SortKey } from './pipeline.js'
import { KeyedSlices, type KeyedOrder, type RowKeySource } from './radixSort.js'
import { doubleKeySource, numericKeys } from './sortKeys.js'
import type { SliceSorter } from './sortInSlices.js'

interface FirstKey {
  key: SortKey
  values: ArrayLike<ColumnValue>
  /** The keys after it, which order the rows it ties. */
  rest: SortKey[]
}

function firstKey(sorts: readonly SortKey[], columns: ColumnTable): FirstKey | null {
  for (let k = 0; k < sorts.length; k++) {
    const values = columns.get(sorts[k].column)
    if (values !== undefined) return { key: sorts[k], values, rest: sorts.slice(k + 1) }
  }
  return null
}

function isAscending(rows: readonly number[]): boolean {
  for (let k = 1; k < rows.length; k++) if (rows[k] <= rows[k - 1]) return false
  return true
}

/**
 * A sorter that gives the order of `rowComparator`(sorts, columns) over the view from radix keys of
 * the first sort key's column, or null where that column has no such keys (the comparator then
 * sorts alone). The view must be ascending, as filtering leaves it.
 */
export function keyedSorter(
  sorts: readonly SortKey[],
  columns: ColumnTable,
  view: readonly number[],
): SliceSorter<number, unknown> | null {
  const first = firstKey(sorts, columns)
  if (first === null || !isAscending(view)) return null
  const numeric = numericKeys(first.values)
  const keys: RowKeySource | null = numeric === null ? null : doubleKeySource(numeric)
  if (keys === null) return null
  const full = rowComparator(sorts, columns)
  const order: KeyedOrder = {
    keys,
    descending: first.key.direction !== 'asc',
    full,
    // Equal keys are rare beyond ties of equal values, and a missing value ties a real infinity.
    tie: full,
    finiteTiesInRowOrder: first.rest.every((key) => !columns.has(key.column)),
  }
  return new KeyedSlices(order, view.length)
}
