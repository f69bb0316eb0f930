// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { stubClientHeight, stubClientWidth } from '../../../test/clientHeight.js'
import { loadMetadataSummary, readRowWindow } from '../access/dataAccess.js'
import type { RowWindowOptions } from '../access/rowReads.js'
import type { MetadataSummary, RowObject } from '../index.js'
import { TableView } from './TableView.js'

// The grid over the real table data state, on a reader that makes up a file of many columns:
// the value of c<k> in row r is "r:k". Reads can be held to look at the grid meanwhile.
vi.mock('../access/dataAccess.js', () => ({ loadMetadataSummary: vi.fn(), readRowWindow: vi.fn(), readWholeColumns: vi.fn() }))

const rowCount = 1000
const summaryOf = (columns: number): MetadataSummary => ({
  rowCount,
  columns: Array.from({ length: columns }, (_, k) => ({ name: `c${k}`, type: 'BYTE_ARRAY', nullable: true })),
  rowGroups: 1,
  rowGroupOffsets: [0, rowCount],
})

let holding: (() => void)[] | null = null
const release = () => {
  const held = holding ?? []
  holding = null
  held.forEach((resume) => resume())
}

function madeUpReads(columns: number) {
  const summary = summaryOf(columns)
  vi.mocked(loadMetadataSummary).mockResolvedValue(summary)
  vi.mocked(readRowWindow).mockImplementation(async (_source, { columns: names, offset = 0, limit = 0 }: RowWindowOptions = {}) => {
    // Every column of a wide file in one read is what the grid must never ask for.
    if (names === undefined) throw new Error('every column asked for')
    if (holding !== null) await new Promise<void>((resume) => holding?.push(resume))
    const rows: RowObject[] = []
    for (let r = offset; r < Math.min(rowCount, offset + limit); r++) {
      rows.push(Object.fromEntries(names.map((name) => [name, `${r}:${name.slice(1)}`])))
    }
    return { metadata: summary, rows }
  })
}

/** The column lists the reader was asked for, each with its window's first row. */
const reads = () => vi.mocked(readRowWindow).mock.calls.map(([, options]) => [options?.offset, options?.columns])
const names = (first: number, end: number) => Array.from({ length: end - first }, (_, k) => `c${first + k}`)

const firstRow = () => screen.getAllByRole('row')[0]
const cells = () => within(firstRow()).getAllByRole('gridcell')
const cellOf = (column: number) => cells().find((cell) => cell.getAttribute('aria-colindex') === String(column + 1))
const shimmers = (cell: HTMLElement | undefined) => (cell?.firstElementChild as HTMLElement | null)?.style.animation.includes('tabrin-shimmer') ?? false
const scrollTo = (left: number) => {
  const scroller = screen.getByRole('grid').querySelector('div[style*="overflow"]') as HTMLElement
  scroller.scrollLeft = left
  fireEvent.scroll(scroller)
}

// A 1,200-wide view over 150-wide columns after the 60-wide row numbers, 25 rows high.
stubClientHeight(836)
stubClientWidth(1200)
beforeEach(() => {
  vi.mocked(readRowWindow).mockReset()
  holding = null
})
afterEach(cleanup)

describe('the columns the grid reads', () => {
  it.each([
    { columns: 2000, lastSlab: names(1984, 2000) },
    { columns: 100_000, lastSlab: names(99_968, 100_000) },
  ])('asks the reader of $columns columns only for the slabs in view', async ({ columns, lastSlab }) => {
    madeUpReads(columns)
    render(<TableView data={new ArrayBuffer(8)} />)
    await waitFor(() => expect(cellOf(0)?.textContent).toBe('0:0'))
    expect(reads()).toEqual([[0, names(0, 64)]])
    scrollTo(60 + 150 * columns - 1200)
    await waitFor(() => expect(cellOf(columns - 1)?.textContent).toBe(`0:${columns - 1}`))
    expect(reads()).toEqual([[0, names(0, 64)], [0, lastSlab]])
  })

  it('keeps showing the values it has while a sideways scroll reads the next slab, which shimmers meanwhile', async () => {
    madeUpReads(2000)
    render(<TableView data={new ArrayBuffer(8)} />)
    await waitFor(() => expect(cellOf(0)?.textContent).toBe('0:0'))
    holding = []
    // Columns 56 to 71 render: 64 to 71 are the next slab's.
    scrollTo(60 + 150 * 59)
    await waitFor(() => expect(reads()).toHaveLength(2))
    expect(reads()[1]).toEqual([0, names(64, 128)])
    expect([cellOf(60)?.textContent, shimmers(cellOf(60))]).toEqual(['0:60', false])
    expect(shimmers(cellOf(64))).toBe(true)
    release()
    await waitFor(() => expect(cellOf(64)?.textContent).toBe('0:64'))
    expect(cellOf(63)?.textContent).toBe('0:63')
    // Back within the first slab: nothing is read again.
    scrollTo(60 + 150 * 10)
    await waitFor(() => expect(cellOf(10)?.textContent).toBe('0:10'))
    expect(reads()).toHaveLength(2)
  })
})
