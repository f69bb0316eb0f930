// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react'
import userEvent from '@testing-library/user-event'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../parquet/columnValue.js'
import { type FilterCondition, distinctKey } from '../index.js'
import { ColumnMenu, type ColumnMenuProps } from './ColumnMenu.js'

type Callback = 'onClose' | 'onSortAsc' | 'onSortDesc' | 'onSortClear' | 'onFilterClear' | 'onGroupToggle'

interface Setup {
  props?: Partial<ColumnMenuProps>
  /** The list `loadUniqueValues` gives at once, or what the test's own loader gives. */
  values?: ColumnValue[] | (() => Promise<ColumnValue[]>)
  /** The column's rows, when the list shows only part of their values. */
  column?: ColumnValue[]
  /** Whether the data layer keeps the column's distinct values, as it does up to its limit. */
  keepsDistinct?: boolean
}

/** The distinct values of rows by their value keys, the first met of each. */
const distinctOf = (rows: ColumnValue[]) => [...new Map(rows.map((value) => [distinctKey(value), value])).keys()]
  .map((key) => rows.find((value) => distinctKey(value) === key))

function renderMenu({ props = {}, values = ['a', 'b', 'c'], column, keepsDistinct = true }: Setup = {}) {
  const calls: string[] = []
  const filtersSet: FilterCondition[] = []
  // Keys that reach the grid around the menu.
  const gridKeys: string[] = []
  let loads = 0
  const record = (name: Callback) => () => {
    calls.push(name)
  }
  const user = userEvent.setup()
  const view = render(
    <div tabIndex={0} onKeyDown={(event) => gridKeys.push(event.key)}>
      <p>outside</p>
      <span onMouseDown={(event) => event.stopPropagation()}>handle</span>
      <ColumnMenu
        column="city"
        x={10}
        y={20}
        sortDirection={null}
        sortPriority={null}
        activeFilter={undefined}
        isGrouped={false}
        onClose={record('onClose')}
        onSortAsc={record('onSortAsc')}
        onSortDesc={record('onSortDesc')}
        onSortClear={record('onSortClear')}
        onFilterSet={(condition) => {
          calls.push('onFilterSet')
          filtersSet.push(condition)
        }}
        onFilterClear={record('onFilterClear')}
        onGroupToggle={record('onGroupToggle')}
        loadUniqueValues={async () => {
          loads++
          const list = typeof values === 'function' ? await values() : values
          const rows = column ?? list
          return { values: list, distinct: keepsDistinct ? distinctOf(rows) : null, column: rows }
        }}
        {...props}
      />
    </div>,
  )
  return {
    ...view,
    user,
    calls,
    filtersSet,
    gridKeys,
    loads: () => loads,
    item: (name: string | RegExp) => screen.getByRole('menuitem', { name }),
    boxes: () => screen.queryAllByRole('checkbox'),
    /** The labels of the shown value rows, with their ticks. */
    rows: () => screen.queryAllByRole('checkbox').map((box) => [box.closest('label')?.textContent, (box as HTMLInputElement).checked]),
    async openPanel() {
      await user.click(screen.getByRole('menuitem', { name: 'Filter by values...' }))
    },
    async openLoadedPanel() {
      await this.openPanel()
      await waitFor(() => expect(screen.queryByText('Loading values...')).toBeNull())
    },
    async apply() {
      await user.click(screen.getByRole('button', { name: 'Apply filter' }))
    },
  }
}

function pending<T>() {
  let resolve!: (value: T) => void
  const promise = new Promise<T>((res) => {
    resolve = res
  })
  return { promise, resolve }
}

function highlighted(element: HTMLElement): boolean {
  return element.style.backgroundColor === '#eef2ff'
}

const inFilter = (value: ColumnValue): FilterCondition => ({ column: 'city', operator: 'in', value })

afterEach(cleanup)

describe('ColumnMenu placement', () => {
  const size = { width: window.innerWidth, height: window.innerHeight }
  // happy-dom lays nothing out: the menu measures as the size a test gives it.
  const measured = { width: 260, height: 400 }
  const ownSizes = (['offsetWidth', 'offsetHeight'] as const).map((name) => [name, Object.getOwnPropertyDescriptor(HTMLElement.prototype, name)] as const)
  beforeEach(() => {
    window.innerWidth = 1000
    window.innerHeight = 800
    for (const [name, side] of [['offsetWidth', 'width'], ['offsetHeight', 'height']] as const) {
      Object.defineProperty(HTMLElement.prototype, name, {
        configurable: true,
        get(this: HTMLElement) {
          return this.getAttribute('role') === 'menu' ? measured[side] : 0
        },
      })
    }
  })
  afterEach(() => {
    window.innerWidth = size.width
    window.innerHeight = size.height
    for (const [name, own] of ownSizes) {
      if (own) Object.defineProperty(HTMLElement.prototype, name, own)
      else delete (HTMLElement.prototype as Partial<Record<typeof name, number>>)[name]
    }
    Object.assign(measured, { width: 260, height: 400 })
  })

  it.each([
    [100, 120, 260, 400, '100px', '120px'],
    [900, 700, 260, 400, '740px', '400px'],
    [900, 300, 320, 534, '680px', '266px'],
  ])('puts a menu %i, %i of %i × %i at left %s, top %s, in a fixed layer', (x, y, width, height, left, top) => {
    Object.assign(measured, { width, height })
    renderMenu({ props: { x, y } })
    const menu = screen.getByRole('menu')
    expect([menu.style.position, menu.style.zIndex, menu.style.left, menu.style.top]).toEqual(['fixed', '10000', left, top])
    expect(menu.style.maxHeight).toBe('800px')
  })

  it('places the menu again by its new size when the panel opens, and when the window shrinks', async () => {
    const menu = renderMenu({ props: { x: 300, y: 500 } })
    expect(screen.getByRole('menu').style.top).toBe('400px')
    measured.height = 520
    await menu.openLoadedPanel()
    expect(screen.getByRole('menu').style.top).toBe('280px')
    measured.height = 480
    act(() => {
      window.innerHeight = 480
      window.dispatchEvent(new Event('resize'))
    })
    expect([screen.getByRole('menu').style.top, screen.getByRole('menu').style.maxHeight]).toEqual(['0px', '480px'])
  })
})

describe('ColumnMenu sort section', () => {
  it.each<[string, Partial<ColumnMenuProps>, boolean, boolean, string | null, boolean]>([
    ['an unsorted column', {}, false, false, null, false],
    ['a column sorted descending at priority 2', { sortDirection: 'desc', sortPriority: 2 }, false, true, '2', true],
    ['a column sorted ascending alone', { sortDirection: 'asc', sortPriority: 1 }, true, false, '1', true],
  ])('shows %s', (_, props, ascLit, descLit, badge, clearable) => {
    const menu = renderMenu({ props })
    const ascending = menu.item(/^Sort ascending/)
    expect(highlighted(ascending)).toBe(ascLit)
    expect(highlighted(menu.item('Sort descending'))).toBe(descLit)
    expect(ascending.textContent).toBe(`↑Sort ascending${badge ?? ''}`)
    expect(screen.queryByRole('menuitem', { name: 'Clear sort' }) !== null).toBe(clearable)
  })
})

describe('ColumnMenu actions', () => {
  it.each<[string, Partial<ColumnMenuProps>, Callback]>([
    ['Sort ascending', {}, 'onSortAsc'],
    ['Sort descending', {}, 'onSortDesc'],
    ['Clear sort', { sortDirection: 'asc', sortPriority: 1 }, 'onSortClear'],
    ['Clear filter', { activeFilter: inFilter(['a']) }, 'onFilterClear'],
    ['Group by this column', {}, 'onGroupToggle'],
    ['Remove grouping', { isGrouped: true }, 'onGroupToggle'],
  ])('"%s" calls its action, then closes', async (label, props, action) => {
    const menu = renderMenu({ props })
    await menu.user.click(menu.item(new RegExp(`^${label}`)))
    expect(menu.calls).toEqual([action, 'onClose'])
  })

  it.each([
    [false, '▦Group by this column'],
    [true, '▤Remove grouping'],
  ])('offers grouping for isGrouped %s as "%s"', (isGrouped, text) => {
    const menu = renderMenu({ props: { isGrouped } })
    const item = menu.item(/grouping|Group by/)
    expect(item.textContent).toBe(text)
    expect(highlighted(item)).toBe(isGrouped)
  })

  it('opens and closes the value panel without closing the menu, fetching the list once', async () => {
    const menu = renderMenu()
    const filterItem = menu.item('Filter by values...')
    expect(highlighted(filterItem)).toBe(false)
    await menu.openLoadedPanel()
    expect(highlighted(filterItem)).toBe(true)
    expect(document.activeElement).toBe(screen.getByPlaceholderText('Search values...'))
    await menu.openPanel()
    expect(screen.queryByPlaceholderText('Search values...')).toBeNull()
    await menu.openPanel()
    expect(menu.rows()).toHaveLength(3)
    expect(menu.loads()).toBe(1)
    expect(menu.calls).toEqual([])
  })

  it('marks a filtered column and offers to clear it', () => {
    const menu = renderMenu({ props: { activeFilter: { column: 'city', operator: 'contains', value: 'x' } } })
    expect(menu.item('Filter by values...').lastElementChild?.getAttribute('style')).toContain('border-radius: 50%')
    expect(menu.item('Clear filter')).toBeTruthy()
  })
})

describe('ColumnMenu value filter', () => {
  it('shows "Loading values..." until the list arrives, then ticks every value of an unfiltered column', async () => {
    const list = pending<ColumnValue[]>()
    const menu = renderMenu({ values: () => list.promise })
    await menu.openPanel()
    expect(screen.getByText('Loading values...')).toBeTruthy()
    await act(async () => list.resolve([1, 2, null]))
    expect(menu.rows()).toEqual([['1', true], ['2', true], ['(null)', true]])
  })

  it('clears, and sets no filter, when applied unchanged', async () => {
    const menu = renderMenu()
    await menu.openLoadedPanel()
    await menu.apply()
    expect(menu.calls).toEqual(['onFilterClear', 'onClose'])
  })

  it('sets an "in" filter of the other values when one is unticked', async () => {
    const menu = renderMenu()
    await menu.openLoadedPanel()
    await menu.user.click(screen.getByText('b'))
    await menu.apply()
    expect(menu.calls).toEqual(['onFilterSet', 'onClose'])
    expect(menu.filtersSet).toEqual([inFilter(['a', 'c'])])
  })

  it.each<[string, FilterCondition, boolean[]]>([
    ['an "in" filter ticks exactly its texts', inFilter(['c', 'a']), [true, false, true]],
    ['an "in" filter of numbers ticks by plain text', inFilter([1]), [false, false, false]],
    ['another operator ticks every value', { column: 'city', operator: 'contains', value: 'a' }, [true, true, true]],
    ['an "in" filter without a list ticks every value', inFilter('a'), [true, true, true]],
  ])('on reopening, %s', async (_, activeFilter, ticks) => {
    const menu = renderMenu({ props: { activeFilter } })
    await menu.openLoadedPanel()
    expect(menu.rows().map(([, ticked]) => ticked)).toEqual(ticks)
  })

  it('ticks a filtered number column by the plain texts of its values', async () => {
    const menu = renderMenu({ props: { activeFilter: inFilter(['2']) }, values: [1, 2, 3n] })
    await menu.openLoadedPanel()
    expect(menu.rows()).toEqual([['1', false], ['2', true], ['3', false]])
  })

  it.each<[string, string, ColumnValue[]]>([
    ['unticking "(null)" keeps the text "null"', '(null)', ['a', 'null']],
    ['unticking "null" keeps the missing values', 'null', ['a', null]],
  ])('%s', async (_name, untick, kept) => {
    const menu = renderMenu({ values: ['a', 'null', null] })
    await menu.openLoadedPanel()
    expect(menu.rows()).toEqual([['a', true], ['null', true], ['(null)', true]])
    await menu.user.click(screen.getByText(untick))
    expect(menu.rows().filter(([, ticked]) => !ticked)).toEqual([[untick, false]])
    await menu.apply()
    expect(menu.filtersSet).toEqual([inFilter(kept)])
  })

  it('ticks a missing value and the text "null" apart when reopened under a filter', async () => {
    const menu = renderMenu({ props: { activeFilter: inFilter([null]) }, values: ['null', null] })
    await menu.openLoadedPanel()
    expect(menu.rows()).toEqual([['null', false], ['(null)', true]])
  })

  it('lists an invalid date-time as "Invalid Date", a value of its own, which a filter keeps or drops', async () => {
    const menu = renderMenu({ values: [new Date(0), new Date(NaN), 'Invalid Date'] })
    await menu.openLoadedPanel()
    expect(menu.rows()).toEqual([['"1970-01-01T00:00:00.000Z"', true], ['Invalid Date', true], ['Invalid Date', true]])
    await menu.user.click(menu.boxes()[2])
    await menu.apply()
    const [filter] = menu.filtersSet
    expect(filter.operator).toBe('in')
    const kept = filter.value as ColumnValue[]
    expect(kept).toHaveLength(2)
    // A valid date-time by its plain text, as the filter has always named it.
    expect(kept[0]).toBe(String(new Date(0)))
    expect(Number.isNaN((kept[1] as Date).getTime())).toBe(true)
  })

  it('sets an empty "in" filter after "Select none"', async () => {
    const menu = renderMenu()
    await menu.openLoadedPanel()
    await menu.user.click(screen.getByRole('button', { name: 'Select none' }))
    expect(menu.calls).toEqual([])
    await menu.apply()
    expect(menu.filtersSet).toEqual([inFilter([])])
  })

  it('ticks every value on "Select all", whatever the search shows', async () => {
    const menu = renderMenu({ props: { activeFilter: inFilter(['a']) } })
    await menu.openLoadedPanel()
    await menu.user.type(screen.getByPlaceholderText('Search values...'), 'b')
    await menu.user.click(screen.getByRole('button', { name: 'Select all' }))
    await menu.apply()
    expect(menu.calls).toEqual(['onFilterClear', 'onClose'])
  })

  it('shows an empty list for a column of 0 rows, and applying removes the filter', async () => {
    const menu = renderMenu({ props: { activeFilter: inFilter(['a']) }, values: [] })
    await menu.openLoadedPanel()
    expect(menu.boxes()).toEqual([])
    await menu.apply()
    expect(menu.calls).toEqual(['onFilterClear', 'onClose'])
  })

  it('clears the filter when every value is ticked, even when two values share a plain text', async () => {
    // Two instants within one second: different values, one plain text.
    const menu = renderMenu({ values: [new Date(1_000), new Date(1_500)] })
    await menu.openLoadedPanel()
    await menu.apply()
    expect(menu.calls).toEqual(['onFilterClear', 'onClose'])
  })

  it.each<[string, string[]]>([
    ['', ['Ann', 'bob', '(null)']],
    ['NUL', ['(null)']],
    ['nul', ['(null)']],
    ['(null)', []],
    ['B', ['bob']],
    ['n', ['Ann', '(null)']],
    ['zzz', []],
  ])('searching "%s" shows %o', async (search, labels) => {
    const menu = renderMenu({ values: ['Ann', 'bob', null] })
    await menu.openLoadedPanel()
    if (search !== '') await menu.user.type(screen.getByPlaceholderText('Search values...'), search)
    expect(menu.rows().map(([label]) => label)).toEqual(labels)
  })

  it('tells why a list could not be made, in place of "Loading values...", and cannot apply a filter', async () => {
    const menu = renderMenu({ values: () => Promise.reject(new Error('parquet column chunk damaged')) })
    await menu.openPanel()
    expect((await screen.findByRole('alert')).textContent).toBe('parquet column chunk damaged')
    expect(screen.queryByText('Loading values...')).toBeNull()
    expect(screen.queryAllByRole('checkbox')).toHaveLength(0)
    expect((screen.getByText('Apply filter') as HTMLButtonElement).disabled).toBe(true)
    await menu.apply()
    expect(menu.calls).toEqual([])
    expect(menu.filtersSet).toEqual([])
    expect(screen.getByRole('menu')).toBeTruthy()
  })

  it('cannot apply a filter while the list is loading', async () => {
    const menu = renderMenu({ values: () => pending<ColumnValue[]>().promise })
    await menu.openPanel()
    expect((screen.getByText('Apply filter') as HTMLButtonElement).disabled).toBe(true)
    await menu.apply()
    expect(menu.calls).toEqual([])
  })
})

describe('ColumnMenu value filter over part of the column', () => {
  // The list shows three of the column's five values, as it shows 500 of a larger column.
  const partial = { values: ['b', 'c', 'd'], column: ['d', 'b', 'd', 'c', 'east', 'a', 'b', 'east'] }
  const notIn = (value: ColumnValue): FilterCondition => ({ column: 'city', operator: 'not_in', value })

  it.each<[string, (menu: ReturnType<typeof renderMenu>) => Promise<void>, FilterCondition | undefined]>([
    ['unticking one value drops only that value', (menu) => menu.user.click(screen.getByText('c')), notIn(['c'])],
    ['unticking and ticking again sets none', async (menu) => {
      await menu.user.click(screen.getByText('c'))
      await menu.user.click(screen.getByText('c'))
    }, undefined],
    ['"Select none" keeps no row', (menu) => menu.user.click(screen.getByRole('button', { name: 'Select none' })), inFilter([])],
    ['"Select none" and one tick keep that value', async (menu) => {
      await menu.user.click(screen.getByRole('button', { name: 'Select none' }))
      await menu.user.click(screen.getByText('d'))
    }, inFilter(['d'])],
    ['unticking a value found beyond the list drops it', async (menu) => {
      await menu.user.type(screen.getByPlaceholderText('Search values...'), 'ea')
      await menu.user.click(screen.getByText('east'))
    }, notIn(['east'])],
  ])('applied: %s', async (_, act, expected) => {
    const menu = renderMenu(partial)
    await menu.openLoadedPanel()
    await act(menu)
    await menu.apply()
    expect(menu.calls).toEqual([expected === undefined ? 'onFilterClear' : 'onFilterSet', 'onClose'])
    expect(menu.filtersSet).toEqual(expected === undefined ? [] : [expected])
  })

  it.each<[string, Setup, string, string[], string | null]>([
    ['a partial list', partial, '', ['b', 'c', 'd'], 'Showing 3 of 5 values'],
    ['a list of every value', { values: ['a', 'b'] }, '', ['a', 'b'], null],
    ['a search beyond the list', partial, 'A', ['a', 'east'], null],
    ['a search among the listed values', partial, 'd', ['d'], null],
    ['a search of a complete list', { values: ['Ann', 'bob'] }, 'b', ['bob'], null],
    ['a column of more values than are kept', { ...partial, keepsDistinct: false }, '', ['b', 'c', 'd'], 'Showing 3 of more than 100,000 values'],
    ['a search beyond the list of such a column', { ...partial, keepsDistinct: false }, 'A', ['a', 'east'], null],
  ])('shows for %s, searching "%s", the values %o and the note %s', async (_, setup, search, labels, note) => {
    const menu = renderMenu(setup)
    await menu.openLoadedPanel()
    if (search !== '') await menu.user.type(screen.getByPlaceholderText('Search values...'), search)
    expect(menu.rows().map(([label]) => label)).toEqual(labels)
    expect(screen.queryByRole('status')?.textContent ?? null).toBe(note)
  })

  it('shows the first 500 matches of a search that finds more, saying so', async () => {
    const distinct = Array.from({ length: 1_200 }, (_, k) => `v${1_199 - k}`)
    const menu = renderMenu({ values: distinct.slice(0, 500).sort(), column: [...distinct, ...distinct] })
    await menu.openLoadedPanel()
    expect(screen.getByRole('status').textContent).toBe('Showing 500 of 1,200 values')
    await menu.user.type(screen.getByPlaceholderText('Search values...'), 'v')
    expect(menu.rows()).toHaveLength(500)
    expect(screen.getByRole('status').textContent).toBe('Showing the first 500 matching values')
  })

  it('walks the rows of a column of too many values to keep in steps, saying so, and shows the newest search', async () => {
    const column = Array.from({ length: 450_000 }, (_, r) => `k${r}`)
    const menu = renderMenu({ values: column.slice(0, 500).sort(), column, keepsDistinct: false })
    await menu.openLoadedPanel()
    const field = screen.getByPlaceholderText('Search values...')
    fireEvent.change(field, { target: { value: 'k44999' } })
    expect(screen.getByRole('status').textContent).toBe('Searching values...')
    fireEvent.change(field, { target: { value: 'k449998' } })
    await waitFor(() => expect(menu.rows()).toEqual([['k449998', true]]))
    expect(screen.queryByRole('status')).toBeNull()
  })

  it('ticks, on reopening, all but the values its "not_in" filter drops, those beyond the list too', async () => {
    const menu = renderMenu({ ...partial, props: { activeFilter: notIn(['c', 'a']) } })
    await menu.openLoadedPanel()
    expect(menu.rows()).toEqual([['b', true], ['c', false], ['d', true]])
    await menu.user.type(screen.getByPlaceholderText('Search values...'), 'a')
    expect(menu.rows()).toEqual([['a', false], ['east', true]])
  })
})

describe('ColumnMenu values of every kind', () => {
  const long = 'x'.repeat(5_000)
  it.each<[string, ColumnValue[], string[]]>([
    ['structs by their JSON text', [{ k: 1, tag: 'a' }, { k: 2, tag: 'a' }, null], ['{"k":1,"tag":"a"}', '{"k":2,"tag":"a"}', '(null)']],
    ['lists by their JSON text', [[], [null, 103], ['']], ['[]', '[null,103]', '[""]']],
    ['date-times as their cells show them', [new Date(Date.UTC(2024, 0, 2, 3, 4, 5, 6))], ['"2024-01-02T03:04:05.006Z"']],
    ['bytes and numbers by their plain text', [new Uint8Array([1, 2]), 0.5, 7n], ['1,2', '0.5', '7']],
    ['a long text cut with an ellipsis', [long], [`${'x'.repeat(4_000)}…`]],
    ['a long struct cut with an ellipsis', [{ text: long }], [`{"text":"${'x'.repeat(3_991)}…`]],
  ])('labels %s', async (_, values, labels) => {
    const menu = renderMenu({ values })
    await menu.openLoadedPanel()
    expect(menu.rows().map(([label]) => label)).toEqual(labels)
  })

  it('unticks one struct of several and keeps the others by their JSON text', async () => {
    const menu = renderMenu({ values: [{ k: 1 }, { k: 2 }, { k: 3 }] })
    await menu.openLoadedPanel()
    await menu.user.click(screen.getByText('{"k":2}'))
    expect(menu.rows().map(([, ticked]) => ticked)).toEqual([true, false, true])
    await menu.apply()
    expect(menu.filtersSet).toEqual([inFilter(['{"k":1}', '{"k":3}'])])
  })

  it('searches lists by their JSON text', async () => {
    const menu = renderMenu({ values: [[1, 103], [2], [null, 103]] })
    await menu.openLoadedPanel()
    await menu.user.type(screen.getByPlaceholderText('Search values...'), 'null')
    expect(menu.rows().map(([label]) => label)).toEqual(['[null,103]'])
  })
})

describe('ColumnMenu closing', () => {
  it.each<[string, (menu: ReturnType<typeof renderMenu>) => Promise<void>]>([
    ['Escape on the page', (menu) => menu.user.keyboard('{Escape}')],
    ['Escape in the search field', async (menu) => {
      await menu.openLoadedPanel()
      await menu.user.keyboard('{Escape}')
    }],
    ['a press outside the menu', (menu) => menu.user.click(screen.getByText('outside'))],
    ['a press outside that stops on its way up', (menu) => menu.user.click(screen.getByText('handle'))],
    ['a right press outside the menu', (menu) => menu.user.pointer({ keys: '[MouseRight]', target: screen.getByText('outside') })],
  ])('closes on %s without changing anything', async (_, close) => {
    const menu = renderMenu({ props: { activeFilter: inFilter(['a']), sortDirection: 'asc', sortPriority: 1 } })
    await close(menu)
    expect(menu.calls).toEqual(['onClose'])
    expect(menu.filtersSet).toEqual([])
  })

  it('stays open on presses inside it, and suppresses the page menu there', async () => {
    const menu = renderMenu()
    const contextMenus: Event[] = []
    const record = (event: Event) => contextMenus.push(event)
    document.addEventListener('contextmenu', record, true)
    try {
      await menu.user.pointer({ keys: '[MouseRight]', target: within(screen.getByRole('menu')).getByText('Filter') })
      await menu.user.click(within(screen.getByRole('menu')).getByText('Group'))
    } finally {
      document.removeEventListener('contextmenu', record, true)
    }
    expect(contextMenus.map((event) => event.defaultPrevented)).toEqual([true])
    expect(menu.calls).toEqual([])
  })

  it.each<[string, (menu: ReturnType<typeof renderMenu>) => Promise<void>]>([
    ['the grid around it has the focus', async (menu) => {
      screen.getByRole('menu').parentElement?.focus()
      await menu.user.keyboard('{Escape}')
    }],
    ['the search field has the focus', async (menu) => {
      await menu.openLoadedPanel()
      await menu.user.keyboard('{Escape}')
    }],
  ])('keeps the Escape that closes it from the grid when %s', async (_, press) => {
    const menu = renderMenu()
    await press(menu)
    expect(menu.calls).toEqual(['onClose'])
    expect(menu.gridKeys).toEqual([])
  })

  it('keeps keys typed into it from the grid around it', async () => {
    const menu = renderMenu()
    await menu.openLoadedPanel()
    await menu.user.keyboard('x{ArrowLeft}{Home}{Tab}')
    expect(menu.gridKeys).toEqual([])
  })
})
