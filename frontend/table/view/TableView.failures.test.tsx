// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { fileBytes } from '../../../test/bytes.js'
import { stubClientHeight } from '../../../test/clientHeight.js'
import { chunkFailingSource, type FailingChunks } from '../../../test/failingSource.js'
import { largeRowGroupsFile } from '../../../test/tableFiles.js'
import { readRowWindow, readWholeColumns } from '../access/dataAccess.js'
import { TableView } from './TableView.js'

// The reads stay real; the spies only count them.
vi.mock('../access/dataAccess.js', async (importOriginal) => {
  const actual = await importOriginal<typeof import('../access/dataAccess.js')>()
  return { ...actual, readRowWindow: vi.fn(actual.readRowWindow), readWholeColumns: vi.fn(actual.readWholeColumns) }
})

/** The window reads so far: first row and the columns asked for (none: every column). */
const windowReads = () => vi.mocked(readRowWindow).mock.calls.map(([, options]) => [options?.offset ?? 0, options?.columns])

const damaged = 'parquet damaged chunk'
const rows = () => screen.getAllByRole('row')
const cells = (row: HTMLElement) => within(row).getAllByRole('gridcell')
const cellTexts = (row: HTMLElement) => cells(row).map((cell) => cell.textContent)
const headerTexts = () => screen.getAllByRole('columnheader').map((header) => header.textContent)
const skeletons = () => screen.getByRole('grid').querySelectorAll('span[style*="shimmer"]').length
const alertText = () => screen.queryByRole('alert')?.textContent ?? null

/** Lets every pending read and update run: a read started in a loop would show in the counts. */
async function settle() {
  for (let k = 0; k < 20; k++) await act(() => new Promise((resolve) => setTimeout(resolve, 0)))
}

let bytes: Uint8Array = new Uint8Array()
beforeAll(async () => {
  bytes = fileBytes(await largeRowGroupsFile())
})

async function showFailing(failing: readonly FailingChunks[]) {
  const file = await chunkFailingSource(bytes, failing, damaged)
  render(<TableView source={file.source} />)
  await screen.findAllByRole('row')
  return file
}

// An 836-pixel grid shows 25 rows.
stubClientHeight(836)
beforeEach(() => {
  vi.mocked(readRowWindow).mockClear()
  vi.mocked(readWholeColumns).mockClear()
})
afterEach(cleanup)

describe('a failed block read', () => {
  it('shows the other columns\' values and marks the failed column, naming it, read once', async () => {
    await showFailing([{ column: 'text', rowGroups: [0] }])
    await waitFor(() => expect(cellTexts(rows()[0])).toEqual(['0', '⚠', '0']))
    const failed = cells(rows()[0])[1]
    expect(failed.title).toBe(damaged)
    expect(failed.dataset.failed).toBe('true')
    expect(cells(rows()[0])[0].title).toBe('')
    expect(alertText()).toBe(`text: ${damaged}`)
    expect(skeletons()).toBe(0)
    await settle()
    // The whole read, then halves down to the failing column.
    expect(windowReads()).toEqual([[0, undefined], [0, ['id', 'text']], [0, ['id']], [0, ['text']], [0, ['amount']]])
  })

  it('shows every cell of the block as failed, with the message, when every column fails, and reads it no more', async () => {
    await showFailing(['id', 'text', 'amount'].map((column) => ({ column, rowGroups: [0] })))
    await waitFor(() => expect(alertText()).toBe(damaged))
    expect(skeletons()).toBe(0)
    expect(cellTexts(rows()[0])).toEqual(['⚠', '⚠', '⚠'])
    expect(cells(rows()[24]).every((cell) => cell.title === damaged)).toBe(true)
    await settle()
    // Each stored block draws again and asks for its rows again: a failed block stays stored, unread.
    expect(windowReads()).toHaveLength(5)
  })

  it('marks the failed column of the rows of a sorted view, read through scattered reads', async () => {
    await showFailing([{ column: 'text', rowGroups: [9] }])
    await waitFor(() => expect(cellTexts(rows()[0])[0]).toBe('0'))
    const id = screen.getAllByRole('columnheader')[0]
    fireEvent.click(id)
    fireEvent.click(id)
    await waitFor(() => expect(cellTexts(rows()[0])).toEqual(['19999', '⚠', String(19999 % 97)]))
    expect(alertText()).toBe(`text: ${damaged}`)
    expect(skeletons()).toBe(0)
  })
})

describe('a failed run', () => {
  it('shows its message, reads the previous view\'s rows at once, and claims no order', async () => {
    await showFailing([{ column: 'text', rowGroups: [5] }])
    await waitFor(() => expect(cellTexts(rows()[0])[0]).toBe('0'))
    expect(alertText()).toBeNull()
    fireEvent.click(screen.getAllByRole('columnheader')[1])
    await waitFor(() => expect(alertText()).toBe(damaged))
    expect(headerTexts()).toEqual(['id', 'text', 'amount'])
    await waitFor(() => expect(skeletons()).toBe(0))
    expect(cellTexts(rows()[0])[0]).toBe('0')
    expect(vi.mocked(readWholeColumns).mock.calls.map(([, names]) => names)).toEqual([['text']])
    // The next edit of the pipeline clears the message.
    fireEvent.click(screen.getAllByRole('columnheader')[0])
    await waitFor(() => expect(headerTexts()[0]).toBe('id↑'))
    expect(alertText()).toBeNull()
  })

  it('goes back to the sort in force, whose rows show again', async () => {
    await showFailing([{ column: 'text', rowGroups: [5] }])
    const [id, text] = screen.getAllByRole('columnheader')
    fireEvent.click(id)
    fireEvent.click(id)
    await waitFor(() => expect(cellTexts(rows()[0])[0]).toBe('19999'))
    fireEvent.click(text)
    await waitFor(() => expect(alertText()).toBe(damaged))
    expect(headerTexts()).toEqual(['id↓', 'text', 'amount'])
    await waitFor(() => expect(cellTexts(rows()[0])[0]).toBe('19999'))
    expect(skeletons()).toBe(0)
  })
})
