import type { ColumnTable, SortKey } from '../pipeline.js'
import { keyedSorter, prepareSortKeys } from './keyedSort.js'
import { rowComparator } from './rowOrder.js'
import { comparatorSorter, type SliceSorter, sortAtOnce, sortInSlicesBy } from './sortInSlices.js'

/** Views of more rows than this are sorted in slices with yields; smaller ones in one go. */
const slicedSortThreshold = 100_000

/** How a run sorts the view: by radix keys where the first sort column has them, else by the comparator alone. */
export function viewSorter(
  sorts: readonly SortKey[],
  columns: ColumnTable,
  view: readonly number[],
): SliceSorter<number, unknown> {
  return keyedSorter(sorts, columns, view) ?? comparatorSorter(rowComparator(sorts, columns))
}

/**
 * The view's rows in the order of the sort keys. A stale sort stops early and gives an order
 * the caller must drop, as it drops everything of a stale run.
 */
export async function sortView(
  view: number[],
  sorts: readonly SortKey[],
  columns: ColumnTable,
  isStale: () => boolean,
): Promise<number[]> {
  if (view.length <= slicedSortThreshold) return sortAtOnce(view, viewSorter(sorts, columns, view))
  await prepareSortKeys(sorts, columns, view, isStale)
  if (isStale()) return view
  return sortInSlicesBy(view, viewSorter(sorts, columns, view), isStale)
}
