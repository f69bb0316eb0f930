import { describe, expect, it } from 'vitest'
import {
  type VerticalScroll, keptScrollOffset, rowNumberWidth, rowWindow, scrollColumnIntoView, scrollRowIntoView,
  settledSize, viewportHeight,
} from './geometry.js'

describe('rowWindow', () => {
  it.each([
    // rows, viewport, offset: what the render shows
    { rows: 0, viewport: 836, offset: 0, totalHeight: 32, startIndex: 0, endIndex: 0, scaled: false },
    { rows: 46_875, viewport: 836, offset: 0, totalHeight: 1_500_032, startIndex: 0, endIndex: 35, scaled: false },
    { rows: 46_876, viewport: 836, offset: 0, totalHeight: 1_500_000, startIndex: 0, endIndex: 35, scaled: true },
    { rows: 1000, viewport: 836, offset: 3200, totalHeight: 32_032, startIndex: 90, endIndex: 135, offsetY: 2880 },
    {
      rows: 1_000_000, viewport: 836, offset: 749_600, visibleCount: 25, totalHeight: 1_500_000,
      firstRow: 499_988, startIndex: 499_978, endIndex: 500_023, offsetY: 749_280, scaled: true,
    },
    {
      rows: 1_000_000, viewport: 836, offset: 1_499_200,
      firstRow: 999_975, startIndex: 999_965, endIndex: 1_000_000, offsetY: 1_498_880,
    },
    // Past the largest offset the fraction stops at 1.
    { rows: 1_000_000, viewport: 836, offset: 1_600_000, firstRow: 999_975, endIndex: 1_000_000 },
    // A viewport no taller than the header still counts one visible row.
    { rows: 100, viewport: 20, offset: 0, visibleCount: 1, startIndex: 0, endIndex: 11 },
  ])('$rows rows, viewport $viewport, offset $offset', ({ rows, viewport, offset, ...expected }) => {
    expect(rowWindow(rows, viewport, offset)).toMatchObject(expected)
  })

  it('ends the last row of a scaled list exactly at the spacer end', () => {
    const w = rowWindow(1_000_000, 836, 1_499_200)
    expect(w.offsetY + (w.endIndex - w.startIndex) * 32).toBe(1_500_000)
  })
})

describe('viewportHeight', () => {
  it.each([
    [600, 500, 400, 600],
    [0, 500, 400, 500],
    [null, 0, 400, 400],
  ])('element %s, recorded %s, container %s gives %s', (element, recorded, container, expected) => {
    expect(viewportHeight(element, recorded, container)).toBe(expected)
  })
})

describe('keptScrollOffset', () => {
  it('keeps the first visible row of a scaled list when the viewport height changes', () => {
    const before = rowWindow(1_000_000, 836, 749_600)
    const geometry = { rawStart: before.firstRow, scaled: true, totalHeight: before.totalHeight, totalRows: 1_000_000 }
    for (const height of [436, 1236, 37]) {
      expect(rowWindow(1_000_000, height, keptScrollOffset(geometry, height)).firstRow).toBe(before.firstRow)
    }
  })
})

/** A scroll element; `rounds` stores offsets rounded down to whole pixels, as some engines do. */
function scroller(clientHeight: number, scrollTop = 0, rounds = true): VerticalScroll {
  let top = scrollTop
  return {
    clientHeight,
    get scrollTop() { return top },
    set scrollTop(value: number) { top = rounds ? Math.floor(value) : value },
  }
}

describe('scrollRowIntoView', () => {
  it.each([
    // 836 high: a row area of 800, 25 rows.
    { name: 'below the view', rows: 1000, offset: 0, row: 40, expected: 41 * 32 - 800 },
    { name: 'above the view', rows: 1000, offset: 3200, row: 50, expected: 1600 },
    { name: 'inside the view', rows: 1000, offset: 3200, row: 110, expected: 3200 },
    { name: 'past the end', rows: 1000, offset: 0, row: 5000, expected: 1000 * 32 - 800 },
    { name: 'with no rows', rows: 0, offset: 0, row: 3, expected: 0 },
  ])('not scaled, a row $name', ({ rows, offset, row, expected }) => {
    const el = scroller(836, offset)
    scrollRowIntoView(el, row, rows)
    expect(el.scrollTop).toBe(expected)
  })

  const firstRowOf = (el: VerticalScroll) => rowWindow(1_000_000, el.clientHeight, el.scrollTop).firstRow

  it.each([
    // Below the view the row becomes the last fully visible one (row first + 24), even when offsets round down.
    { name: 'below the view', row: 600_000, rounds: true, first: 600_000 - 24 },
    { name: 'below the view, exact offsets', row: 600_000, rounds: false, first: 600_000 - 24 },
    { name: 'above the view', row: 400_000, rounds: false, first: 400_000 },
    { name: 'inside the view', row: 499_990, rounds: true, first: 499_988 },
    { name: 'the last row', row: 999_999, rounds: true, first: 999_975 },
    { name: 'row 0', row: 0, rounds: true, first: 0 },
  ])('scaled, a row $name', ({ row, rounds, first }) => {
    const el = scroller(836, 749_600, rounds)
    scrollRowIntoView(el, row, 1_000_000)
    expect(firstRowOf(el)).toBe(first)
  })
})

describe('scrollColumnIntoView', () => {
  const geometry = { rowNumWidth: 50, widths: [150, 150, 150, 150] }
  it.each([
    { name: 'beyond the right edge', col: 3, scrollLeft: 0, expected: 650 - 400 },
    { name: 'before the left edge', col: 0, scrollLeft: 300, expected: 50 },
    { name: 'in view', col: 1, scrollLeft: 100, expected: 100 },
    { name: 'with no width', col: 9, scrollLeft: 0, expected: 250 },
  ])('a column $name', ({ col, scrollLeft, expected }) => {
    const el = { scrollLeft, clientWidth: 400 }
    scrollColumnIntoView(el, geometry, col)
    expect(el.scrollLeft).toBe(expected)
  })
})

describe('rowNumberWidth', () => {
  it.each([
    [0, 50], [99, 50], [100, 51], [999, 51], [1000, 60], [9999, 60], [1_000_000, 87], [9_999_999, 87],
  ])('%s rows give %s', (rows, width) => {
    expect(rowNumberWidth(rows)).toBe(width)
  })
})

describe('settledSize', () => {
  it('ignores changes under a pixel in both directions', () => {
    const size = { width: 800, height: 600 }
    expect(settledSize(size, 800.9, 599.1)).toBe(size)
    expect(settledSize(size, 801, 600)).toEqual({ width: 801, height: 600 })
  })
})
