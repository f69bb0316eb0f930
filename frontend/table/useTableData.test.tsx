// @vitest-environment happy-dom
import { act, renderHook, waitFor } from '@testing-library/react'
import { useLayoutEffect } from 'react'
import { URL as NodeURL, fileURLToPath } from 'node:url'
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { countingSource, fileBytes } from '../../test/bytes.js'
import { controlledSource } from '../../test/controlledSource.js'
import { largeRowGroupsFile } from '../../test/tableFiles.js'
import { readRowWindow, readWholeColumns } from './access/dataAccess.js'
import type { TableDataInputs } from './tableData.js'
import { useTableData } from './useTableData.js'

// Node's own URL: the page's one, which this DOM puts in place, makes no file paths.
const fixturePath = (name: string) => fileURLToPath(new NodeURL(`../../build/fixtures/${name}`, import.meta.url))

// The reads stay real; the spies only count them.
vi.mock('./access/dataAccess.js', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./access/dataAccess.js')>()
  return { ...actual, readRowWindow: vi.fn(actual.readRowWindow), readWholeColumns: vi.fn(actual.readWholeColumns) }
})

const windowReads = () => vi.mocked(readRowWindow).mock.calls.map(([, options]) => options?.offset ?? 0)

const until = (condition: () => boolean) => waitFor(() => expect(condition()).toBe(true), { timeout: 30_000 })

function renderTable(inputs: TableDataInputs) {
  return renderHook((props: TableDataInputs) => useTableData(props), { initialProps: inputs })
}

let largeBytes: Uint8Array = new Uint8Array()
beforeAll(async () => {
  largeBytes = fileBytes(await largeRowGroupsFile())
})

beforeEach(() => {
  vi.mocked(readRowWindow).mockClear()
  vi.mocked(readWholeColumns).mockClear()
})

// The state's own cases are in tableDataState.test.ts; here, what the hook adds: when its steps
// run within an update.
describe('the steps of an update', () => {
  it('opens a dropped file and in-memory bytes, the bytes winning over the file', async () => {
    const bytes = fileBytes(fixturePath('row-groups.parquet'))
    const view = renderTable({ file: new Blob([bytes.slice().buffer]) })
    await until(() => view.result.current.totalRows === 10_000)
    view.rerender({ file: new Blob([new Uint8Array(8)]), data: bytes.slice().buffer })
    await until(() => !view.result.current.loading)
    expect(view.result.current).toMatchObject({ totalRows: 10_000, error: null })
  })

  it('drops the run and the block loads of the old input when a new input is taken during the run\'s read', async () => {
    const first = controlledSource(largeBytes)
    const view = renderTable({ source: first.source })
    await until(() => view.result.current.metadata !== null)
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

  it('runs the pipeline step before an effect of the caller that asks for rows', async () => {
    const file = controlledSource(largeBytes)
    let start = 0
    const view = renderHook((props: TableDataInputs) => {
      const table = useTableData(props)
      useLayoutEffect(() => table.ensureRange(start, start + 10))
      return table
    }, { initialProps: { source: file.source } })
    await until(() => view.result.current.getRow(0) !== undefined)
    file.hold()
    // The sort's run starts before the caller asks for block 1 in the same update: no read starts.
    start = 500
    act(() => view.result.current.toggleSort('id'))
    expect(windowReads()).toEqual([0])
    file.release()
    await until(() => !view.result.current.computing && view.result.current.getRow(500) !== undefined)
    expect(view.result.current.getRow(500)?.id).toBe(500n)
  })
})
