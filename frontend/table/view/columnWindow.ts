import type { LayoutColumn } from './columnLayout.js'

/** Columns rendered to the left and right of the ones in view. */
export const overscanColumns = 3

/** Left edges of the columns from the first column's left edge; the last entry is their total width. */
export function columnOffsets(columns: readonly LayoutColumn[]): Float64Array {
  const offsets = new Float64Array(columns.length + 1)
  for (let i = 0; i < columns.length; i++) offsets[i + 1] = offsets[i] + columns[i].width
  return offsets
}

/** The first column whose right edge lies beyond `x`; the column count when none does. */
function columnAfter(offsets: Float64Array, x: number): number {
  let low = 0
  let high = offsets.length - 1
  while (low < high) {
    const mid = (low + high) >>> 1
    if (offsets[mid + 1] > x) high = mid
    else low = mid + 1
  }
  return low
}

/** The half-open range of columns to render. */
export interface ColumnRange {
  start: number
  end: number
}

/**
 * The columns that meet the scroll element's horizontal viewport, `scrollLeft` to `scrollLeft` +
 * `viewportWidth` (the row-number column, `rowNumWidth` wide, comes first and scrolls with the
 * cells), and `overscanColumns` on each side.
 */
export function columnRange(offsets: Float64Array, scrollLeft: number, viewportWidth: number, rowNumWidth: number): ColumnRange {
  const count = offsets.length - 1
  const left = scrollLeft - rowNumWidth
  const first = columnAfter(offsets, left)
  let last = first
  const right = left + Math.max(1, viewportWidth)
  while (last < count && offsets[last] < right) last++
  return { start: Math.max(0, first - overscanColumns), end: Math.min(count, last + overscanColumns) }
}

/** A column to render, and the width left empty before it by the columns not rendered. */
export interface ColumnSlot {
  index: number
  gapBefore: number
}

/**
 * The columns of `range` in display order, with `pinned` (a column that must stay rendered
 * wherever it lies, such as the one being dragged) added when it falls outside; each with the
 * width of the unrendered columns between it and the rendered column before it.
 */
export function columnSlots(offsets: Float64Array, range: ColumnRange, pinned: number | null): ColumnSlot[] {
  const indices: number[] = []
  const outside = pinned !== null && pinned >= 0 && pinned < offsets.length - 1 && (pinned < range.start || pinned >= range.end)
  if (outside && pinned < range.start) indices.push(pinned)
  for (let i = range.start; i < range.end; i++) indices.push(i)
  if (outside && pinned >= range.end) indices.push(pinned)
  const slots: ColumnSlot[] = []
  let edge = 0
  for (const index of indices) {
    slots.push({ index, gapBefore: offsets[index] - edge })
    edge = offsets[index + 1]
  }
  return slots
}

/** The width left empty after the last rendered column, up to the end of all columns. */
export function gapAfter(offsets: Float64Array, slots: readonly ColumnSlot[]): number {
  const total = offsets[offsets.length - 1]
  return slots.length === 0 ? total : total - offsets[slots[slots.length - 1].index + 1]
}
