import type { ColumnValue } from '../access/index.js'
import { compareCells, leastOf } from './compare.js'
import type { ColumnTable, GroupColumn, GroupEntry } from './pipeline.js'
import { distinctKey, type ValueIdentity, valueKey } from './valueKey.js'

/** The value lists of the column menu hold at most this many values. */
export const distinctValueLimit = 500

/** Stable ascending order of positions 0..n-1 by their values. */
function orderByValue(values: readonly ColumnValue[]): number[] {
  const order: number[] = new Array(values.length)
  for (let k = 0; k < values.length; k++) order[k] = k
  return order.sort((x, y) => compareCells(values[x], values[y]) || x - y)
}

/**
 * Groups a view by its first group column: one group per distinct key, ordered ascending by the
 * least of its values (the null group last), rows inside a group in view order.
 */
export function groupRowIndices(
  view: ArrayLike<number>,
  groups: readonly GroupColumn[],
  columns: ColumnTable,
): GroupEntry[] {
  if (groups.length === 0) return []
  const values = columns.get(groups[0].column)
  if (values === undefined) return []
  const bucketOf = new Map<ValueIdentity, number>()
  const firstValues: ColumnValue[] = []
  const buckets: number[][] = []
  for (let position = 0; position < view.length; position++) {
    const value = values[view[position]]
    const key = distinctKey(value)
    let bucket = bucketOf.get(key)
    if (bucket === undefined) {
      bucket = buckets.length
      bucketOf.set(key, bucket)
      firstValues.push(value)
      buckets.push([])
    } else if (typeof value !== typeof firstValues[bucket] || typeof value === 'object') {
      // Values of one scalar kind that share a key are equal: only the others may need the least.
      firstValues[bucket] = leastOf(firstValues[bucket], value)
    }
    buckets[bucket].push(position)
  }
  const order = orderByValue(firstValues)
  const entries: GroupEntry[] = new Array(order.length)
  for (let k = 0; k < order.length; k++) {
    const bucket = order[k]
    entries[k] = {
      key: firstValues[bucket],
      label: valueKey(firstValues[bucket]),
      count: buckets[bucket].length,
      rowIndices: buckets[bucket],
      expanded: false,
    }
  }
  return entries
}

/**
 * The first `limit` distinct values in file order (by distinct key, each the least of the values
 * that share it among the rows walked), then sorted ascending.
 */
export function distinctValues(
  values: ArrayLike<ColumnValue>,
  limit: number = distinctValueLimit,
): ColumnValue[] {
  const seen = new Map<ValueIdentity, number>()
  const taken: ColumnValue[] = []
  for (let row = 0; row < values.length; row++) {
    const value = values[row]
    const key = distinctKey(value)
    const known = seen.get(key)
    if (known !== undefined) {
      if (typeof value !== typeof taken[known] || typeof value === 'object') taken[known] = leastOf(taken[known], value)
      continue
    }
    if (taken.length === limit) break
    seen.set(key, taken.length)
    taken.push(value)
  }
  return sortedValues(taken)
}

/** The values in ascending order, equal ones in the order given. */
export function sortedValues(values: readonly ColumnValue[]): ColumnValue[] {
  // Sorted through positions: sorting the values themselves would move absent ones to the end
  // without consulting the comparator.
  const order = orderByValue(values)
  const sorted: ColumnValue[] = new Array(order.length)
  for (let k = 0; k < order.length; k++) sorted[k] = values[order[k]]
  return sorted
}
