import { yieldToEventLoop } from './schedule.js'

/** Rows per slice: each slice is sorted in one go between yields to the page. */
export const sortSliceSize = 50_000

export type Comparator<T> = (a: T, b: T) => number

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

/**
 * A stable sort that yields to the page after every slice and every merge pass, so the page
 * stays responsive; when the stale test answers true it stops and gives the input back unsorted.
 */
export async function sortInSlices<T>(
  list: T[],
  comparator: Comparator<T>,
  isStale: () => boolean,
): Promise<T[]> {
  let slices: T[][] = []
  for (let start = 0; start < list.length; start += sortSliceSize) {
    if (isStale()) return list
    slices.push(list.slice(start, start + sortSliceSize).sort(comparator))
    await yieldToEventLoop()
  }
  while (slices.length > 1) {
    if (isStale()) return list
    const merged: T[][] = []
    for (let k = 0; k + 1 < slices.length; k += 2) {
      merged.push(mergeSorted(slices[k], slices[k + 1], comparator))
    }
    if (slices.length % 2 === 1) merged.push(slices[slices.length - 1])
    slices = merged
    await yieldToEventLoop()
  }
  return slices.length === 1 ? slices[0] : []
}
