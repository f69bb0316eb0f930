// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react'
import userEvent from '@testing-library/user-event'
import { fireDragOver } from '../../test/dragOver.js'
import { fakeHost, type FakeHostOptions } from '../../test/fakeHost.js'
import { fallbackOutcome, summaryOf, tableRenders } from '../../test/fakeTableView.js'
import { toolbarFacts } from '../../test/shellQueries.js'
import { DesktopApp } from './DesktopApp.js'

vi.mock('../table/view/index.js', () => import('../../test/fakeTableView.js'))

const dialogCall = 'plugin:dialog|open {"options":{"multiple":false,"filters":[{"name":"Parquet","extensions":["parquet"]}]}}'

function withHost(options: FakeHostOptions) {
  const host = fakeHost(new Uint8Array(64), options)
  window.__TABRIN_BRIDGE__ = host.bridge
  return host
}

// Lets the pending host commands of the mount answer.
const settle = () => act(async () => {
  for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0))
})

const zoneShown = () => screen.queryByRole('button', { name: 'Drop a parquet file here or click to select' }) !== null

beforeEach(() => {
  fallbackOutcome.current = summaryOf(2_500, 4)
})

afterEach(() => {
  cleanup()
  delete window.__TABRIN_BRIDGE__
  tableRenders.length = 0
})

describe('DesktopApp', () => {
  it('asks once for the command-line file and opens it without a name or badge', async () => {
    const host = withHost({ cliPath: '/data/cli.parquet' })
    render(<DesktopApp />)
    expect(await screen.findByText('2,500')).toBeTruthy()
    expect(host.commands).toEqual(['get_cli_file_path {}', 'plugin:fs|stat {"path":"/data/cli.parquet"}'])
    expect(toolbarFacts()).toEqual({ name: '', badge: null, stats: '·2,500rows·4cols' })
    const root = screen.getByRole('grid').closest<HTMLElement>('[style*="100vh"]')!
    expect(root.style.fontFamily.replaceAll("'", '')).toBe('Inter, system-ui, sans-serif')
  })

  it.each([
    ['no command-line file', { cliPath: null }],
    ['an empty path', { cliPath: '' }],
    ['a path that does not exist', {
      cliPath: '/nowhere.parquet',
      failing: { 'plugin:fs|stat': 'failed to get metadata of path: /nowhere.parquet with error: No such file or directory (os error 2)' },
    }],
    ['a failed command', { failing: { get_cli_file_path: 'Command get_cli_file_path not found' } }],
  ])('leaves the drop zone with %s', async (_, options: FakeHostOptions) => {
    withHost(options)
    render(<DesktopApp />)
    await settle()
    expect(zoneShown()).toBe(true)
    expect(toolbarFacts()).toBeNull()
  })

  it('does not bring the command-line file back after it is closed', async () => {
    const user = userEvent.setup()
    withHost({ cliPath: '/data/cli.parquet' })
    render(<DesktopApp />)
    await screen.findByText('2,500')
    await user.click(screen.getByRole('button', { name: 'Close file' }))
    await settle()
    expect(zoneShown()).toBe(true)
  })

  it('opens the host\'s dropped file, with its name and size, when a drop reaches the zone without files', async () => {
    const host = withHost({ droppedPath: '/home/ana/dropped.parquet' })
    render(<DesktopApp />)
    await settle()
    fireEvent.drop(screen.getByRole('button', { name: 'Drop a parquet file here or click to select' }), { dataTransfer: { files: [] } })
    expect(await screen.findByText('2,500')).toBeTruthy()
    expect(host.commands).toEqual(['get_cli_file_path {}', 'get_dropped_file_path {}', 'plugin:fs|stat {"path":"/home/ana/dropped.parquet"}'])
    expect(toolbarFacts()).toEqual({ name: 'dropped.parquet', badge: '64 B', stats: '·2,500rows·4cols' })
  })

  it.each([
    ['Ctrl+O', '{Control>}o{/Control}', true],
    ['Ctrl+Alt+O', '{Control>}{Alt>}o{/Alt}{/Control}', true],
    ['Ctrl+Shift+O', '{Control>}{Shift>}O{/Shift}{/Control}', false],
    ['O alone', 'o', false],
  ])('%s (%s) opening the dialog: %s', async (_, keys, opens) => {
    const user = userEvent.setup()
    const host = withHost({ picked: 'C:\\Users\\ana\\rows.parquet' })
    render(<DesktopApp />)
    await settle()
    await user.keyboard(keys)
    await settle()
    expect(host.commands.includes(dialogCall)).toBe(opens)
    expect(toolbarFacts()).toEqual(opens ? { name: 'rows.parquet', badge: null, stats: '·2,500rows·4cols' } : null)
  })

  it('takes Ctrl+O in a text field and keeps the web view from handling it', async () => {
    const user = userEvent.setup()
    const host = withHost({ picked: null })
    render(
      <>
        <input aria-label="note" />
        <DesktopApp />
      </>,
    )
    await settle()
    await user.click(screen.getByRole('textbox', { name: 'note' }))
    await user.keyboard('{Control>}o{/Control}')
    const press = new KeyboardEvent('keydown', { key: 'o', ctrlKey: true, bubbles: true, cancelable: true })
    screen.getByRole('textbox', { name: 'note' }).dispatchEvent(press)
    await settle()
    expect(press.defaultPrevented).toBe(true)
    expect(host.commands.filter((c) => c === dialogCall)).toHaveLength(2)
    expect(zoneShown()).toBe(true)
  })

  it('stops listening for Ctrl+O when unmounted', async () => {
    const user = userEvent.setup()
    const host = withHost({ picked: null })
    const { unmount } = render(<DesktopApp />)
    await settle()
    unmount()
    await user.keyboard('{Control>}o{/Control}')
    await settle()
    expect(host.commands).toEqual(['get_cli_file_path {}'])
  })

  it('takes a drag over the drop zone alone: anywhere else, the toolbar and an open file\'s grid among them, it is refused', async () => {
    const user = userEvent.setup()
    withHost({ cliPath: null })
    render(<DesktopApp />)
    await settle()
    const zone = screen.getByRole('button', { name: 'Drop a parquet file here or click to select' })
    expect(fireDragOver(zone)).toEqual({ cancelled: true, dropEffect: 'copy' })
    const refused = { cancelled: true, dropEffect: 'none' }
    expect(fireDragOver(screen.getByRole('button', { name: 'Open file' }))).toEqual(refused)
    expect(fireDragOver(document.body)).toEqual(refused)
    fireEvent.drop(zone, { dataTransfer: { files: [new File(['PAR1'], 'a.parquet')] } })
    expect(fireDragOver(await screen.findByRole('grid'))).toEqual(refused)
    await user.click(screen.getByRole('button', { name: 'Close file' }))
    expect(fireDragOver(screen.getByRole('button', { name: 'Drop a parquet file here or click to select' }))).toEqual({ cancelled: true, dropEffect: 'copy' })
  })
})
