// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import userEvent from '@testing-library/user-event'
import type { AsyncBuffer } from '../parquet/index.js'
import type { MetadataSummary } from '../table/index.js'
import { tableOutcomes, tableRenders, summaryOf } from '../../test/fakeTableView.js'
import { toolbarFacts } from '../../test/shellQueries.js'
import { type OpenResult, ViewerShell } from './ViewerShell.js'

vi.mock('../table/view/index.js', () => import('../../test/fakeTableView.js'))

afterEach(() => {
  cleanup()
  tableRenders.length = 0
})

const parquetFile = (name: string, size = 3) => new File([new Uint8Array(size)], name)
const sourceOf = (byteLength: number): AsyncBuffer => ({ byteLength, slice: () => new ArrayBuffer(0) })
const zone = () => screen.getByRole('button', { name: 'Drop a parquet file here or click to select' })
const dragOverShown = () => zone().style.borderColor === '#6366f1'
const drop = (...files: File[]) => fireEvent.drop(zone(), { dataTransfer: { files } })

function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (error: Error) => void
  const promise = new Promise<T>((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

describe('the drop road', () => {
  it('opens a dropped .parquet file with its name, its size badge and then its stats', async () => {
    render(<ViewerShell onRequestOpen={async () => null} />)
    const file = parquetFile('sales.parquet', 1_280)
    tableOutcomes.set(file, summaryOf(1_234_567, 1_234))
    drop(file)
    expect(await screen.findByText('1,234,567')).toBeTruthy()
    expect(toolbarFacts()).toEqual({ name: 'sales.parquet', badge: '1.3 KB', stats: '·1,234,567rows·1234cols' })
    expect(tableRenders.at(-1)?.file).toBe(file)
    expect(tableRenders.at(-1)?.source).toBeUndefined()
  })

  it.each([
    ['a CSV file before a Parquet file', [parquetFile('a.csv'), parquetFile('b.parquet')]],
    ['an ending in capitals', [parquetFile('LOUD.PARQUET')]],
    ['an ending that only resembles it', [parquetFile('a.parquet.csv')]],
    ['no file at all', []],
  ])('ignores a drop of %s', (_, files) => {
    render(<ViewerShell onRequestOpen={async () => null} />)
    drop(...files)
    expect(toolbarFacts()).toBeNull()
    expect(zone()).toBeTruthy()
  })

  it('shows the drag-over look while a drag is over the zone and clears it on leave and drop', () => {
    render(<ViewerShell onRequestOpen={async () => null} />)
    fireEvent.dragOver(zone())
    expect(dragOverShown()).toBe(true)
    fireEvent.dragLeave(zone())
    expect(dragOverShown()).toBe(false)
    fireEvent.dragOver(zone())
    drop(parquetFile('x.csv'))
    expect(dragOverShown()).toBe(false)
  })
})

describe('the host\'s drop road', () => {
  it('a drop without files opens the host\'s dropped file with its name, its size badge and then its stats', async () => {
    const source = sourceOf(2_048)
    tableOutcomes.set(source, summaryOf(3, 11))
    const onRequestDropped = vi.fn(async (): Promise<OpenResult> => ({ source, name: 'dropped.parquet', size: 2_048 }))
    render(<ViewerShell onRequestOpen={async () => null} onRequestDropped={onRequestDropped} />)
    drop()
    expect(await screen.findByText('11')).toBeTruthy()
    expect(onRequestDropped).toHaveBeenCalledTimes(1)
    expect(toolbarFacts()).toEqual({ name: 'dropped.parquet', badge: '2.0 KB', stats: '·3rows·11cols' })
    expect(tableRenders.at(-1)?.source).toBe(source)
  })

  it.each([
    ['nothing to open', () => Promise.resolve(null)],
    ['a failed request', () => Promise.reject(new Error('Command get_dropped_file_path not found'))],
  ])('%s changes nothing', async (_, onRequestDropped) => {
    render(<ViewerShell onRequestOpen={async () => null} onRequestDropped={onRequestDropped} />)
    const before = document.body.innerHTML
    drop()
    await act(async () => {})
    expect(document.body.innerHTML).toBe(before)
  })

  it('is not asked for a drop that carries a file, nor for any drop while a file is open', async () => {
    const onRequestDropped = vi.fn(async () => null)
    render(<ViewerShell onRequestOpen={async () => null} onRequestDropped={onRequestDropped} />)
    drop(parquetFile('a.csv'))
    drop(parquetFile('b.parquet'))
    await screen.findByText('b.parquet')
    // With a file open there is no drop zone: a drop on the table asks nothing either.
    fireEvent.drop(screen.getByRole('grid'), { dataTransfer: { files: [] } })
    await act(async () => {})
    expect(onRequestDropped).not.toHaveBeenCalled()
  })
})

describe('the open request road', () => {
  const zoneOpeners: [string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>][] = [
    ['the Open button', (user) => user.click(screen.getByRole('button', { name: 'Open file' }))],
    ['a click on the drop zone', (user) => user.click(zone())],
    ['Enter on the drop zone', async (user) => {
      zone().focus()
      await user.keyboard('{Enter}')
    }],
    ['Space on the drop zone', async (user) => {
      zone().focus()
      await user.keyboard(' ')
    }],
    ['the "Choose file" button', (user) => user.click(screen.getByRole('button', { name: 'Choose file' }))],
  ]

  it.each(zoneOpeners)('%s asks once and opens the picked file with its name and no badge', async (_, press) => {
    const user = userEvent.setup()
    const source = sourceOf(10)
    tableOutcomes.set(source, summaryOf(42, 3))
    const onRequestOpen = vi.fn(async (): Promise<OpenResult> => ({ source, name: 'picked.parquet' }))
    render(<ViewerShell onRequestOpen={onRequestOpen} />)
    await press(user)
    expect(await screen.findByText('42')).toBeTruthy()
    expect(onRequestOpen).toHaveBeenCalledTimes(1)
    expect(toolbarFacts()).toEqual({ name: 'picked.parquet', badge: null, stats: '·42rows·3cols' })
    expect(tableRenders.at(-1)?.source).toBe(source)
  })

  it('replaces a dropped file: the badge goes, the name changes, and stats wait for the new summary', async () => {
    const user = userEvent.setup()
    const source = sourceOf(10)
    const later = deferred<MetadataSummary>()
    tableOutcomes.set(source, later.promise)
    render(<ViewerShell onRequestOpen={async () => ({ source, name: 'next.parquet' })} />)
    const file = parquetFile('dropped.parquet', 2_048)
    tableOutcomes.set(file, summaryOf(5, 2))
    drop(file)
    await screen.findByText('5')
    await user.click(screen.getByRole('button', { name: 'Open file' }))
    expect(toolbarFacts()).toEqual({ name: 'next.parquet', badge: null, stats: null })
    await act(async () => later.resolve(summaryOf(1_000, 7)))
    expect(toolbarFacts()).toEqual({ name: 'next.parquet', badge: null, stats: '·1,000rows·7cols' })
    expect(tableRenders.at(-1)?.file).toBeUndefined()
  })

  it.each([
    ['a cancelled dialog', () => Promise.resolve(null)],
    ['a failed request', () => Promise.reject(new Error('Command plugin:dialog|open not allowed by ACL'))],
  ])('%s changes nothing', async (_, onRequestOpen) => {
    const user = userEvent.setup()
    render(<ViewerShell onRequestOpen={onRequestOpen} />)
    const file = parquetFile('kept.parquet', 100)
    tableOutcomes.set(file, summaryOf(9, 1))
    drop(file)
    await screen.findByText('9')
    const before = document.body.innerHTML
    await user.click(screen.getByRole('button', { name: 'Open file' }))
    await act(async () => {})
    expect(document.body.innerHTML).toBe(before)
  })

  it('without an open request, the Open button picks a local file that opens as a drop', async () => {
    const user = userEvent.setup()
    const { container } = render(<ViewerShell />)
    const picker = container.querySelector<HTMLInputElement>('input[type="file"][accept=".parquet"]')!
    const click = vi.spyOn(picker, 'click')
    await user.click(screen.getByRole('button', { name: 'Open file' }))
    expect(click).toHaveBeenCalled()
    await user.upload(picker, parquetFile('local.parquet', 10))
    expect(toolbarFacts()).toEqual({ name: 'local.parquet', badge: '10 B', stats: null })
  })
})

describe('the command-line road', () => {
  it('shows an empty name and no badge, and does not come back after a close', async () => {
    const user = userEvent.setup()
    const source = sourceOf(10)
    tableOutcomes.set(source, summaryOf(3, 2))
    const { rerender } = render(<ViewerShell onRequestOpen={async () => null} />)
    expect(toolbarFacts()).toBeNull()
    rerender(<ViewerShell onRequestOpen={async () => null} initialSource={source} />)
    expect(await screen.findByText('3')).toBeTruthy()
    expect(toolbarFacts()).toEqual({ name: '', badge: null, stats: '·3rows·2cols' })
    await user.click(screen.getByRole('button', { name: 'Close file' }))
    rerender(<ViewerShell onRequestOpen={async () => null} initialSource={source} />)
    expect(toolbarFacts()).toBeNull()
    expect(zone()).toBeTruthy()
  })
})

describe('the toolbar', () => {
  it('closes to a fresh drop zone', async () => {
    const user = userEvent.setup()
    render(<ViewerShell onRequestOpen={async () => null} />)
    fireEvent.dragOver(zone())
    drop(parquetFile('a.parquet'))
    await user.click(screen.getByRole('button', { name: 'Close file' }))
    expect(toolbarFacts()).toBeNull()
    expect(screen.queryByRole('grid')).toBeNull()
    expect(dragOverShown()).toBe(false)
  })

  it('keeps the about popover on a press inside it and closes it on a press outside', async () => {
    const user = userEvent.setup()
    render(<ViewerShell onRequestOpen={async () => null} />)
    await user.click(screen.getByRole('button', { name: 'About Tabrin' }))
    await user.click(screen.getByText('A fast, lightweight Parquet file viewer.'))
    expect(screen.getByText('v0.1.0')).toBeTruthy()
    await user.click(zone().parentElement!)
    expect(screen.queryByText('Tabrin')).toBeNull()
  })

  it('does nothing on Settings', async () => {
    const user = userEvent.setup()
    const onRequestOpen = vi.fn(async () => null)
    render(<ViewerShell onRequestOpen={onRequestOpen} />)
    const before = document.body.innerHTML
    await user.click(screen.getByRole('button', { name: 'Settings' }))
    expect(document.body.innerHTML).toBe(before)
    expect(onRequestOpen).not.toHaveBeenCalled()
  })

  it('lays its style over the root and hands other props on to the table, filling the area', () => {
    const source = sourceOf(1)
    render(<ViewerShell initialSource={source} columns={['b', 'a']} style={{ height: '50vh', color: 'red' }} className="outer" />)
    const root = screen.getByRole('grid').closest('.outer') as HTMLElement
    expect([root.style.height, root.style.color, root.style.background]).toEqual(['50vh', 'red', '#ffffff'])
    expect(tableRenders.at(-1)).toMatchObject({ columns: ['b', 'a'], style: { height: '100%', width: '100%' } })
    expect(tableRenders.at(-1)?.className).toBeUndefined()
  })
})
