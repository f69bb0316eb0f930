// @vitest-environment happy-dom
import { readFileSync } from 'node:fs'
import { URL as NodeURL, fileURLToPath } from 'node:url'
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { stubClientHeight } from '../../../test/clientHeight.js'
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
