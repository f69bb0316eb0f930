import { describe, expect, it } from 'vitest'
import { type LayoutColumn, buildLayout, moveColumn, setColumnWidth } from './columnLayout.js'
import { columnOffsets, columnRange, columnSlots, gapAfter, overscanColumns } from './columnWindow.js'

const layoutOf = (widths: readonly number[]): LayoutColumn[] =>
  widths.map((width, i) => ({ key: `c${i}`, width, visible: true }))
const uniform = (count: number, width = 150) => layoutOf(Array.from({ length: count }, () => width))

describe('column offsets', () => {
  it.each([
    { name: 'no columns', widths: [], offsets: [0] },
    { name: 'one column', widths: [150], offsets: [0, 150] },
    { name: 'mixed widths', widths: [50, 150, 80.5], offsets: [0, 50, 200, 280.5] },
  ])('$name', ({ widths, offsets }) => {
    expect([...columnOffsets(layoutOf(widths))]).toEqual(offsets)
  })
})

describe('the columns that meet the viewport', () => {
  // Rows are numbered in a 60-wide column before the first column.
  it.each([
    { name: 'no columns', columns: uniform(0), left: 0, width: 1200, range: [0, 0] },
    { name: 'fewer columns than fill the view', columns: uniform(5), left: 0, width: 1200, range: [0, 5] },
    // 1,140 px of columns in view: c0 to c7, c7 cut by the right edge.
    { name: 'the left end of many columns', columns: uniform(2000), left: 0, width: 1200, range: [0, 8 + overscanColumns] },
    // The view covers 2,940 to 4,140 of the columns: c19 (2,850 to 3,000) to c27 (4,050 to 4,200).
    { name: 'scrolled into the middle', columns: uniform(2000), left: 3000, width: 1200, range: [19 - overscanColumns, 28 + overscanColumns] },
    // A right edge that falls on a column's left edge leaves that column out.
    { name: 'a view ending on a column edge', columns: uniform(100), left: 60, width: 300, range: [0, 2 + overscanColumns] },
    { name: 'scrolled to the right end', columns: uniform(2000), left: 60 + 300_000 - 1200, width: 1200, range: [1992 - overscanColumns, 2000] },
    { name: 'a narrow first column and a wide one in view', columns: layoutOf([50, 2000, 50, 50, 50, 50, 50]), left: 200, width: 300, range: [0, 2 + overscanColumns] },
    // One pixel, inside the row numbers: only the columns of the overscan.
    { name: 'a view not laid out yet counts one pixel', columns: uniform(50), left: 0, width: 0, range: [0, overscanColumns] },
    { name: 'a hundred thousand narrow columns', columns: uniform(100_000, 50), left: 60 + 50 * 70_000, width: 1000, range: [70_000 - overscanColumns, 70_020 + overscanColumns] },
  ])('$name', ({ columns, left, width, range }) => {
    expect(columnRange(columnOffsets(columns), left, width, 60)).toEqual({ start: range[0], end: range[1] })
  })

  it('follows a resize and a reorder of the layout', () => {
    const columns = uniform(20)
    const before = columnRange(columnOffsets(columns), 0, 600, 50)
    expect(before).toEqual({ start: 0, end: 4 + overscanColumns })
    // c0 grown to 600 fills the view alone.
    const widened = setColumnWidth(columns, 'c0', 600)
    expect(columnRange(columnOffsets(widened), 0, 600, 50)).toEqual({ start: 0, end: 1 + overscanColumns })
    // c0 shrunk to the least width, 50, lets one more column in.
    const narrowed = setColumnWidth(columns, 'c0', 20)
    expect(columnRange(columnOffsets(narrowed), 0, 600, 50)).toEqual({ start: 0, end: 5 + overscanColumns })
    // A wide column moved to the front: what is in view is the columns now first, whichever they are.
    const moved = moveColumn(setColumnWidth(columns, 'c19', 1000), { dragKey: 'c19', insertIndex: 0 })
    const range = columnRange(columnOffsets(moved), 0, 600, 50)
    expect(moved.slice(range.start, range.end).map((c) => c.key)).toEqual(['c19', 'c0', 'c1', 'c2'])
  })
})

describe('the slots of the rendered columns', () => {
  const offsets = columnOffsets(uniform(100))

  it.each([
    { name: 'a range from the first column', range: { start: 0, end: 3 }, pinned: null, slots: [[0, 0], [1, 0], [2, 0]], after: 97 * 150 },
    { name: 'a range in the middle', range: { start: 10, end: 12 }, pinned: null, slots: [[10, 1500], [11, 0]], after: 88 * 150 },
    { name: 'a pinned column inside the range', range: { start: 10, end: 12 }, pinned: 11, slots: [[10, 1500], [11, 0]], after: 88 * 150 },
    { name: 'a pinned column before the range', range: { start: 10, end: 12 }, pinned: 2, slots: [[2, 300], [10, 1050], [11, 0]], after: 88 * 150 },
    { name: 'a pinned column after the range', range: { start: 10, end: 12 }, pinned: 99, slots: [[10, 1500], [11, 0], [99, 87 * 150]], after: 0 },
    { name: 'a pinned column right after the range', range: { start: 10, end: 12 }, pinned: 12, slots: [[10, 1500], [11, 0], [12, 0]], after: 87 * 150 },
    { name: 'a pinned position that is no column', range: { start: 0, end: 1 }, pinned: 100, slots: [[0, 0]], after: 99 * 150 },
    { name: 'nothing to render', range: { start: 0, end: 0 }, pinned: null, slots: [], after: 100 * 150 },
  ])('$name', ({ range, pinned, slots, after }) => {
    const got = columnSlots(offsets, range, pinned)
    expect(got.map((slot) => [slot.index, slot.gapBefore])).toEqual(slots)
    expect(gapAfter(offsets, got)).toBe(after)
  })

  it('leaves as much width before each slot as the columns not rendered there take', () => {
    const widths = [70, 150, 300, 50, 90, 120]
    const mixed = columnOffsets(layoutOf(widths))
    const slots = columnSlots(mixed, { start: 3, end: 5 }, 0)
    // Gaps and rendered widths together add up to the row's whole width.
    const covered = slots.reduce((sum, slot) => sum + slot.gapBefore + widths[slot.index], 0) + gapAfter(mixed, slots)
    expect(covered).toBe(widths.reduce((a, b) => a + b))
    expect(slots.map((slot) => [slot.index, slot.gapBefore])).toEqual([[0, 0], [3, 450], [4, 0]])
  })

  it('works on a default layout of a hundred thousand columns without visiting them all', () => {
    const offsets = columnOffsets(buildLayout(Array.from({ length: 100_000 }, (_, i) => `k${i}`)))
    // The offsets as the window sees them, each entry it reads noted.
    const visited = new Set<number>()
    const wide = new Proxy(offsets, {
      get(target, key) {
        if (typeof key === 'string' && /^\d+$/.test(key)) visited.add(Number(key))
        const value: unknown = Reflect.get(target, key, target)
        return typeof value === 'function' ? value.bind(target) : value
      },
    })
    const slots = columnSlots(wide, columnRange(wide, 150 * 99_990, 1200, 60), null)
    expect(slots.at(-1)?.index).toBe(99_999)
    expect(gapAfter(wide, slots)).toBe(0)
    expect(slots.map((slot) => slot.index)).toEqual(Array.from({ length: 14 }, (_, k) => 99_986 + k))
    expect(slots[0].gapBefore).toBe(150 * 99_986)
    // A search and the columns rendered: some tens of entries, not a walk over the hundred thousand.
    expect(visited.size).toBeLessThan(100)
  })
})
