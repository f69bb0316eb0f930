// @vitest-environment happy-dom
import { readFileSync } from 'node:fs'
import { URL as NodeURL, fileURLToPath } from 'node:url'
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react'
import userEvent, { type UserEvent } from '@testing-library/user-event'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { stubClientHeight, stubClientWidth } from '../../../test/clientHeight.js'
import type { MetadataSummary } from '../index.js'
import { TableView } from './TableView.js'

// The page's URL class stands in for Node's under happy-dom, and knows no file URLs.
const fixturePath = (name: string) => fileURLToPath(new NodeURL(`../../../build/fixtures/${name}`, import.meta.url))

const bytesOf = (name: string): ArrayBuffer => {
  const file = readFileSync(fixturePath(name))
  return file.buffer.slice(file.byteOffset, file.byteOffset + file.byteLength) as ArrayBuffer
}

const cellTexts = (row: HTMLElement) => within(row).getAllByRole('gridcell').map((cell) => cell.textContent)
const firstRow = () => screen.getAllByRole('row')[0]

// An 836-pixel grid shows 25 rows.
stubClientHeight(836)
stubClientWidth(1200)
afterEach(cleanup)

describe('TableView over real files', () => {
  it('loads a file, tells its summary and shows its first rows', async () => {
    const onMetadataLoad = vi.fn<(summary: MetadataSummary) => void>()
    render(<TableView data={bytesOf('row-groups.parquet')} onMetadataLoad={onMetadataLoad} />)
    expect(screen.getByText('Loading...')).toBeTruthy()
    const grid = await screen.findByRole('grid')
    expect(grid.getAttribute('aria-rowcount')).toBe('10000')
    expect(screen.getAllByRole('columnheader').map((header) => header.title)).toEqual(['id', 'label', 'half'])
    await waitFor(() => expect(cellTexts(firstRow())).toEqual(['0', 'row 0', '0']))
    expect(screen.getAllByRole('row')).toHaveLength(35)
    expect(cellTexts(screen.getAllByRole('row')[3])).toEqual(['3', '∅', '∅'])
    expect(cellTexts(screen.getAllByRole('row')[5])).toEqual(['5', 'row 5', '2.5'])
    expect(onMetadataLoad).toHaveBeenCalledOnce()
    expect(onMetadataLoad.mock.calls[0][0].rowCount).toBe(10000)
  })

  it('numbers the first row of a sorted view 1', async () => {
    render(<TableView data={bytesOf('row-groups.parquet')} />)
    const id = (await screen.findAllByRole('columnheader'))[0]
    fireEvent.click(id)
    fireEvent.click(id)
    await waitFor(() => expect(cellTexts(firstRow())[0]).toBe('9999'))
    expect(id.textContent).toBe('id↓')
    expect(firstRow().firstElementChild?.textContent).toBe('1')
  })

  it('sorts through the column menu opened by a right click, and closes it', async () => {
    render(<TableView data={bytesOf('row-groups.parquet')} />)
    const id = (await screen.findAllByRole('columnheader'))[0]
    fireEvent.contextMenu(id, { clientX: 20, clientY: 20 })
    fireEvent.click(await screen.findByText('Sort descending'))
    await waitFor(() => expect(cellTexts(firstRow())[0]).toBe('9999'))
    expect(screen.queryByText('Sort descending')).toBeNull()
  })

  it('shows nested values as JSON text', async () => {
    render(<TableView data={bytesOf('nested.parquet')} />)
    await waitFor(() => expect(cellTexts(firstRow()).slice(0, 5)).toEqual([
      '0', '[0,1,2]', '["a0","b"]', '[[0],[1,2]]', '{"a":0,"b":"b0"}',
    ]))
    expect(cellTexts(screen.getAllByRole('row')[1]).slice(1, 4)).toEqual(['∅', '∅', '∅'])
  })

  it('shows the header row and no rows for a file of 0 rows', async () => {
    render(<TableView data={bytesOf('empty.parquet')} />)
    const grid = await screen.findByRole('grid')
    expect(grid.getAttribute('aria-rowcount')).toBe('0')
    expect(screen.getAllByRole('columnheader').length).toBeGreaterThan(0)
    expect(screen.queryAllByRole('row')).toHaveLength(0)
  })

  it("shows the reader's message in red for bytes that are not Parquet", async () => {
    render(<TableView data={new TextEncoder().encode('not a parquet file at all').buffer as ArrayBuffer} />)
    const message = await screen.findByText(/^parquet /)
    expect(message.style.color).toMatch(/#ef4444|rgb\(239, 68, 68\)/)
    expect(screen.queryByRole('grid')).toBeNull()
  })
})

describe('TableView with its column menu', () => {
  /** The marked cell as (row number, column number), or null. */
  const marked = () => {
    const cells = screen.queryAllByRole('gridcell').filter((cell) => cell.getAttribute('aria-selected') === 'true')
    if (cells.length !== 1) return null
    return [Number(cells[0].closest('[role=row]')?.getAttribute('aria-rowindex')), Number(cells[0].getAttribute('aria-colindex'))]
  }
  const panelLoaded = async (user: UserEvent) => {
    await user.click(screen.getByRole('menuitem', { name: 'Filter by values...' }))
    await screen.findAllByRole('checkbox')
  }

  it.each<[string, (user: UserEvent) => Promise<void>, string]>([
    ['a menu item', (user) => user.click(screen.getByRole('menuitem', { name: 'Sort descending' })), 'id↓'],
    ['"Apply filter"', async (user) => {
      await panelLoaded(user)
      await user.click(screen.getByRole('button', { name: 'Apply filter' }))
    }, 'id'],
    ['Escape with the panel open', async (user) => {
      await panelLoaded(user)
      await user.keyboard('{Escape}')
    }, 'id'],
    ['Escape in the menu', (user) => user.keyboard('{Escape}'), 'id'],
    ['a press on a cell', (user) => user.click(within(screen.getAllByRole('row')[1]).getAllByRole('gridcell')[0]), 'id'],
  ])('gives the grid the keys back after %s, the active cell where it was', async (_, close, header) => {
    const user = userEvent.setup()
    render(<TableView data={bytesOf('row-groups.parquet')} />)
    await waitFor(() => expect(cellTexts(firstRow())[0]).toBe('0'))
    await user.click(within(screen.getAllByRole('row')[1]).getAllByRole('gridcell')[0])
    await user.keyboard('{ArrowDown}')
    expect(marked()).toEqual([3, 1])
    await user.pointer({ keys: '[MouseRight]', target: screen.getAllByRole('columnheader')[0] })
    await screen.findByRole('menu')
    await close(user)
    expect(screen.queryByRole('menu')).toBeNull()
    expect(document.activeElement).toBe(screen.getByRole('grid'))
    const from = marked()
    expect(from).not.toBeNull()
    await user.keyboard('{ArrowDown}')
    expect(marked()).toEqual([from![0] + 1, 1])
    expect(screen.getAllByRole('columnheader')[0].textContent).toBe(header)
  })

  it('lists the distinct structs of a column apart, and unticking one drops only its rows', async () => {
    const user = userEvent.setup()
    render(<TableView data={bytesOf('nested.parquet')} />)
    await waitFor(() => expect(cellTexts(firstRow())[0]).toBe('0'))
    const header = screen.getAllByRole('columnheader').find((cell) => cell.title === 'simple_struct')!
    await user.pointer({ keys: '[MouseRight]', target: header })
    await user.click(screen.getByRole('menuitem', { name: 'Filter by values...' }))
    await screen.findAllByRole('checkbox')
    // 5,000 rows: a null every fourth row, the other structs all distinct; the list shows 500 of them.
    expect(screen.getByRole('status').textContent).toBe('Showing 500 of 3,751 values')
    await user.type(screen.getByPlaceholderText('Search values...'), '"b4998"')
    const found = screen.getAllByRole('checkbox').map((box) => box.closest('label')?.textContent)
    expect(found).toEqual(['{"a":4998,"b":"b4998"}'])
    await user.click(screen.getByText('{"a":4998,"b":"b4998"}'))
    await user.click(screen.getByRole('button', { name: 'Apply filter' }))
    await waitFor(() => expect(screen.getByRole('grid').getAttribute('aria-rowcount')).toBe('4999'))
  })
})
