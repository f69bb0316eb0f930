import { yieldByTimer } from '../../schedule.js'

/** Rows per slice: each slice is sorted in one go between yields to the page. */
export const sortSliceSize = 50_000

export type Comparator<T> = (a: T, b: T) => number

/**
 * How the slices of a sort are sorted and merged: by the comparator itself, or by a faster way that
 * gives the same order (precomputed keys). `S` is the sorter's own form of a sorted slice.
 */
export interface SliceSorter<T, S> {
  /** Sorts entries start to end (exclusive) of the list as one slice, leaving the list as it is. */
  sortSlice(list: readonly T[], start: number, end: number): S
  /** Merges two sorted slices, a before b in the list, taking from a on ties. */
  merge(a: S, b: S): S
  entries(slice: S): T[]
  /** Called once the sort has ended, whether it finished or went stale: what it lent may serve the next. */
  release?(): void
}

/** Merges two sorted lists; ties take from the first, so the merge is stable. */
export function mergeSorted<T>(a: ArrayLike<T>, b: ArrayLike<T>, comparator: Comparator<T>): T[] {
  const merged: T[] = new Array(a.length + b.length)
  let i = 0
  let j = 0
  let k = 0
  while (i < a.length && j < b.length) {
    merged[k++] = comparator(a[i], b[j]) <= 0 ? a[i++] : b[j++]
  }
  while (i < a.length) merged[k++] = a[i++]
  while (j < b.length) merged[k++] = b[j++]
  return merged
}

/** Slices sorted by the comparator with the engine's stable sort and merged with `mergeSorted`. */
export function comparatorSorter<T>(comparator: Comparator<T>): SliceSorter<T, T[]> {
  return {
    sortSlice: (list, start, end) => list.slice(start, end).sort(comparator),
    merge: (a, b) => mergeSorted(a, b, comparator),
    entries: (slice) => slice,
  }
}

/** The whole list sorted as one slice, without yielding. */
export function sortAtOnce<T, S>(list: T[], sorter: SliceSorter<T, S>): T[] {
  try {
    return sorter.entries(sorter.sortSlice(list, 0, list.length))
  } finally {
    sorter.release?.()
  }
}

/**
 * A stable sort that yields to the page after every slice and every merge pass, so the page
 * stays responsive; when the stale test answers true it stops and gives the input back unsorted.
 */
export function sortInSlices<T>(list: T[], comparator: Comparator<T>, isStale: () => boolean): Promise<T[]> {
  return sortInSlicesBy(list, comparatorSorter(comparator), isStale)
}

/** `sortInSlices` with the slices sorted and merged by the given sorter. */
export async function sortInSlicesBy<T, S>(
  list: T[],
  sorter: SliceSorter<T, S>,
  isStale: () => boolean,
): Promise<T[]> {
  try {
    let slices: S[] = []
    for (let start = 0; start < list.length; start += sortSliceSize) {
      if (isStale()) return list
      slices.push(sorter.sortSlice(list, start, Math.min(start + sortSliceSize, list.length)))
      await yieldByTimer()
    }
    while (slices.length > 1) {
      if (isStale()) return list
      const merged: S[] = []
      for (let k = 0; k + 1 < slices.length; k += 2) {
        merged.push(sorter.merge(slices[k], slices[k + 1]))
      }
      if (slices.length % 2 === 1) merged.push(slices[slices.length - 1])
      slices = merged
      await yieldByTimer()
    }
    return slices.length === 1 ? sorter.entries(slices[0]) : []
  } finally {
    sorter.release?.()
  }
}
