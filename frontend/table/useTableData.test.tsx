// @vitest-environment happy-dom
import { act, renderHook, waitFor } from '@testing-library/react'
import { URL as NodeURL, fileURLToPath } from 'node:url'
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { countingSource, fileBytes } from '../../test/bytes.js'
import { chunkFailingSource } from '../../test/failingSource.js'
import { largeRowGroupsFile } from '../../test/tableFiles.js'
import type { AsyncBuffer } from '../parquet/source.js'
import { initialReadSize } from '../parquet/source.js'
import { readRowWindow, readWholeColumns } from './dataAccess.js'
import { sharedMetadata } from './sourceTables.js'
import type { TableData, TableDataInputs } from './tableData.js'
import { useTableData } from './useTableData.js'

// Node's own URL: the page's one, which this DOM puts in place, makes no file paths.
const fixturePath = (name: string) => fileURLToPath(new NodeURL(`../../build/fixtures/${name}`, import.meta.url))

// The reads stay real; the spies only count them.
vi.mock('./dataAccess.js', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./dataAccess.js')>()
  return { ...actual, readRowWindow: vi.fn(actual.readRowWindow), readWholeColumns: vi.fn(actual.readWholeColumns) }
})

const windowReads = () => vi.mocked(readRowWindow).mock.calls.map(([, options]) => options?.offset ?? 0)
const windowReadColumns = () => vi.mocked(readRowWindow).mock.calls.map(([, options]) => [options?.offset ?? 0, options?.columns])
const columnReads = () => vi.mocked(readWholeColumns).mock.calls.map(([, names]) => [...names])

/**
 * A byte source over file bytes that records its reads, can hold them until released, and can
 * throw at once on its next read (a failure the range cache does not keep).
 */
function controlledSource(bytes: Uint8Array) {
  const counted = countingSource(bytes)
  let held: (() => void)[] | null = null
  let failNext = false
  const source: AsyncBuffer = {
    byteLength: bytes.byteLength,
    slice(start, end) {
      if (failNext) {
        failNext = false
        throw new Error('read failed')
      }
      const answer = counted.slice(start, end)
      if (held === null) return answer
      const waiting = held
      return new Promise<ArrayBuffer>((resolve) => waiting.push(() => resolve(answer)))
    },
  }
  return {
    source,
    calls: counted.calls,
    hold: () => { held = [] },
    release: () => {
      const waiting = held ?? []
      held = null
      waiting.forEach((resume) => resume())
    },
    failNextRead: () => { failNext = true },
  }
}

const until = (condition: () => boolean) => waitFor(() => expect(condition()).toBe(true), { timeout: 30_000 })

function renderTable(inputs: TableDataInputs) {
  return renderHook((props: TableDataInputs) => useTableData(props), { initialProps: inputs })
}

async function openTable(source: AsyncBuffer) {
  const view = renderTable({ source })
  await until(() => view.result.current.metadata !== null)
  return view
}

let largeFile = ''
let largeBytes: Uint8Array = new Uint8Array()
beforeAll(async () => {
  largeFile = await largeRowGroupsFile()
  largeBytes = fileBytes(largeFile)
})

beforeEach(() => {
  vi.mocked(readRowWindow).mockClear()
  vi.mocked(readWholeColumns).mockClear()
})

describe('opening', () => {
  it('publishes the summary, having read the footer once and only block 0\'s row groups', async () => {
    const file = controlledSource(largeBytes)
    const view = renderTable({ source: file.source })
    expect(view.result.current).toMatchObject({ loading: true, metadata: null, totalRows: 0, error: null })
    await until(() => view.result.current.metadata !== null)
    expect(view.result.current).toMatchObject({ loading: false, error: null, totalRows: 20_000, filteredRowCount: 20_000 })
    act(() => view.result.current.ensureRange(0, 40))
    await until(() => view.result.current.getRow(39) !== undefined)
    expect(view.result.current.getRow(0)).toEqual({ id: 0n, text: expect.stringMatching(/^t-/), amount: 0 })
    const metadata = await sharedMetadata(file.source)
    const secondGroupStart = Math.min(...metadata.row_groups[1].columns.map(({ meta_data }) =>
      Number(meta_data?.dictionary_page_offset ?? meta_data?.data_page_offset)))
    const size = largeBytes.byteLength
    expect(file.calls.filter(([start]) => start === size - initialReadSize)).toHaveLength(1)
    expect(file.calls.filter(([start]) => start !== size - initialReadSize).every(([, end]) => (end ?? size) <= secondGroupStart)).toBe(true)
  })

  it.each([
    { name: 'a bare-text refusal', source: { byteLength: 1_000_000, slice: () => Promise.reject('refused') }, error: 'Failed to load file' },
    { name: 'a damaged footer', source: countingSource(fileBytes(fixturePath('row-groups.parquet')).map((byte, k, all) => k === all.length - 1 ? 0x30 : byte)), error: 'parquet file invalid (footer != PAR1)' },
    { name: 'an error without text', source: { byteLength: 1_000_000, slice: () => Promise.reject(new Error('')) }, error: '' },
  ])('reports $name as "$error" and runs nothing', async ({ source, error }) => {
    const view = renderTable({ source })
    await until(() => !view.result.current.loading)
    expect(view.result.current).toMatchObject({ metadata: null, totalRows: 0, error, filteredRowCount: 0 })
    act(() => view.result.current.toggleSort('id'))
    expect(view.result.current.computing).toBe(false)
    expect(columnReads()).toEqual([])
  })

  it('opens nothing without an input, or for a URL', async () => {
    const view = renderTable({ url: 'https://example.invalid/a.parquet' })
    await until(() => !view.result.current.loading)
    expect(view.result.current).toMatchObject({ metadata: null, error: null, totalRows: 0 })
  })

  it('opens a dropped file and in-memory bytes, the bytes winning over the file', async () => {
    const bytes = fileBytes(fixturePath('row-groups.parquet'))
    const view = renderTable({ file: new Blob([bytes.slice().buffer]) })
    await until(() => view.result.current.totalRows === 10_000)
    view.rerender({ file: new Blob([new Uint8Array(8)]), data: bytes.slice().buffer })
    await until(() => !view.result.current.loading)
    expect(view.result.current).toMatchObject({ totalRows: 10_000, error: null })
  })

  it('never runs an input of 0 rows, whatever the pipeline', async () => {
    const view = await openTable(countingSource(fileBytes(fixturePath('empty.parquet'))))
    act(() => {
      view.result.current.toggleSort('int_col')
      view.result.current.setFilter({ column: 'int_col', operator: 'is_null', value: null })
    })
    expect(view.result.current).toMatchObject({ computing: false, filteredRowCount: 0 })
    expect(view.result.current.pipeline.sorts).toHaveLength(1)
    expect(columnReads()).toEqual([])
  })
})

describe('loading blocks', () => {
  it.each([
    { start: 499, end: 501, blocks: [0, 500] },
    { start: 0, end: 0, blocks: [0] },
    { start: 1000, end: 2001, blocks: [1000, 1500, 2000] },
  ])('ensureRange($start, $end) reads the windows at $blocks', async ({ start, end, blocks }) => {
    const view = await openTable(controlledSource(largeBytes).source)
    act(() => view.result.current.ensureRange(start, end))
    act(() => view.result.current.ensureRange(start, end))
    await until(() => blocks.every((offset) => view.result.current.getRow(offset) !== undefined))
    expect(windowReads()).toEqual(blocks)
  })

  it.each([
    { name: 'a range past the last row', ask: (t: TableData) => t.ensureRange(20_000, 2_000_000) },
    { name: 'an empty range at the row count', ask: (t: TableData) => t.ensureRange(20_000, 20_000) },
    { name: 'positions past the last row', ask: (t: TableData) => t.ensureIndices([20_000, 25_000, 1_999_999]) },
  ])('reads and stores nothing for $name', async ({ ask }) => {
    const view = await openTable(controlledSource(largeBytes).source)
    act(() => ask(view.result.current))
    act(() => view.result.current.ensureRange(19_990, 2_000_000))
    await until(() => view.result.current.getRow(19_999) !== undefined)
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)))
    expect(windowReads()).toEqual([19_500])
    expect(view.result.current.getRow(20_000)).toBeUndefined()
  })

  it('trims the first of eleven stored blocks, however recently it was read', async () => {
    const view = await openTable(controlledSource(largeBytes).source)
    for (let b = 0; b < 11; b++) {
      act(() => view.result.current.ensureRange(b * 500, b * 500 + 1))
      await until(() => view.result.current.getRow(b * 500) !== undefined)
      if (b < 10) expect(view.result.current.getRow(0)).toBeDefined()
    }
    expect(view.result.current.getRow(0)).toBeUndefined()
    expect(view.result.current.getRow(500)).toEqual(expect.objectContaining({ id: 500n }))
  })

  it('reads a block whose read failed once again by columns, storing every value', async () => {
    const file = controlledSource(largeBytes)
    const view = await openTable(file.source)
    file.failNextRead()
    act(() => view.result.current.ensureRange(0, 10))
    await until(() => view.result.current.getRow(0) !== undefined)
    expect(view.result.current.getRow(0)).toEqual({ id: 0n, text: expect.stringMatching(/^t-/), amount: 0 })
    expect(view.result.current.getRowFailure(0)).toBeUndefined()
    expect(windowReads()).toEqual([0, 0, 0])
  })

  it('stores a failed block as failed, and reads it again only once it has been trimmed', async () => {
    const failing = ['id', 'text', 'amount'].map((column) => ({ column, rowGroups: [0] }))
    const file = await chunkFailingSource(largeBytes, failing, 'parquet damaged chunk')
    const view = await openTable(file.source)
    act(() => view.result.current.ensureRange(0, 10))
    await until(() => view.result.current.getRowFailure(0) !== undefined)
    expect(view.result.current.getRowFailure(499)).toEqual({ message: 'parquet damaged chunk', columns: null })
    expect(view.result.current.getRow(0)).toBeUndefined()
    const reads = windowReads().length
    act(() => view.result.current.ensureRange(0, 10))
    expect(windowReads()).toHaveLength(reads)
    for (let b = 5; b < 15; b++) {
      act(() => view.result.current.ensureRange(b * 500, b * 500 + 1))
      await until(() => view.result.current.getRow(b * 500) !== undefined)
    }
    expect(view.result.current.getRowFailure(0)).toBeUndefined()
    act(() => view.result.current.ensureRange(0, 10))
    await until(() => view.result.current.getRowFailure(0) !== undefined)
    expect(windowReads().filter((offset) => offset === 0)).toHaveLength(2 * reads)
  })

  it('starts a block again at once when a pipeline step makes its load stale', async () => {
    const file = controlledSource(largeBytes)
    const view = await openTable(file.source)
    file.hold()
    act(() => view.result.current.ensureRange(0, 10))
    // Both edits before the next update: the step meets an empty pipeline, which stales the load.
    act(() => {
      view.result.current.setFilter({ column: 'id', operator: 'eq', value: 1n })
      view.result.current.removeFilter('id')
    })
    act(() => view.result.current.ensureRange(0, 10))
    file.release()
    await until(() => view.result.current.getRow(0) !== undefined)
    expect(windowReads()).toEqual([0, 0])
  })
})

describe('the pipeline', () => {
  it('takes several edits before one update, building each on the latest', async () => {
    const view = await openTable(controlledSource(largeBytes).source)
    act(() => {
      view.result.current.toggleSort('id')
      view.result.current.toggleSort('amount')
      view.result.current.toggleSort('id')
      view.result.current.setFilter({ column: 'id', operator: 'lt', value: 5n })
      view.result.current.setFilter({ column: 'amount', operator: 'gte', value: 0 })
      view.result.current.setFilter({ column: 'id', operator: 'lt', value: 1234n })
    })
    const { current } = view.result
    expect(current.pipeline.sorts).toEqual([{ column: 'id', direction: 'desc' }, { column: 'amount', direction: 'asc' }])
    expect([current.getSortPriority('id'), current.getSortPriority('amount'), current.getSortDirection('text')]).toEqual([1, 2, null])
    expect(current.pipeline.filters.map((filter) => filter.column)).toEqual(['amount', 'id'])
    expect(current.getFilter('id')?.value).toBe(1234n)
    await until(() => !view.result.current.computing)
    expect(view.result.current.filteredRowCount).toBe(1234)
    // Block 2 of the 1,234-row view covers positions 1,000 to 1,233.
    act(() => view.result.current.ensureRange(1000, 1234))
    await until(() => view.result.current.getRow(1000) !== undefined)
    expect(view.result.current.getRow(1000)?.id).toBe(233n)
    expect(view.result.current.getRow(1233)?.id).toBe(0n)
    expect(view.result.current.getRow(1234)).toBeUndefined()
  })

  it('reads both group columns whole while only the first groups, and toggles a group open', async () => {
    const view = await openTable(controlledSource(largeBytes).source)
    act(() => {
      view.result.current.toggleGroup('amount')
      view.result.current.toggleGroup('id')
    })
    await until(() => view.result.current.groups.length > 0)
    expect(columnReads()).toEqual([['amount', 'id']])
    const { groups } = view.result.current
    expect(groups).toHaveLength(97)
    expect(groups[0]).toMatchObject({ label: '0', count: 207, expanded: false })
    act(() => {
      view.result.current.toggleGroupExpanded(1)
      view.result.current.toggleGroupExpanded(97)
    })
    expect(view.result.current.groups[1].expanded).toBe(true)
    expect(view.result.current.groups[0]).toBe(groups[0])
    act(() => view.result.current.ensureIndices([groups[1].rowIndices[0]]))
    await until(() => view.result.current.getRow(groups[1].rowIndices[0]) !== undefined)
    expect(view.result.current.getRow(groups[1].rowIndices[0])?.amount).toBe(1)
  })

  it('gives no rows and starts no reads while computing, then reads through the new view', async () => {
    const file = controlledSource(largeBytes)
    const view = await openTable(file.source)
    act(() => view.result.current.ensureRange(0, 10))
    await until(() => view.result.current.getRow(0) !== undefined)
    file.hold()
    act(() => view.result.current.toggleSort('id'))
    act(() => view.result.current.toggleSort('id'))
    const tick = view.result.current.renderTick
    expect(view.result.current).toMatchObject({ computing: true, filteredRowCount: 20_000 })
    expect(view.result.current.getRow(0)).toBeUndefined()
    act(() => view.result.current.ensureRange(0, 10))
    expect(windowReads()).toEqual([0])
    file.release()
    await until(() => !view.result.current.computing)
    expect(view.result.current.renderTick).not.toBe(tick)
    act(() => view.result.current.ensureRange(0, 10))
    await until(() => view.result.current.getRow(0) !== undefined)
    expect(view.result.current.getRow(0)?.id).toBe(19_999n)
    expect(columnReads()).toEqual([['id'], ['id']])
  })

  it('drops the run and the block loads of the old input when a new input is taken during the run\'s read', async () => {
    const first = controlledSource(largeBytes)
    const view = await openTable(first.source)
    first.hold()
    act(() => view.result.current.ensureRange(600, 610))
    act(() => view.result.current.toggleSort('id'))
    act(() => view.result.current.toggleSort('id'))
    const second = countingSource(fileBytes(fixturePath('row-groups.parquet')))
    view.rerender({ source: second })
    expect(view.result.current.pipeline.sorts).toEqual([])
    await until(() => view.result.current.totalRows === 10_000)
    first.release()
    await vi.waitFor(() => expect(vi.mocked(readWholeColumns).mock.settledResults[0]?.type).toBe('fulfilled'), { timeout: 30_000 })
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)))
    expect(view.result.current).toMatchObject({ computing: false, filteredRowCount: 10_000, groups: [] })
    act(() => view.result.current.ensureRange(0, 10))
    await until(() => view.result.current.getRow(0) !== undefined)
    expect(view.result.current.getRow(0)).toEqual({ id: 0n, label: 'row 0', half: 0 })
    expect(view.result.current.getRow(600)).toBeUndefined()
  })

  it('shows a row of a failed range read as an empty record with its failure, without reading it again', async () => {
    const failing = ['text', 'amount'].map((column) => ({ column, rowGroups: [9] }))
    const file = await chunkFailingSource(largeBytes, failing, 'parquet damaged chunk')
    const view = await openTable(file.source)
    act(() => view.result.current.setSort([{ column: 'id', direction: 'desc' }]))
    await until(() => view.result.current.filteredRowCount === 20_000 && !view.result.current.computing)
    act(() => view.result.current.ensureRange(0, 10))
    await until(() => view.result.current.getRow(0) !== undefined)
    expect(view.result.current.getRow(0)).toEqual({ id: 19_999n })
    const message = 'parquet damaged chunk'
    expect(view.result.current.getRowFailure(0)).toEqual({
      message, columns: new Map([['text', message], ['amount', message]]),
    })
    act(() => view.result.current.ensureRange(0, 10))
    expect(windowReadColumns()).toEqual([[19_500, undefined], [19_500, ['id', 'text']], [19_500, ['id']], [19_500, ['text']], [19_500, ['amount']]])
  })

  it('keeps the cached rows of a block that its own read trims from the row cache', async () => {
    const view = await openTable(controlledSource(largeBytes).source)
    act(() => view.result.current.setFilter({ column: 'id', operator: 'lt', value: 5234n }))
    await until(() => view.result.current.filteredRowCount === 5234)
    // Blocks 0 to 10 fill the row cache past 5,000, trimming part of block 0's rows and then
    // block 0 from the block table; reading block 0 again trims the rest of its old rows.
    for (const b of [...Array.from({ length: 11 }, (_, k) => k), 0]) {
      act(() => view.result.current.ensureRange(b * 500, b * 500 + 1))
      await until(() => view.result.current.getRow(b * 500 + 1) !== undefined)
    }
    const rows = Array.from({ length: 500 }, (_, k) => view.result.current.getRow(k)?.id)
    expect(rows).toEqual(Array.from({ length: 500 }, (_, k) => BigInt(k)))
  })

  it('shares the column cache between runs and value lists, reading nothing twice', async () => {
    const file = controlledSource(largeBytes)
    const view = await openTable(file.source)
    act(() => view.result.current.toggleSort('amount'))
    await until(() => view.result.current.filteredRowCount === 20_000 && !view.result.current.computing)
    const readsAfterRun = file.calls.length
    act(() => view.result.current.toggleSort('amount'))
    await until(() => !view.result.current.computing)
    const values = await act(() => view.result.current.getUniqueValues('amount'))
    expect(values).toHaveLength(97)
    expect(values.slice(0, 3)).toEqual([0, 1, 2])
    await expect(view.result.current.getUniqueValues('amount')).resolves.toBe(values)
    const ids = await act(() => view.result.current.getUniqueValues('id'))
    expect(ids).toHaveLength(500)
    const readsAfterValueList = file.calls.length
    act(() => view.result.current.setSort([{ column: 'id', direction: 'desc' }]))
    await until(() => !view.result.current.computing)
    expect(view.result.current.pipeline.sorts).toEqual([{ column: 'id', direction: 'desc' }])
    expect(columnReads()).toEqual([['amount'], ['id']])
    expect(file.calls.length).toBe(readsAfterValueList)
    expect(readsAfterValueList).toBeGreaterThan(readsAfterRun)
  })

  it('gives every distinct value of a column beside its list of 500, and the filter that drops one keeps the others', async () => {
    const view = await openTable(controlledSource(largeBytes).source)
    const choices = await act(() => view.result.current.getValueChoices('id'))
    expect([choices.values.length, choices.column.length, choices.distinct?.length]).toEqual([500, 20_000, 20_000])
    await expect(view.result.current.getUniqueValues('id')).resolves.toBe(choices.values)
    act(() => view.result.current.setFilter({ column: 'id', operator: 'not_in', value: ['15', '19999'] }))
    await until(() => view.result.current.filteredRowCount === 19_998)
    expect(columnReads()).toEqual([['id']])
  })

  it('keeps the previous view after a failed run, and reads a failed value list again', async () => {
    const file = controlledSource(largeBytes)
    const view = await openTable(file.source)
    act(() => view.result.current.setFilter({ column: 'id', operator: 'lt', value: 10n }))
    await until(() => view.result.current.filteredRowCount === 10)
    file.failNextRead()
    act(() => view.result.current.setSort([{ column: 'text', direction: 'asc' }]))
    await until(() => !view.result.current.computing)
    expect(view.result.current.filteredRowCount).toBe(10)
    // The pipeline goes back to the one whose view is in force.
    expect(view.result.current.pipeline.sorts).toEqual([])
    expect(view.result.current.pipeline.filters).toHaveLength(1)
    expect(view.result.current.runError).toBe('read failed')
    act(() => view.result.current.ensureRange(0, 10))
    await until(() => view.result.current.getRow(9) !== undefined)
    expect(view.result.current.getRow(9)?.id).toBe(9n)
    file.failNextRead()
    await expect(view.result.current.getUniqueValues('amount')).rejects.toThrow('read failed')
    const again = await act(() => view.result.current.getUniqueValues('amount'))
    expect(again).toHaveLength(97)
  })

  it('resets the pipeline and the computed data, keeping the source', async () => {
    const view = await openTable(controlledSource(largeBytes).source)
    act(() => view.result.current.setFilter({ column: 'id', operator: 'lt', value: 10n }))
    await until(() => view.result.current.filteredRowCount === 10)
    await act(() => view.result.current.getUniqueValues('id'))
    const tick = view.result.current.renderTick
    act(() => view.result.current.resetAll())
    expect(view.result.current).toMatchObject({ computing: false, filteredRowCount: 20_000, groups: [], totalRows: 20_000 })
    expect(view.result.current.pipeline).toEqual({ sorts: [], filters: [], groups: [] })
    expect(view.result.current.renderTick).toBeGreaterThan(tick)
    await act(() => view.result.current.getUniqueValues('id'))
    expect(columnReads()).toEqual([['id'], ['id']])
  })
})
