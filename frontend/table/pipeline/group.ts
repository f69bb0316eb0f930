import type { ColumnValue } from '../access/index.js'
import { compareCells } from './compare.js'
import type { ColumnTable, GroupColumn, GroupEntry } from './pipeline.js'
import { valueKey } from './valueKey.js'

/** The value lists of the column menu hold at most this many values. */
export const distinctValueLimit = 500

/** Stable ascending order of positions 0..n-1 by their values. */
function orderByValue(values: readonly ColumnValue[]): number[] {
  const order: number[] = new Array(values.length)
  for (let k = 0; k < values.length; k++) order[k] = k
  return order.sort((x, y) => compareCells(values[x], values[y]) || x - y)
}

/**
 * Groups a view by its first group column: one group per value key, ordered ascending by value
 * (the null group last), rows inside a group in view order.
 */
export function groupRowIndices(
  view: ArrayLike<number>,
  groups: readonly GroupColumn[],
  columns: ColumnTable,
): GroupEntry[] {
  if (groups.length === 0) return []
  const values = columns.get(groups[0].column)
  if (values === undefined) return []
  const bucketOf = new Map<string, number>()
  const keys: string[] = []
  const firstValues: ColumnValue[] = []
  const buckets: number[][] = []
  for (let position = 0; position < view.length; position++) {
    const value = values[view[position]]
    const key = valueKey(value)
    let bucket = bucketOf.get(key)
    if (bucket === undefined) {
      bucket = buckets.length
      bucketOf.set(key, bucket)
      keys.push(key)
      firstValues.push(value)
      buckets.push([])
    }
    buckets[bucket].push(position)
  }
  const order = orderByValue(firstValues)
  const entries: GroupEntry[] = new Array(order.length)
  for (let k = 0; k < order.length; k++) {
    const bucket = order[k]
    entries[k] = {
      key: firstValues[bucket],
      label: keys[bucket],
      count: buckets[bucket].length,
      rowIndices: buckets[bucket],
      expanded: false,
    }
  }
  return entries
}

/** The first `limit` distinct values in file order (by value key), then sorted ascending. */
export function distinctValues(
  values: ArrayLike<ColumnValue>,
  limit: number = distinctValueLimit,
): ColumnValue[] {
  const seen = new Set<string>()
  const taken: ColumnValue[] = []
  for (let row = 0; row < values.length && taken.length < limit; row++) {
    const value = values[row]
    const key = valueKey(value)
    if (seen.has(key)) continue
    seen.add(key)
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
