// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react'
import { useState } from 'react'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { stubClientHeight, stubClientWidth } from '../../../test/clientHeight.js'
import { fireDragOver } from '../../../test/dragOver.js'
import type { ColumnValue, GroupEntry, MetadataSummary, RowObject, TableData, TablePipeline } from '../index.js'
import { emptyPipeline } from '../index.js'
import { useTableData } from '../useTableData.js'
import { cellText } from './cellText.js'
import { ColumnMenu, type ColumnMenuProps } from './ColumnMenu.js'
import { TableView } from './TableView.js'

vi.mock('../useTableData.js', () => ({ useTableData: vi.fn() }))
vi.mock('./ColumnMenu.js', () => ({ ColumnMenu: vi.fn() }))
// Counted, not changed: a cell drawn again asks for its text again.
vi.mock('./cellText.js', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./cellText.js')>()
  return { ...actual, cellText: vi.fn(actual.cellText) }
})

const summaryOf = (rowCount: number, names: readonly string[]): MetadataSummary => ({
  rowCount,
  columns: names.map((name) => ({ name, type: 'INT32', nullable: true })),
  rowGroups: 1,
  rowGroupOffsets: [0, rowCount],
})

/** A table data state of `rowCount` rows over `names`, with the given parts laid over it. */
function fakeTable(rowCount: number, names: readonly string[], parts: Partial<TableData> = {}): TableData {
  const none = () => undefined
  return {
    metadata: summaryOf(rowCount, names),
    loading: false,
    error: null,
    totalRows: rowCount,
    pipeline: emptyPipeline(),
    computing: false,
    filteredRowCount: rowCount,
    groups: [],
    getRow: (position) => ({ [names[0]]: position }),
    getRowFailure: none,
    holdsColumn: () => true,
    ensureRange: vi.fn(),
    ensureIndices: vi.fn(),
    ensureColumns: vi.fn(),
    renderTick: 0,
    runError: null,
    toggleSort: vi.fn(),
    setSort: vi.fn(),
    clearSort: none,
    getSortDirection: () => null,
    getSortPriority: () => null,
    setFilter: vi.fn(),
    removeFilter: vi.fn(),
    clearFilters: none,
    getFilter: () => undefined,
    getUniqueValues: vi.fn(async () => []),
    getValueChoices: vi.fn(async () => ({ values: [], distinct: [], column: [] })),
    setGroups: none,
    toggleGroup: vi.fn(),
    clearGroups: none,
    toggleGroupExpanded: vi.fn(),
    resetAll: none,
    ...parts,
  }
}

const useTableDataMock = vi.mocked(useTableData)
const columnMenuMock = vi.mocked(ColumnMenu)
const bytes = new ArrayBuffer(8)

function showTable(table: TableData) {
  useTableDataMock.mockReturnValue(table)
  return render(<TableView data={bytes} />)
}

const rowsShown = () => screen.getAllByRole('row')
const rowNumbers = () => rowsShown().map((row) => row.firstElementChild?.textContent)
const headerTexts = () => screen.getAllByRole('columnheader').map((header) => header.textContent)
const scrollElement = () => screen.getByRole('grid').querySelector('div[style*="overflow"]') as HTMLElement

// The client height of an 836-pixel grid: 25 rows in view.
stubClientHeight(836)
stubClientWidth(1200)
beforeEach(() => {
  useTableDataMock.mockReset()
  columnMenuMock.mockReset()
})
afterEach(cleanup)

describe('TableView states', () => {
  it('asks for a source when given none', () => {
    useTableDataMock.mockReturnValue(fakeTable(0, [], { metadata: null }))
    render(<TableView />)
    expect(screen.getByText('No parquet source provided')).toBeTruthy()
    expect(screen.queryByRole('grid')).toBeNull()
  })

  it('shows "Loading..." while the metadata is read', () => {
    showTable(fakeTable(0, [], { metadata: null, loading: true }))
    expect(screen.getByText('Loading...')).toBeTruthy()
  })

  it('shows the failure in red', () => {
    showTable(fakeTable(0, [], { metadata: null, error: 'parquet file too short' }))
    const message = screen.getByText('parquet file too short')
    expect(message.style.color).toMatch(/#ef4444|rgb\(239, 68, 68\)/)
  })

  it('shows the header row with every column and no rows for an empty view', () => {
    showTable(fakeTable(0, ['a', 'b']))
    const grid = screen.getByRole('grid')
    expect(grid.getAttribute('aria-rowcount')).toBe('0')
    expect(grid.getAttribute('aria-colcount')).toBe('2')
    expect(grid.tabIndex).toBe(0)
    expect(headerTexts()).toEqual(['a', 'b'])
    expect(screen.getAllByRole('columnheader').map((header) => header.title)).toEqual(['a', 'b'])
    expect(screen.queryAllByRole('row')).toHaveLength(0)
  })

  it('keeps the one grid element through every state, with the caller class and style', () => {
    useTableDataMock.mockReturnValue(fakeTable(0, [], { metadata: null, loading: true }))
    const { container, rerender } = render(<TableView data={bytes} className="t" style={{ height: '100%' }} />)
    const outer = container.firstElementChild
    useTableDataMock.mockReturnValue(fakeTable(3, ['a']))
    rerender(<TableView data={bytes} className="t" style={{ height: '100%' }} />)
    expect(container.firstElementChild).toBe(outer)
    expect(outer?.getAttribute('role')).toBe('grid')
    expect(outer?.className).toBe('t')
  })

  it('tells each newly arrived summary once, not a new callback alone', () => {
    const table = fakeTable(3, ['a'])
    useTableDataMock.mockReturnValue(table)
    const first = vi.fn()
    const { rerender } = render(<TableView data={bytes} onMetadataLoad={first} />)
    const second = vi.fn()
    rerender(<TableView data={bytes} onMetadataLoad={second} />)
    expect(first).toHaveBeenCalledExactlyOnceWith(table.metadata)
    expect(second).not.toHaveBeenCalled()
    const next = fakeTable(4, ['a'])
    useTableDataMock.mockReturnValue(next)
    rerender(<TableView data={bytes} onMetadataLoad={second} />)
    expect(second).toHaveBeenCalledExactlyOnceWith(next.metadata)
  })
})

describe('TableView header', () => {
  it('marks sorts, priorities above 1, filters and group columns', () => {
    const pipeline: TablePipeline = {
      sorts: [{ column: 'a', direction: 'asc' }, { column: 'b', direction: 'desc' }],
      filters: [{ column: 'c', operator: 'in', value: [] }],
      groups: [{ column: 'd' }],
    }
    showTable(fakeTable(3, ['a', 'b', 'c', 'd'], {
      pipeline,
      getSortDirection: (column) => pipeline.sorts.find((sort) => sort.column === column)?.direction ?? null,
      getSortPriority: (column) => {
        const index = pipeline.sorts.findIndex((sort) => sort.column === column)
        return index < 0 ? null : index + 1
      },
      getFilter: (column) => pipeline.filters.find((filter) => filter.column === column),
    }))
    expect(headerTexts()).toEqual(['a↑', 'b↓2', 'c', 'd▦'])
    const [a, , c] = screen.getAllByRole('columnheader')
    expect(c.querySelector('[data-mark="filter"]')).not.toBeNull()
    expect(a.querySelector('[data-mark="filter"]')).toBeNull()
  })

  it('sorts on a click but not on a click of the resize handle', () => {
    const table = fakeTable(3, ['a'])
    showTable(table)
    const header = screen.getByRole('columnheader')
    fireEvent.click(within(header).getByRole('separator'))
    expect(table.toggleSort).not.toHaveBeenCalled()
    fireEvent.click(header)
    expect(table.toggleSort).toHaveBeenCalledExactlyOnceWith('a')
  })

  it('resizes from the width where the resize began, never below 50', () => {
    showTable(fakeTable(3, ['a', 'b']))
    const handle = within(screen.getAllByRole('columnheader')[0]).getByRole('separator')
    const widthOfA = () => screen.getAllByRole('columnheader')[0].style.width
    fireEvent.mouseDown(handle, { clientX: 500 })
    fireEvent.mouseMove(document, { clientX: 370 })
    expect(widthOfA()).toBe('50px')
    fireEvent.mouseMove(document, { clientX: 400 })
    expect(widthOfA()).toBe('50px')
    fireEvent.mouseUp(document)
    fireEvent.mouseMove(document, { clientX: 900 })
    expect(widthOfA()).toBe('50px')
    expect(screen.getAllByRole('gridcell')[0].style.width).toBe('50px')
  })

  it.each(['drop on the end zone', 'release outside the header'])('moves a dragged column to the end on a %s', (how) => {
    showTable(fakeTable(3, ['a', 'b', 'c']))
    const a = screen.getAllByRole('columnheader')[0]
    fireEvent.dragStart(a)
    const endZone = screen.getByRole('grid').querySelector('[data-end-zone]') as HTMLElement
    fireEvent.dragOver(endZone)
    const indicators = (element: Element) => element.querySelectorAll('span[style*="width: 3px"]').length
    expect(indicators(endZone)).toBe(1)
    expect(screen.getAllByRole('columnheader').map(indicators)).toEqual([0, 0, 1])
    if (how === 'drop on the end zone') fireEvent.drop(endZone)
    fireEvent.dragEnd(a)
    expect(headerTexts()).toEqual(['b', 'c', 'a'])
    expect(screen.getByRole('grid').querySelector('[data-end-zone]')).toBeNull()
  })

  it('takes a drag over a header only while one of its columns is dragged', () => {
    showTable(fakeTable(3, ['a', 'b']))
    const [a, b] = screen.getAllByRole('columnheader')
    // A drag from elsewhere (a file, a text): the header leaves it to the page, which refuses it.
    expect(fireDragOver(b)).toEqual({ cancelled: false, dropEffect: 'copy' })
    fireEvent.dragStart(a)
    expect(fireDragOver(b)).toEqual({ cancelled: true, dropEffect: 'move' })
  })

  it('starts a new file with the default layout, even with the same column names', () => {
    useTableDataMock.mockReturnValue(fakeTable(3, ['a', 'b']))
    const { rerender } = render(<TableView data={bytes} />)
    fireEvent.mouseDown(within(screen.getAllByRole('columnheader')[0]).getByRole('separator'), { clientX: 0 })
    fireEvent.mouseMove(document, { clientX: 100 })
    fireEvent.mouseUp(document)
    expect(screen.getAllByRole('columnheader')[0].style.width).toBe('250px')
    useTableDataMock.mockReturnValue(fakeTable(0, [], { metadata: null, loading: true }))
    rerender(<TableView data={bytes} />)
    useTableDataMock.mockReturnValue(fakeTable(3, ['a', 'b']))
    rerender(<TableView data={bytes} />)
    expect(screen.getAllByRole('columnheader').map((header) => header.style.width)).toEqual(['150px', '150px'])
  })

  it('opens the column menu at the pointer and wires its actions to the table data', () => {
    const table = fakeTable(3, ['a', 'b'], {
      pipeline: { sorts: [{ column: 'b', direction: 'asc' }, { column: 'a', direction: 'desc' }], filters: [], groups: [] },
    })
    showTable(table)
    fireEvent.contextMenu(screen.getAllByRole('columnheader')[1], { clientX: 300, clientY: 40 })
    const props = columnMenuMock.mock.lastCall?.[0] as ColumnMenuProps
    expect(props).toMatchObject({ column: 'b', x: 300, y: 40, isGrouped: false })
    props.onSortAsc()
    expect(table.setSort).toHaveBeenLastCalledWith([{ column: 'a', direction: 'desc' }, { column: 'b', direction: 'asc' }])
    props.onSortClear()
    expect(table.setSort).toHaveBeenLastCalledWith([{ column: 'a', direction: 'desc' }])
    props.onFilterClear()
    expect(table.removeFilter).toHaveBeenCalledWith('b')
    props.onGroupToggle()
    expect(table.toggleGroup).toHaveBeenCalledWith('b')
    act(() => props.onClose())
    columnMenuMock.mockClear()
    fireEvent.click(screen.getAllByRole('gridcell')[0])
    expect(columnMenuMock).not.toHaveBeenCalled()
  })
})

describe('TableView rows', () => {
  it.each([[99, '50px'], [100, '51px'], [999, '51px'], [1000, '60px'], [9999, '60px'], [1_000_000, '87px'], [9_999_999, '87px']])(
    'gives %s rows a row-number column %s wide',
    (rows, width) => {
      showTable(fakeTable(rows, ['a']))
      expect((rowsShown()[0].firstElementChild as HTMLElement).style.width).toBe(width)
    },
  )

  it('renders only the rows in view and 10 on each side, and asks for them', () => {
    const table = fakeTable(1000, ['a'])
    showTable(table)
    expect(rowNumbers()).toEqual(Array.from({ length: 35 }, (_, i) => String(i + 1)))
    expect(table.ensureRange).toHaveBeenLastCalledWith(0, 35)
    const scroller = scrollElement()
    Object.defineProperty(scroller, 'scrollTop', { configurable: true, value: 3200 })
    fireEvent.scroll(scroller)
    expect(rowsShown()).toHaveLength(45)
    expect(rowNumbers()[0]).toBe('91')
    expect(table.ensureRange).toHaveBeenLastCalledWith(90, 135)
  })

  it('numbers rows by view position, not by file row', () => {
    const fileRows = [41, 7, 3]
    showTable(fakeTable(3, ['id'], { getRow: (position) => ({ id: fileRows[position] }) }))
    expect(rowNumbers()).toEqual(['1', '2', '3'])
    expect(rowsShown().map((row) => row.getAttribute('aria-rowindex'))).toEqual(['1', '2', '3'])
    expect(screen.getAllByRole('gridcell').map((cell) => cell.textContent)).toEqual(['41', '7', '3'])
  })

  it('shows shimmering placeholders for rows not loaded and "∅" for empty records', () => {
    const rows: (RowObject | undefined)[] = [{ a: 1, b: 2 }, {}, undefined]
    showTable(fakeTable(3, ['a', 'b'], { getRow: (position) => rows[position] }))
    const cellsOf = (row: number) => within(rowsShown()[row]).getAllByRole('gridcell')
    expect(cellsOf(1).map((cell) => cell.textContent)).toEqual(['∅', '∅'])
    expect(rowNumbers()[2]).toBe('3')
    for (const cell of cellsOf(2)) {
      expect((cell.firstElementChild as HTMLElement).style.animation).toContain('tabrin-shimmer')
    }
    expect(screen.getByRole('grid').querySelector('style')?.textContent).toContain('@keyframes tabrin-shimmer')
  })

  it('stripes rows by view position and gives cells their column position', () => {
    showTable(fakeTable(2, ['a', 'b']))
    const [even, odd] = rowsShown()
    expect(even.style.background).toMatch(/#ffffff|rgb\(255, 255, 255\)/)
    expect(odd.style.background).toMatch(/#fafbfc|rgb\(250, 251, 252\)/)
    expect(within(odd).getAllByRole('gridcell').map((cell) => cell.getAttribute('aria-colindex'))).toEqual(['1', '2'])
  })

  it('reads only the row record own values, whatever the column names', () => {
    showTable(fakeTable(1, ['constructor', 'toString'], { getRow: () => ({ toString: 'x' }) }))
    expect(screen.getAllByRole('gridcell').map((cell) => cell.textContent)).toEqual(['∅', 'x'])
  })

  it.each<[string, ColumnValue, string]>([
    ['null', null, '∅'],
    ['a number', 0.1, '0.1'],
    ['a big integer', 2n ** 53n + 1n, '9007199254740993'],
    ['a big integer in a list', [2n ** 53n + 1n], '[9007199254740993]'],
    ['a timestamp', new Date(Date.UTC(2024, 4, 6, 7, 8, 9, 10)), '"2024-05-06T07:08:09.010Z"'],
    ['bytes', new Uint8Array([1, 2, 3]), '{"0":1,"1":2,"2":3}'],
    ['a struct', { x: 1, y: 'z' }, '{"x":1,"y":"z"}'],
  ])('shows %s as %s', (_name, value, text) => {
    showTable(fakeTable(1, ['v'], { getRow: () => ({ v: value }) }))
    expect(screen.getByRole('gridcell').textContent).toBe(text)
  })
})

describe('TableView active cell', () => {
  it('takes keys on the grid, marks the cell and takes the focus on a click', () => {
    showTable(fakeTable(5, ['a', 'b']))
    const grid = screen.getByRole('grid')
    fireEvent.keyDown(grid, { key: 'ArrowDown' })
    const selected = () => screen.getAllByRole('gridcell').filter((cell) => cell.getAttribute('aria-selected') === 'true')
    expect(selected()).toEqual([within(rowsShown()[0]).getAllByRole('gridcell')[0]])
    fireEvent.keyDown(grid, { key: 'ArrowRight' })
    expect(selected()[0].getAttribute('aria-colindex')).toBe('2')
    const target = within(rowsShown()[3]).getAllByRole('gridcell')[0]
    fireEvent.click(target)
    expect(selected()).toEqual([target])
    expect(document.activeElement).toBe(grid)
  })

  it('leaves keys typed into the column menu to the menu', () => {
    columnMenuMock.mockImplementation(() => <input aria-label="search" />)
    showTable(fakeTable(5, ['a']))
    fireEvent.contextMenu(screen.getByRole('columnheader'))
    fireEvent.keyDown(screen.getByLabelText('search'), { key: 'ArrowDown' })
    expect(screen.getAllByRole('gridcell').some((cell) => cell.getAttribute('aria-selected') === 'true')).toBe(false)
  })
})

describe('TableView scrolling a cell into view', () => {
  it('scrolls just far enough to show the cell a key moved to, rows and columns', () => {
    const names = Array.from({ length: 10 }, (_, i) => `c${i}`)
    showTable(fakeTable(1000, names))
    const scroller = scrollElement()
    Object.defineProperty(scroller, 'clientWidth', { configurable: true, value: 400 })
    const grid = screen.getByRole('grid')
    fireEvent.keyDown(grid, { key: 'ArrowDown' })
    expect([scroller.scrollTop, scroller.scrollLeft]).toEqual([0, 0])
    fireEvent.keyDown(grid, { key: 'End', ctrlKey: true })
    // Row 1000 ends at 32,000, the row area is 800 high; the row numbers are 60 wide, the columns 150.
    expect(scroller.scrollTop).toBe(31_200)
    expect(scroller.scrollLeft).toBe(60 + 1500 - 400)
    const last = rowsShown().at(-1) as HTMLElement
    expect(last.getAttribute('aria-rowindex')).toBe('1000')
    expect(within(last).getAllByRole('gridcell').at(-1)?.getAttribute('aria-selected')).toBe('true')
    fireEvent.keyDown(grid, { key: 'Home', ctrlKey: true })
    expect([scroller.scrollTop, scroller.scrollLeft]).toEqual([0, 60])
  })
})

describe('TableView grouped', () => {
  const groupsAt: GroupEntry[] = [
    { key: 'x', label: 'x', count: 1234, rowIndices: [0, 2], expanded: false },
    { key: 'y', label: 'y', count: 2, rowIndices: [1, 3], expanded: false },
  ]

  /** A data state whose group expansion works, as a hook of the view. */
  function useGroupedTable(table: TableData): TableData {
    const [groups, setGroups] = useState<readonly GroupEntry[]>(groupsAt)
    return {
      ...table,
      groups,
      toggleGroupExpanded: (index) =>
        setGroups((previous) => previous.map((group, i) => (i === index ? { ...group, expanded: !group.expanded } : group))),
    }
  }

  it('starts with every group closed and opens one on a click, numbering its rows by view position', () => {
    const table = fakeTable(4, ['g'], {
      pipeline: { sorts: [], filters: [], groups: [{ column: 'g' }] },
      getRow: (position) => ({ g: `row ${position}` }),
    })
    useTableDataMock.mockImplementation(() => useGroupedTable(table))
    render(<TableView data={bytes} />)
    expect(rowsShown().map((row) => row.textContent)).toEqual([`▸x(${(1234).toLocaleString()})`, '▸y(2)'])
    expect(table.ensureIndices).not.toHaveBeenCalled()
    expect(headerTexts()).toEqual(['g▦'])
    fireEvent.click(rowsShown()[1])
    expect(rowsShown()[1].textContent).toBe('▾y(2)')
    expect(rowNumbers().slice(2)).toEqual(['2', '4'])
    expect(rowsShown().slice(2).map((row) => row.getAttribute('aria-rowindex'))).toEqual(['2', '4'])
    expect(table.ensureIndices).toHaveBeenLastCalledWith([1, 3])
  })

  it('cuts a group label as long as a nested value\'s JSON text with an ellipsis', () => {
    const label = `{"text":"${'x'.repeat(5_000)}"}`
    const table = fakeTable(1, ['g'], {
      pipeline: { sorts: [], filters: [], groups: [{ column: 'g' }] },
      groups: [{ key: { text: 'x'.repeat(5_000) }, label, count: 1, rowIndices: [0], expanded: false }],
    })
    showTable(table)
    expect(rowsShown()[0].textContent).toBe(`▸${label.slice(0, 4_000)}…(1)`)
  })
})

describe('TableView with many columns', () => {
  const namesOf = (count: number) => Array.from({ length: count }, (_, i) => `c${i}`)

  /** A row whose value under `c<i>` is "<position>:<i>", made on demand: 100,000 keys a row would cost the test its time. */
  function wideRow(position: number): RowObject {
    const valueAt = (key: string | symbol) => (typeof key === 'string' && /^c\d+$/.test(key) ? `${position}:${key.slice(1)}` : undefined)
    return new Proxy({}, {
      get: (_, key) => valueAt(key),
      has: (_, key) => valueAt(key) !== undefined,
      getOwnPropertyDescriptor: (_, key) => {
        const value = valueAt(key)
        return value === undefined ? undefined : { value, enumerable: true, configurable: true, writable: false }
      },
    }) as RowObject
  }

  const showWide = (columns: number, rows = 1000) => showTable(fakeTable(rows, namesOf(columns), { getRow: wideRow }))
  const scrollSideways = (left: number) => {
    const scroller = scrollElement()
    scroller.scrollLeft = left
    fireEvent.scroll(scroller)
  }
  const cellsOfRow = (row: HTMLElement) => within(row).getAllByRole('gridcell')
  const colIndices = (row: HTMLElement) => cellsOfRow(row).map((cell) => Number(cell.getAttribute('aria-colindex')))

  // A 1,200-wide view over 150-wide columns after the 60-wide row numbers: 8 columns meet it, 3 more render on each side.
  it.each([
    { columns: 20, cellsPerRow: 11 },
    { columns: 2000, cellsPerRow: 11 },
    { columns: 100_000, cellsPerRow: 11 },
  ])('renders as many cells for $columns columns as the view holds', ({ columns, cellsPerRow }) => {
    showWide(columns)
    const grid = screen.getByRole('grid')
    expect(grid.getAttribute('aria-colcount')).toBe(String(columns))
    expect(screen.getAllByRole('columnheader')).toHaveLength(cellsPerRow)
    expect(rowsShown()).toHaveLength(35)
    expect(grid.querySelectorAll('[role=gridcell]')).toHaveLength(35 * cellsPerRow)
    expect(colIndices(rowsShown()[0])).toEqual(Array.from({ length: cellsPerRow }, (_, i) => i + 1))
    // The spacer keeps the width of every column, so the scroll bar spans them all.
    const spacer = rowsShown()[0].parentElement?.parentElement as HTMLElement
    expect(spacer.style.width).toBe(`${columns * 150 + 60}px`)
  })

  it('renders the columns scrolled to, after an empty width where the ones left of them stand', () => {
    showWide(2000)
    scrollSideways(60 + 150 * 1000)
    const row = rowsShown()[0]
    expect(colIndices(row)).toEqual(Array.from({ length: 14 }, (_, i) => 998 + i))
    expect(cellsOfRow(row)[3].textContent).toBe('0:1000')
    const gap = cellsOfRow(row)[0].previousElementSibling as HTMLElement
    expect(gap.style.width).toBe(`${997 * 150}px`)
    expect(screen.getAllByRole('columnheader')[3].title).toBe('c1000')
  })

  it('shows the last column\'s values at the right end of 100,000 columns', () => {
    showWide(100_000)
    scrollSideways(60 + 150 * 100_000 - 1200)
    const row = rowsShown()[0]
    expect(colIndices(row).at(-1)).toBe(100_000)
    expect(cellsOfRow(row).at(-1)?.textContent).toBe('0:99999')
    expect(screen.getAllByRole('columnheader').at(-1)?.title).toBe('c99999')
  })

  it('moves a dragged column beyond the columns rendered when the drag began, keeping its header rendered', () => {
    showWide(2000)
    const first = screen.getAllByRole('columnheader')[0]
    fireEvent.dragStart(first)
    scrollSideways(60 + 150 * 2000 - 1200)
    // The dragged header still stands, so that its drag can end.
    expect(screen.getAllByRole('columnheader')[0]).toBe(first)
    const endZone = screen.getByRole('grid').querySelector('[data-end-zone]') as HTMLElement
    // Behind the last header, where the empty width of the columns not rendered ends.
    expect((endZone.previousElementSibling as HTMLElement).title).toBe('c1999')
    fireEvent.dragOver(endZone)
    fireEvent.dragEnd(first)
    const headers = screen.getAllByRole('columnheader')
    expect(headers.at(-1)?.title).toBe('c0')
    expect(cellsOfRow(rowsShown()[0]).at(-1)?.textContent).toBe('0:0')
  })

  it('draws on a scroll step only the cells it brings into view, and on a move of the active cell only the two it concerns', () => {
    // The data layer hands out the same record for a row while its block stays stored.
    const stored = new Map<number, RowObject>()
    const storedRow = (position: number) => stored.get(position) ?? stored.set(position, wideRow(position)).get(position)
    showTable(fakeTable(1000, namesOf(2000), { getRow: storedRow }))
    const drawn = vi.mocked(cellText)
    const scroller = scrollElement()
    drawn.mockClear()
    scroller.scrollTop = 32
    fireEvent.scroll(scroller)
    // One row comes into the rendered range below; the others stay as they were.
    expect(rowsShown().at(-1)?.getAttribute('aria-rowindex')).toBe('36')
    expect(drawn).toHaveBeenCalledTimes(11)
    drawn.mockClear()
    scrollSideways(40)
    expect(drawn).not.toHaveBeenCalled()
    // 150 px further one more column comes in at the right: its cells alone are drawn.
    scrollSideways(190)
    expect(colIndices(rowsShown()[0]).at(-1)).toBe(12)
    expect(drawn).toHaveBeenCalledTimes(rowsShown().length)
    const grid = screen.getByRole('grid')
    fireEvent.keyDown(grid, { key: 'ArrowDown' })
    drawn.mockClear()
    // The active cell moves within a row: the cell it leaves and the one it comes to are drawn again.
    fireEvent.keyDown(grid, { key: 'ArrowRight' })
    expect(drawn).toHaveBeenCalledTimes(2)
  })

  it('scrolls sideways to a cell that a key moves to and renders it', () => {
    showWide(2000)
    const grid = screen.getByRole('grid')
    fireEvent.keyDown(grid, { key: 'ArrowDown' })
    fireEvent.keyDown(grid, { key: 'End' })
    expect(scrollElement().scrollLeft).toBe(60 + 150 * 2000 - 1200)
    const selected = grid.querySelector('[aria-selected=true]') as HTMLElement
    expect(selected.getAttribute('aria-colindex')).toBe('2000')
    expect(selected.textContent).toBe('0:1999')
  })

  it.each([
    ['through the loading state', true],
    ['straight from the other summary', false],
  ])('starts a file opened over another at its first row and column, drawn, with no active cell, no menu and the grid focused (%s)', (_name, loads) => {
    columnMenuMock.mockImplementation(() => <div role="menu" />)
    const before = fakeTable(5000, namesOf(2000), {
      getRow: wideRow,
      pipeline: { sorts: [{ column: 'c0', direction: 'asc' }], filters: [], groups: [{ column: 'c1' }] },
    })
    const { rerender } = showTable(before)
    const scroller = scrollElement()
    scroller.scrollTop = 32 * 3000
    fireEvent.scroll(scroller)
    scrollSideways(15_000)
    fireEvent.click(within(rowsShown()[4]).getAllByRole('gridcell')[2])
    fireEvent.contextMenu(screen.getAllByRole('columnheader')[1], { clientX: 30, clientY: 30 })
    expect(screen.getByRole('grid').querySelector('[aria-selected=true]')).not.toBeNull()
    expect(screen.getByRole('menu')).toBeTruthy()
    ;(document.activeElement as HTMLElement | null)?.blur()
    if (loads) {
      useTableDataMock.mockReturnValue(fakeTable(0, [], { metadata: null, loading: true }))
      rerender(<TableView data={bytes} />)
    }
    const after = fakeTable(300, namesOf(300), { getRow: wideRow })
    useTableDataMock.mockReturnValue(after)
    rerender(<TableView data={bytes} />)
    const grid = screen.getByRole('grid')
    expect(screen.getAllByRole('columnheader')[0].title).toBe('c0')
    expect(rowNumbers()[0]).toBe('1')
    expect(cellsOfRow(rowsShown()[0])[0].textContent).toBe('0:0')
    expect(colIndices(rowsShown()[0])[0]).toBe(1)
    expect(grid.querySelector('[aria-selected=true]')).toBeNull()
    expect(screen.queryByRole('menu')).toBeNull()
    expect(document.activeElement).toBe(grid)
    expect([scrollElement().scrollTop, scrollElement().scrollLeft]).toEqual([0, 0])
    // Only the new file's first rows were asked for.
    expect(vi.mocked(after.ensureRange).mock.calls.every(([start]) => start === 0)).toBe(true)
    // The keys reach the grid and start at the first cell.
    fireEvent.keyDown(grid, { key: 'ArrowDown' })
    expect(grid.querySelector('[aria-selected=true]')?.getAttribute('aria-colindex')).toBe('1')
    expect(grid.querySelector('[aria-selected=true]')?.closest('[role=row]')?.getAttribute('aria-rowindex')).toBe('1')
  })

  it('resizes a column and moves the columns after it', () => {
    showWide(2000)
    scrollSideways(60 + 150 * 1000)
    const header = screen.getAllByRole('columnheader')[3]
    expect(header.title).toBe('c1000')
    fireEvent.mouseDown(within(header).getByRole('separator'), { clientX: 500 })
    fireEvent.mouseMove(document, { clientX: 600 })
    fireEvent.mouseUp(document)
    expect(screen.getAllByRole('columnheader')[3].style.width).toBe('250px')
    expect(cellsOfRow(rowsShown()[0])[3].style.width).toBe('250px')
    const spacer = rowsShown()[0].parentElement?.parentElement as HTMLElement
    expect(spacer.style.width).toBe(`${2000 * 150 + 100 + 60}px`)
  })
})

describe('TableView with a huge cell', () => {
  it('puts a bounded prefix of the text into the page', () => {
    const huge = 'x'.repeat(50 * 1024 * 1024)
    showTable(fakeTable(3, ['a', 'b'], { getRow: (position) => ({ a: position === 1 ? huge : 'short', b: [huge] }) }))
    const [first, second] = rowsShown().map((row) => within(row).getAllByRole('gridcell'))
    expect(first[0].textContent).toBe('short')
    expect(second[0].textContent).toBe(`${'x'.repeat(4000)}…`)
    expect(second[1].textContent).toBe(`["${'x'.repeat(3998)}…`)
  })
})
