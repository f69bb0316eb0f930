import { URL as NodeURL, fileURLToPath } from 'node:url'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { countingSource, fileBytes } from '../../test/bytes.js'
import { controlledSource } from '../../test/controlledSource.js'
import { chunkFailingSource } from '../../test/failingSource.js'
import { largeRowGroupsFile, slabEdgeFile, wideNames, wideRowsFile } from '../../test/tableFiles.js'
import type { AsyncBuffer } from '../parquet/source.js'
import { initialReadSize } from '../parquet/source.js'
import { readRowWindow, readWholeColumns } from './access/dataAccess.js'
import { sharedMetadata } from './access/sourceTables.js'
import type { TableData, TableDataInputs } from './tableData.js'
import {
  createTableDataState,
  initialPublishedState,
  type PublishedChange,
  type PublishedState,
  tableDataOf,
} from './tableDataState.js'

const fixturePath = (name: string) => fileURLToPath(new NodeURL(`../../build/fixtures/${name}`, import.meta.url))

// The reads stay real; the spies only count them.
vi.mock('./access/dataAccess.js', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./access/dataAccess.js')>()
  return { ...actual, readRowWindow: vi.fn(actual.readRowWindow), readWholeColumns: vi.fn(actual.readWholeColumns) }
})

const windowReads = () => vi.mocked(readRowWindow).mock.calls.map(([, options]) => options?.offset ?? 0)
const windowReadColumns = () => vi.mocked(readRowWindow).mock.calls.map(([, options]) => [options?.offset ?? 0, options?.columns])
const columnReads = () => vi.mocked(readWholeColumns).mock.calls.map(([, names]) => [...names])

const until = (condition: () => boolean) => vi.waitFor(() => expect(condition()).toBe(true), { timeout: 30_000 })

/**
 * A table data state whose steps run as `useTableData` runs them for inputs that never change:
 * the first update runs the source step, and every update the pipeline step when the published
 * source, summary, row count or pipeline it rendered with changed. The publish spy keeps the
 * published state and asks for an update, which runs after the caller's synchronous work, as in
 * React; `act` runs it at once.
 */
function renderTable(inputs: TableDataInputs) {
  let state: PublishedState = initialPublishedState
  let shown: { state: PublishedState, data: TableData } | null = null
  let pending = true
  let opened = false
  let stepped: readonly unknown[] | null = null
  const update = () => {
    const rendered = [state.status.source, state.status.metadata, state.status.totalRows, state.pipeline]
    table.setColumns(inputs.columns)
    if (!opened) {
      opened = true
      table.openSource(inputs)
    }
    if (stepped === null || rendered.some((value, k) => value !== stepped?.[k])) {
      stepped = rendered
      void table.pipelineStep()
    }
  }
  const flush = () => {
    while (pending) {
      pending = false
      update()
    }
  }
  const publish = vi.fn((change: PublishedChange) => {
    state = change(state)
    if (pending) return
    pending = true
    queueMicrotask(flush)
  })
  const table = createTableDataState(publish, () => Date.now())
  flush()
  return {
    /** The record the hook would give for the latest published state. */
    current(): TableData {
      if (shown?.state !== state) shown = { state, data: tableDataOf(table.operations, state) }
      return shown.data
    },
    act(work: () => void) {
      work()
      flush()
    },
  }
}

async function openTable(source: AsyncBuffer) {
  const table = renderTable({ source })
  await until(() => table.current().metadata !== null)
  return table
}

let largeBytes: Uint8Array = new Uint8Array()
let wideBytes: Uint8Array = new Uint8Array()
beforeAll(async () => {
  largeBytes = fileBytes(await largeRowGroupsFile())
  wideBytes = fileBytes(await wideRowsFile())
})

beforeEach(() => {
  // Blocks take their load time from a fake clock, which only the waits and the tests move.
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.mocked(readRowWindow).mockClear()
  vi.mocked(readWholeColumns).mockClear()
})

afterEach(() => {
  vi.useRealTimers()
})

describe('opening', () => {
  it('publishes the summary, having read the footer once and only block 0\'s row groups', async () => {
    const file = controlledSource(largeBytes)
    const table = renderTable({ source: file.source })
    expect(table.current()).toMatchObject({ loading: true, metadata: null, totalRows: 0, error: null })
    await until(() => table.current().metadata !== null)
    expect(table.current()).toMatchObject({ loading: false, error: null, totalRows: 20_000, filteredRowCount: 20_000 })
    table.act(() => table.current().ensureRange(0, 40))
    await until(() => table.current().getRow(39) !== undefined)
    expect(table.current().getRow(0)).toEqual({ id: 0n, text: expect.stringMatching(/^t-/), amount: 0 })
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
    const table = renderTable({ source })
    await until(() => !table.current().loading)
    expect(table.current()).toMatchObject({ metadata: null, totalRows: 0, error, filteredRowCount: 0 })
    table.act(() => table.current().toggleSort('id'))
    expect(table.current().computing).toBe(false)
    expect(columnReads()).toEqual([])
  })

  it('opens nothing without an input, or for a URL', async () => {
    const table = renderTable({ url: 'https://example.invalid/a.parquet' })
    await until(() => !table.current().loading)
    expect(table.current()).toMatchObject({ metadata: null, error: null, totalRows: 0 })
  })

  it('never runs an input of 0 rows, whatever the pipeline', async () => {
    const table = await openTable(countingSource(fileBytes(fixturePath('empty.parquet'))))
    table.act(() => {
      table.current().toggleSort('int_col')
      table.current().setFilter({ column: 'int_col', operator: 'is_null', value: null })
    })
    expect(table.current()).toMatchObject({ computing: false, filteredRowCount: 0 })
    expect(table.current().pipeline.sorts).toHaveLength(1)
    expect(columnReads()).toEqual([])
  })
})

describe('loading blocks', () => {
  it.each([
    { start: 499, end: 501, blocks: [0, 500] },
    { start: 0, end: 0, blocks: [0] },
    { start: 1000, end: 2001, blocks: [1000, 1500, 2000] },
  ])('ensureRange($start, $end) reads the windows at $blocks', async ({ start, end, blocks }) => {
    const table = await openTable(controlledSource(largeBytes).source)
    table.act(() => table.current().ensureRange(start, end))
    table.act(() => table.current().ensureRange(start, end))
    await until(() => blocks.every((offset) => table.current().getRow(offset) !== undefined))
    expect(windowReads()).toEqual(blocks)
  })

  it.each([
    { name: 'a range past the last row', ask: (t: TableData) => t.ensureRange(20_000, 2_000_000) },
    { name: 'an empty range at the row count', ask: (t: TableData) => t.ensureRange(20_000, 20_000) },
    { name: 'positions past the last row', ask: (t: TableData) => t.ensureIndices([20_000, 25_000, 1_999_999]) },
  ])('reads and stores nothing for $name', async ({ ask }) => {
    const table = await openTable(controlledSource(largeBytes).source)
    table.act(() => ask(table.current()))
    table.act(() => table.current().ensureRange(19_990, 2_000_000))
    await until(() => table.current().getRow(19_999) !== undefined)
    await new Promise((resolve) => setTimeout(resolve, 0))
    expect(windowReads()).toEqual([19_500])
    expect(table.current().getRow(20_000)).toBeUndefined()
  })

  it('trims the first of eleven stored blocks, however recently it was read', async () => {
    const table = await openTable(controlledSource(largeBytes).source)
    for (let b = 0; b < 11; b++) {
      vi.setSystemTime(b * 1_000)
      table.act(() => table.current().ensureRange(b * 500, b * 500 + 1))
      await until(() => table.current().getRow(b * 500) !== undefined)
      if (b < 10) expect(table.current().getRow(0)).toBeDefined()
    }
    expect(table.current().getRow(0)).toBeUndefined()
    expect(table.current().getRow(500)).toEqual(expect.objectContaining({ id: 500n }))
  })

  it('reads a block whose read failed once again by columns, storing every value', async () => {
    const file = controlledSource(largeBytes)
    const table = await openTable(file.source)
    file.failNextRead()
    table.act(() => table.current().ensureRange(0, 10))
    await until(() => table.current().getRow(0) !== undefined)
    expect(table.current().getRow(0)).toEqual({ id: 0n, text: expect.stringMatching(/^t-/), amount: 0 })
    expect(table.current().getRowFailure(0)).toBeUndefined()
    expect(windowReads()).toEqual([0, 0, 0])
  })

  it('stores a failed block as failed, and reads it again only once it has been trimmed', async () => {
    const failing = ['id', 'text', 'amount'].map((column) => ({ column, rowGroups: [0] }))
    const file = await chunkFailingSource(largeBytes, failing, 'parquet damaged chunk')
    const table = await openTable(file.source)
    table.act(() => table.current().ensureRange(0, 10))
    await until(() => table.current().getRowFailure(0) !== undefined)
    expect(table.current().getRowFailure(499)).toEqual({ message: 'parquet damaged chunk', columns: null })
    expect(table.current().getRow(0)).toBeUndefined()
    const reads = windowReads().length
    table.act(() => table.current().ensureRange(0, 10))
    expect(windowReads()).toHaveLength(reads)
    for (let b = 5; b < 15; b++) {
      table.act(() => table.current().ensureRange(b * 500, b * 500 + 1))
      await until(() => table.current().getRow(b * 500) !== undefined)
    }
    expect(table.current().getRowFailure(0)).toBeUndefined()
    table.act(() => table.current().ensureRange(0, 10))
    await until(() => table.current().getRowFailure(0) !== undefined)
    expect(windowReads().filter((offset) => offset === 0)).toHaveLength(2 * reads)
  })

  it.each([
    { order: 'in file order', sorts: [], first: 2000, at: (row: number) => row },
    { order: 'through a view sorted down', sorts: [{ column: 'id', direction: 'desc' as const }], first: 17_500, at: (row: number) => 19_999 - row },
  ])('marks a chunk that fails only on its own row group\'s rows of a block that straddles two, $order', async ({ sorts, first, at }) => {
    // Row group 1 holds rows 2,048 to 4,095: the block of rows 2,000 to 2,499 straddles groups 0 and 1.
    const message = 'parquet damaged chunk'
    const file = await chunkFailingSource(largeBytes, [{ column: 'text', rowGroups: [1] }], message)
    const table = await openTable(file.source)
    if (sorts.length > 0) {
      table.act(() => table.current().setSort(sorts))
      await until(() => table.current().filteredRowCount === 20_000 && table.current().pipeline.sorts.length > 0 && !table.current().computing)
    }
    table.act(() => table.current().ensureRange(first, first + 500))
    await until(() => table.current().getRow(first) !== undefined)
    const expected = await readRowWindow(controlledSource(largeBytes).source, { offset: 2047, limit: 1 })
    expect(table.current().getRow(at(2047))).toEqual(expected.rows[0])
    expect(table.current().getRowFailure(at(2047))).toBeUndefined()
    expect(table.current().getRow(at(2048))).toEqual({ id: 2048n, amount: 2048 % 97 })
    expect(table.current().getRowFailure(at(2048))).toEqual({ message, columns: new Map([['text', message]]) })
    expect(table.current().getRowFailure(at(2000))).toBeUndefined()
    expect(table.current().getRowFailure(at(2499))).toEqual({ message, columns: new Map([['text', message]]) })
  })

  it('starts a block again at once when a pipeline step makes its load stale', async () => {
    const file = controlledSource(largeBytes)
    const table = await openTable(file.source)
    file.hold()
    table.act(() => table.current().ensureRange(0, 10))
    // Both edits before the next update: the step meets an empty pipeline, which stales the load.
    table.act(() => {
      table.current().setFilter({ column: 'id', operator: 'eq', value: 1n })
      table.current().removeFilter('id')
    })
    table.act(() => table.current().ensureRange(0, 10))
    file.release()
    await until(() => table.current().getRow(0) !== undefined)
    expect(windowReads()).toEqual([0, 0])
  })
})

describe('the pipeline', () => {
  it('takes several edits before one update, building each on the latest', async () => {
    const table = await openTable(controlledSource(largeBytes).source)
    table.act(() => {
      table.current().toggleSort('id')
      table.current().toggleSort('amount')
      table.current().toggleSort('id')
      table.current().setFilter({ column: 'id', operator: 'lt', value: 5n })
      table.current().setFilter({ column: 'amount', operator: 'gte', value: 0 })
      table.current().setFilter({ column: 'id', operator: 'lt', value: 1234n })
    })
    const current = table.current()
    expect(current.pipeline.sorts).toEqual([{ column: 'id', direction: 'desc' }, { column: 'amount', direction: 'asc' }])
    expect([current.getSortPriority('id'), current.getSortPriority('amount'), current.getSortDirection('text')]).toEqual([1, 2, null])
    expect(current.pipeline.filters.map((filter) => filter.column)).toEqual(['amount', 'id'])
    expect(current.getFilter('id')?.value).toBe(1234n)
    await until(() => !table.current().computing)
    expect(table.current().filteredRowCount).toBe(1234)
    // Block 2 of the 1,234-row view covers positions 1,000 to 1,233.
    table.act(() => table.current().ensureRange(1000, 1234))
    await until(() => table.current().getRow(1000) !== undefined)
    expect(table.current().getRow(1000)?.id).toBe(233n)
    expect(table.current().getRow(1233)?.id).toBe(0n)
    expect(table.current().getRow(1234)).toBeUndefined()
  })

  it('reads both group columns whole while only the first groups, and toggles a group open', async () => {
    const table = await openTable(controlledSource(largeBytes).source)
    table.act(() => {
      table.current().toggleGroup('amount')
      table.current().toggleGroup('id')
    })
    await until(() => table.current().groups.length > 0)
    expect(columnReads()).toEqual([['amount', 'id']])
    const { groups } = table.current()
    expect(groups).toHaveLength(97)
    expect(groups[0]).toMatchObject({ label: '0', count: 207, expanded: false })
    table.act(() => {
      table.current().toggleGroupExpanded(1)
      table.current().toggleGroupExpanded(97)
    })
    expect(table.current().groups[1].expanded).toBe(true)
    expect(table.current().groups[0]).toBe(groups[0])
    table.act(() => table.current().ensureIndices([groups[1].rowIndices[0]]))
    await until(() => table.current().getRow(groups[1].rowIndices[0]) !== undefined)
    expect(table.current().getRow(groups[1].rowIndices[0])?.amount).toBe(1)
  })

  it('gives no rows and starts no reads while computing, then reads through the new view', async () => {
    const file = controlledSource(largeBytes)
    const table = await openTable(file.source)
    table.act(() => table.current().ensureRange(0, 10))
    await until(() => table.current().getRow(0) !== undefined)
    file.hold()
    table.act(() => table.current().toggleSort('id'))
    table.act(() => table.current().toggleSort('id'))
    const tick = table.current().renderTick
    expect(table.current()).toMatchObject({ computing: true, filteredRowCount: 20_000 })
    expect(table.current().getRow(0)).toBeUndefined()
    table.act(() => table.current().ensureRange(0, 10))
    expect(windowReads()).toEqual([0])
    file.release()
    await until(() => !table.current().computing)
    expect(table.current().renderTick).not.toBe(tick)
    table.act(() => table.current().ensureRange(0, 10))
    await until(() => table.current().getRow(0) !== undefined)
    expect(table.current().getRow(0)?.id).toBe(19_999n)
    expect(columnReads()).toEqual([['id'], ['id']])
  })

  it('shows a row of a failed range read as an empty record with its failure, without reading it again', async () => {
    const failing = ['text', 'amount'].map((column) => ({ column, rowGroups: [9] }))
    const file = await chunkFailingSource(largeBytes, failing, 'parquet damaged chunk')
    const table = await openTable(file.source)
    table.act(() => table.current().setSort([{ column: 'id', direction: 'desc' }]))
    await until(() => table.current().filteredRowCount === 20_000 && !table.current().computing)
    table.act(() => table.current().ensureRange(0, 10))
    await until(() => table.current().getRow(0) !== undefined)
    expect(table.current().getRow(0)).toEqual({ id: 19_999n })
    const message = 'parquet damaged chunk'
    expect(table.current().getRowFailure(0)).toEqual({
      message, columns: new Map([['text', message], ['amount', message]]),
    })
    table.act(() => table.current().ensureRange(0, 10))
    expect(windowReadColumns()).toEqual([[19_500, undefined], [19_500, ['id', 'text']], [19_500, ['id']], [19_500, ['text']], [19_500, ['amount']]])
  })

  it('keeps the cached rows of a block that its own read trims from the row cache', async () => {
    const table = await openTable(controlledSource(largeBytes).source)
    table.act(() => table.current().setFilter({ column: 'id', operator: 'lt', value: 5234n }))
    await until(() => table.current().filteredRowCount === 5234)
    // Blocks 0 to 10 fill the row cache past 5,000, trimming part of block 0's rows and then
    // block 0 from the block table; reading block 0 again trims the rest of its old rows.
    for (const b of [...Array.from({ length: 11 }, (_, k) => k), 0]) {
      table.act(() => table.current().ensureRange(b * 500, b * 500 + 1))
      await until(() => table.current().getRow(b * 500 + 1) !== undefined)
    }
    const rows = Array.from({ length: 500 }, (_, k) => table.current().getRow(k)?.id)
    expect(rows).toEqual(Array.from({ length: 500 }, (_, k) => BigInt(k)))
  })

  it('keeps a cached row\'s failure as long as the row, though rows whose every column failed fill the failures', async () => {
    // c64 fails in row group 0, c64 and c65 in row groups 1 to 6: row 0 is cached with c65 and its
    // failure, the rows of the later groups lie only in the failures of their slab.
    const message = 'parquet damaged chunk'
    const failing = [{ column: 'c64', rowGroups: [0, 1, 2, 3, 4, 5, 6] }, { column: 'c65', rowGroups: [1, 2, 3, 4, 5, 6] }]
    const file = await chunkFailingSource(fileBytes(await slabEdgeFile()), failing, message)
    const table = await openTable(file.source)
    table.act(() => table.current().toggleSort('c0'))
    await until(() => table.current().filteredRowCount === 14_000 && !table.current().computing)
    const visit = async (b: number) => {
      table.act(() => {
        table.current().ensureColumns(['c0', 'c64'])
        table.current().ensureRange(b * 500, b * 500 + 1)
      })
      await until(() => table.current().holdsColumn(b * 500, 'c0') && table.current().holdsColumn(b * 500, 'c64'))
    }
    const marked = { message, columns: new Map([['c64', message]]) }
    await visit(0)
    expect(table.current().getRow(0)).toMatchObject({ c0: 0, c63: 63, c65: 65 })
    expect(table.current().getRowFailure(0)).toEqual(marked)
    for (let b = 4; b <= 27; b++) await visit(b)
    expect(table.current().getRowFailure(27 * 500)?.columns).toEqual(new Map([['c64', message], ['c65', message]]))
    await visit(0)
    expect(table.current().getRow(0)).toMatchObject({ c0: 0, c65: 65 })
    expect(table.current().getRow(0)).not.toHaveProperty('c64')
    expect(table.current().getRowFailure(0)).toEqual(marked)
  })

  it('shares the column cache between runs and value lists, reading nothing twice', async () => {
    const file = controlledSource(largeBytes)
    const table = await openTable(file.source)
    table.act(() => table.current().toggleSort('amount'))
    await until(() => table.current().filteredRowCount === 20_000 && !table.current().computing)
    const readsAfterRun = file.calls.length
    table.act(() => table.current().toggleSort('amount'))
    await until(() => !table.current().computing)
    const values = await table.current().getUniqueValues('amount')
    expect(values).toHaveLength(97)
    expect(values.slice(0, 3)).toEqual([0, 1, 2])
    await expect(table.current().getUniqueValues('amount')).resolves.toBe(values)
    const ids = await table.current().getUniqueValues('id')
    expect(ids).toHaveLength(500)
    const readsAfterValueList = file.calls.length
    table.act(() => table.current().setSort([{ column: 'id', direction: 'desc' }]))
    await until(() => !table.current().computing)
    expect(table.current().pipeline.sorts).toEqual([{ column: 'id', direction: 'desc' }])
    expect(columnReads()).toEqual([['amount'], ['id']])
    expect(file.calls.length).toBe(readsAfterValueList)
    expect(readsAfterValueList).toBeGreaterThan(readsAfterRun)
  })

  it('gives every distinct value of a column beside its list of 500, and the filter that drops one keeps the others', async () => {
    const table = await openTable(controlledSource(largeBytes).source)
    const choices = await table.current().getValueChoices('id')
    expect([choices.values.length, choices.column.length, choices.distinct?.length]).toEqual([500, 20_000, 20_000])
    await expect(table.current().getUniqueValues('id')).resolves.toBe(choices.values)
    table.act(() => table.current().setFilter({ column: 'id', operator: 'not_in', value: ['15', '19999'] }))
    await until(() => table.current().filteredRowCount === 19_998)
    expect(columnReads()).toEqual([['id']])
  })

  it('keeps the previous view after a failed run, and reads a failed value list again', async () => {
    const file = controlledSource(largeBytes)
    const table = await openTable(file.source)
    table.act(() => table.current().setFilter({ column: 'id', operator: 'lt', value: 10n }))
    await until(() => table.current().filteredRowCount === 10)
    file.failNextRead()
    table.act(() => table.current().setSort([{ column: 'text', direction: 'asc' }]))
    await until(() => !table.current().computing)
    expect(table.current().filteredRowCount).toBe(10)
    // The pipeline goes back to the one whose view is in force.
    expect(table.current().pipeline.sorts).toEqual([])
    expect(table.current().pipeline.filters).toHaveLength(1)
    expect(table.current().runError).toBe('read failed')
    table.act(() => table.current().ensureRange(0, 10))
    await until(() => table.current().getRow(9) !== undefined)
    expect(table.current().getRow(9)?.id).toBe(9n)
    file.failNextRead()
    await expect(table.current().getUniqueValues('amount')).rejects.toThrow('read failed')
    const again = await table.current().getUniqueValues('amount')
    expect(again).toHaveLength(97)
  })

  it('resets the pipeline and the computed data, keeping the source', async () => {
    const table = await openTable(controlledSource(largeBytes).source)
    table.act(() => table.current().setFilter({ column: 'id', operator: 'lt', value: 10n }))
    await until(() => table.current().filteredRowCount === 10)
    await table.current().getUniqueValues('id')
    const tick = table.current().renderTick
    table.act(() => table.current().resetAll())
    expect(table.current()).toMatchObject({ computing: false, filteredRowCount: 20_000, groups: [], totalRows: 20_000 })
    expect(table.current().pipeline).toEqual({ sorts: [], filters: [], groups: [] })
    expect(table.current().renderTick).toBeGreaterThan(tick)
    await table.current().getUniqueValues('id')
    expect(columnReads()).toEqual([['id'], ['id']])
  })
})

describe('a wide file, read by slabs of the columns shown', () => {
  // 1,200 rows of c0 to c199: slabs 0 to 2 of 64 columns, slab 3 of the last 8.
  const slab = (s: number) => wideNames.slice(s * 64, s * 64 + 64)
  const valueAt = (row: number, column: number) => row * 1000 + column
  const rowOf = (row: number, slabs: readonly number[]) =>
    Object.fromEntries(slabs.flatMap(slab).map((name) => [name, valueAt(row, Number(name.slice(1)))]))
  /** The values the stored rows hold, counted over every position. */
  const storedValues = (table: TableData) => {
    let count = 0
    for (let p = 0; p < 1200; p++) count += Object.keys(table.getRow(p) ?? {}).length
    return count
  }
  const show = (table: ReturnType<typeof renderTable>, columns: readonly string[], start = 0, end = 10) =>
    table.act(() => {
      table.current().ensureColumns(columns)
      table.current().ensureRange(start, end)
    })

  it('reads a narrow file whole, as one slab, whatever columns are shown', async () => {
    const table = await openTable(controlledSource(largeBytes).source)
    show(table, ['amount'])
    await until(() => table.current().getRow(0) !== undefined)
    expect(table.current().getRow(0)).toEqual({ id: 0n, text: expect.stringMatching(/^t-/), amount: 0 })
    expect(windowReadColumns()).toEqual([[0, undefined]])
  })

  it.each([
    { name: 'nothing named', shown: [], slabs: [0] },
    { name: 'the first columns', shown: ['c0', 'c5'], slabs: [0] },
    { name: 'columns across a slab edge', shown: ['c62', 'c63', 'c64'], slabs: [0, 1] },
    { name: 'the last column', shown: ['c199'], slabs: [3] },
  ])('reads only the slabs of $name', async ({ shown, slabs }) => {
    const table = await openTable(controlledSource(wideBytes).source)
    show(table, shown)
    await until(() => table.current().getRow(9) !== undefined && slabs.every((s) => Object.hasOwn(table.current().getRow(9)!, slab(s)[0])))
    expect(windowReadColumns()).toEqual(slabs.map((s) => [0, slab(s)]))
    expect(table.current().getRow(9)).toEqual(rowOf(9, slabs))
  })

  it('reads on a sideways scroll only the slab it lacks, showing the values it has meanwhile', async () => {
    const file = controlledSource(wideBytes)
    const table = await openTable(file.source)
    show(table, ['c0', 'c10'])
    await until(() => table.current().getRow(0) !== undefined)
    const before = table.current().getRow(0)
    // Within the slab: nothing new is read, and the row keeps its record.
    show(table, ['c20', 'c30'])
    expect(windowReadColumns()).toHaveLength(1)
    file.hold()
    show(table, ['c60', 'c70'])
    expect(windowReadColumns()).toEqual([[0, slab(0)], [0, slab(1)]])
    expect(table.current().getRow(0)).toBe(before)
    expect(Object.hasOwn(table.current().getRow(0)!, 'c64')).toBe(false)
    const tick = table.current().renderTick
    file.release()
    await until(() => table.current().renderTick !== tick)
    expect(table.current().getRow(0)).toEqual(rowOf(0, [0, 1]))
    expect(table.current().getRowFailure(0)).toBeUndefined()
  })

  it('drops the slabs far from the ones shown, so stored values stay bounded by the slabs near them', async () => {
    const table = await openTable(controlledSource(wideBytes).source)
    show(table, ['c0'], 0, 1200)
    await until(() => table.current().getRow(1199) !== undefined)
    expect(storedValues(table.current())).toBe(1200 * 64)
    // Slab 3 shown: slab 2 beside it may stay, slab 0 goes at once.
    show(table, ['c199'], 0, 1200)
    expect(storedValues(table.current())).toBe(0)
    await until(() => Object.hasOwn(table.current().getRow(1199) ?? {}, 'c199'))
    expect(storedValues(table.current())).toBe(1200 * 8)
    show(table, ['c130'], 0, 1200)
    await until(() => Object.hasOwn(table.current().getRow(1199) ?? {}, 'c130'))
    expect(storedValues(table.current())).toBe(1200 * (64 + 8))
    expect(table.current().getRow(700)).toEqual(rowOf(700, [2, 3]))
    show(table, ['c0'], 0, 1200)
    await until(() => Object.hasOwn(table.current().getRow(1199) ?? {}, 'c0'))
    expect(storedValues(table.current())).toBe(1200 * 64)
    expect(table.current().getRow(700)).toEqual(rowOf(700, [0]))
    expect(windowReadColumns().filter(([, columns]) => columns === undefined)).toEqual([])
  })

  it('reads a sorted view\'s rows by slabs too, and lets the far slabs of its row cache go', async () => {
    const table = await openTable(controlledSource(wideBytes).source)
    table.act(() => table.current().setSort([{ column: 'c0', direction: 'desc' }]))
    await until(() => table.current().filteredRowCount === 1200 && !table.current().computing)
    show(table, ['c0'])
    await until(() => table.current().getRow(0) !== undefined)
    expect(table.current().getRow(0)).toEqual(rowOf(1199, [0]))
    show(table, ['c100'])
    await until(() => Object.hasOwn(table.current().getRow(0) ?? {}, 'c100'))
    expect(table.current().getRow(499)).toEqual(rowOf(700, [0, 1]))
    show(table, ['c199'])
    await until(() => Object.hasOwn(table.current().getRow(0) ?? {}, 'c199'))
    expect(table.current().getRow(0)).toEqual(rowOf(1199, [3]))
    // Slab 0 went from the row cache with the block: it is read again, alone.
    vi.mocked(readRowWindow).mockClear()
    show(table, ['c0'])
    await until(() => Object.hasOwn(table.current().getRow(0) ?? {}, 'c0'))
    expect(windowReadColumns()).toEqual([[700, slab(0)]])
    expect(table.current().getRow(0)).toEqual(rowOf(1199, [0]))
  })

  it.each([
    { name: 'one column of a slab', failing: ['c70'], failed: ['c70'] },
    { name: 'a whole slab', failing: slab(1), failed: slab(1) },
  ])('names the columns of $name that fail, showing the other slabs\' values', async ({ failing, failed }) => {
    const message = 'parquet damaged chunk'
    const file = await chunkFailingSource(wideBytes, failing.map((column) => ({ column, rowGroups: [0] })), message)
    const table = await openTable(file.source)
    show(table, ['c60', 'c70'])
    await until(() => table.current().getRowFailure(0) !== undefined && Object.hasOwn(table.current().getRow(0) ?? {}, 'c0'))
    const expected = rowOf(0, [0, 1])
    for (const name of failed) delete expected[name]
    expect(table.current().getRow(0)).toEqual(expected)
    expect(table.current().getRowFailure(0)).toEqual({ message, columns: new Map(failed.map((name) => [name, message])) })
  })

  it('shows a block whose every slab failed alike as failed whole', async () => {
    const message = 'parquet damaged chunk'
    const failing = slab(0).concat(slab(1)).map((column) => ({ column, rowGroups: [0] }))
    const file = await chunkFailingSource(wideBytes, failing, message)
    const table = await openTable(file.source)
    show(table, ['c60', 'c70'])
    await until(() => table.current().getRowFailure(0) !== undefined)
    await until(() => table.current().getRowFailure(0)?.columns === null)
    expect(table.current().getRowFailure(0)).toEqual({ message, columns: null })
    expect(table.current().getRow(0)).toBeUndefined()
  })

  it('stores nothing of a slab read whose generation passed, and reads it again', async () => {
    const file = controlledSource(wideBytes)
    const table = await openTable(file.source)
    show(table, ['c0'])
    await until(() => table.current().getRow(0) !== undefined)
    file.hold()
    show(table, ['c64'])
    table.act(() => {
      table.current().setFilter({ column: 'c0', operator: 'eq', value: 1 })
      table.current().removeFilter('c0')
    })
    // The empty pipeline after no view keeps the stored slab 0; slab 1 is read again.
    show(table, ['c64'])
    file.release()
    await until(() => Object.hasOwn(table.current().getRow(0) ?? {}, 'c64'))
    expect(windowReadColumns()).toEqual([[0, slab(0)], [0, slab(1)], [0, slab(1)]])
    expect(table.current().getRow(0)).toEqual(rowOf(0, [0, 1]))
  })
})
