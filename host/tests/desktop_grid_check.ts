// The grid in the real program under Xvfb, against DuckDB on the same file: scaled scrolling to the
// middle and to the end, a window resize that keeps the first row, the keys that move the active
// cell, a header click's sort, a value filter and a grouping chosen in the column menu, a value
// filter over a list that shows part of a column, the keys after the menu closes, the menu's place
// at the window's edge and in a small window, a column resized and one dragged to a new place, and
// the bounded number of rendered rows; then, on a second file, the values of struct and list
// columns in the menu and a sort of doubles with NaN.
// Clicks and keys are real X input (xdotool); every step waits in the page for what it looks at.
// Run: npx vite-node host/tests/desktop_grid_check.ts <path of the automation build> [section...]
import { existsSync } from 'node:fs'
import { startDesktop, type DesktopSession } from '../../test/desktop.js'
import { duckdb, sqlString } from '../../test/duckdb.js'
import { fixturePath } from '../../test/files.js'
import {
  type GridPage, type Outcome, type ShownRow, cellsMatch, gridPage, headerFinder, menuItemFinder, quietLook, valueFinder,
} from '../../test/gridPage.js'
import { check, failures } from '../../test/desktopChecks.js'

const overallTimeoutMs = 300_000
// One wait for a condition; a loaded machine may take a few seconds to read a whole column.
const waitLimitMs = 60_000
const headerHeight = 36
const rowHeight = 32
const maxSpacerHeight = 1_500_000
const overscanRows = 10
const comparedRows = 12

const binary = process.argv[2]
if (!binary) throw new Error('usage: desktop_grid_check.ts <program> [section...]')
// Sections to run, for working on one of them; all when none is named.
const chosen = process.argv.slice(3)
const file = fixturePath('bench-grid-1m.parquet')
if (!existsSync(file)) throw new Error(`missing ${file}: run \`make bench-fixtures\` first`)
const valuesFile = fixturePath('menu-values.parquet')
if (!existsSync(valuesFile)) throw new Error(`missing ${valuesFile}: run \`make fixtures\` first`)

type Row = ShownRow

let session: DesktopSession
let page: GridPage

const until = <T>(look: string, ...args: unknown[]) => page.until<T>(waitLimitMs, look, ...args)
const inPage = <T>(body: string, ...args: unknown[]) => page.inPage<T>(body, ...args)
const key = (name: string) => page.key(name)

/** Clicks the element of `finder` once it can be hit; a failure to find it is a failed check. */
async function clickElement(what: string, finder: string, button: 1 | 3 = 1): Promise<boolean> {
  const found = await page.clickElement(waitLimitMs, finder, button)
  check(`${what} can be clicked`, found.done, found.value)
  return found.done
}

// The reference: DuckDB's rows as the texts the grid's cells show, in the grid's column order.
const connection = await duckdb()
const fileSql = `read_parquet(${sqlString(file)})`
const described = (await connection.runAndReadAll(`DESCRIBE SELECT * FROM ${fileSql}`)).getRowObjectsJS() as {
  column_name: string
  column_type: string
}[]
// Decimals are compared through their exact digits: the grid's number is the nearest double to them.
const decimals = new Set(described.filter((c) => c.column_type.startsWith('DECIMAL')).map((c) => c.column_name))
const selectList = described
  .map((c) => (decimals.has(c.column_name) ? `${c.column_name}::VARCHAR AS ${c.column_name}` : c.column_name))
  .join(', ')

function cellTextOf(column: string, value: unknown): string {
  if (value === null || value === undefined) return '∅'
  if (decimals.has(column)) return String(Number(value))
  if (value instanceof Date) return JSON.stringify(value.toISOString())
  return String(value)
}

/** Rows of a query over the file (`where` and `order` as SQL), as cell texts in `columns` order. */
async function reference(columns: string[], where: string, order: string, limit: number, offset = 0): Promise<string[][]> {
  const sql = `SELECT ${selectList} FROM ${fileSql} ${where ? `WHERE ${where}` : ''} ORDER BY ${order} LIMIT ${limit} OFFSET ${offset}`
  const rows = (await connection.runAndReadAll(sql)).getRowObjectsJS() as Record<string, unknown>[]
  return rows.map((row) => columns.map((column) => cellTextOf(column, row[column])))
}

async function count(where: string): Promise<number> {
  const rows = (await connection.runAndReadAll(`SELECT count(*)::INTEGER AS n FROM ${fileSql} WHERE ${where}`)).getRowObjectsJS()
  return Number((rows[0] as { n: number }).n)
}

const same = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b)

/** Waits until the first `n` rows of the view from row 1 are loaded and shows them. */
function topRows(n: number): Promise<Outcome<Row[]>> {
  return until<Row[]>(`(n) => {
    const g = grid()
    if (!g) return { done: false, value: [] }
    const rows = []
    for (let i = 1; i <= n; i++) {
      const row = rowByIndex(g, i)
      if (!row || !isLoaded(row)) return { done: false, value: rows }
      rows.push(describeRow(row))
    }
    return { done: true, value: rows }
  }`, n)
}

const fileRowCount = Number(
  ((await connection.runAndReadAll(`SELECT count(*)::INTEGER AS n FROM ${fileSql}`)).getRowObjectsJS()[0] as { n: number }).n,
)

async function checkPlacement(where: string): Promise<void> {
  const placed = await inPage<{ above: number; inView: number; below: number; rendered: number }>(`
    const g = grid()
    return { ...placement(g, scroller()), rendered: rowsOf(g).length }`)
  check(
    `${where}: the rows rendered are the rows in view and at most ${overscanRows} on each side`,
    placed.inView > 0 && placed.above <= overscanRows && placed.below <= overscanRows,
    placed,
  )
}

async function scrolling(columns: string[]): Promise<void> {
  const first = await topRows(comparedRows)
  const expectedFirst = await reference(columns, '', 'id', comparedRows)
  check(
    'the first rows show DuckDB\'s first rows',
    first.done && first.value.every((r, i) => cellsMatch(r, expectedFirst[i]) && r.number === String(i + 1)),
    first.value.slice(0, 2),
  )
  await checkPlacement('at the top')

  // The middle: half of the largest offset, which with scaled scrolling stands for half of the rows.
  const middle = await until<{ scrollTop: number; clientHeight: number; scrollHeight: number; row: Row | null }>(`() => {
    const s = scroller()
    if (!window.__middleSet) {
      const largest = s.scrollHeight - s.clientHeight
      s.scrollTop = largest / 2
      window.__middleSet = true
    }
    const row = firstFullRow(grid(), s)
    const value = { scrollTop: s.scrollTop, clientHeight: s.clientHeight, scrollHeight: s.scrollHeight, row: row ? describeRow(row) : null }
    return { done: !!row && row.getAttribute('aria-rowindex') !== '1' && isLoaded(row), value }
  }`)
  {
    const { scrollTop, clientHeight, scrollHeight, row } = middle.value
    const rowArea = Math.max(1, clientHeight - headerHeight)
    const largest = Math.max(1, maxSpacerHeight - rowArea)
    const fullRows = Math.floor(rowArea / rowHeight)
    const expectedFirstRow = Math.floor(Math.min(1, scrollTop / largest) * (fileRowCount - fullRows) + 0.5)
    check('the spacer of 1,000,000 rows is 1,500,000 px high', scrollHeight === headerHeight + maxSpacerHeight, scrollHeight)
    check(
      `half way down, the first full row is row ${expectedFirstRow + 1} of the scaled position`,
      middle.done && row !== null && row.index === expectedFirstRow + 1 && row.number === String(expectedFirstRow + 1),
      middle.value,
    )
    const [expected] = await reference(columns, '', 'id', 1, expectedFirstRow)
    check('half way down, that row shows DuckDB\'s values of the row', cellsMatch(row, expected), { row, expected })
  }
  await checkPlacement('half way down')

  const end = await until<{ last: Row | null; visible: boolean }>(`() => {
    const s = scroller()
    s.scrollTop = s.scrollHeight
    const g = grid()
    const row = rowByIndex(g, Number(g.getAttribute('aria-rowcount')))
    const visible = !!row && inside(row.getBoundingClientRect(), { ...area(s), left: -1e9, right: 1e9 })
    return { done: !!row && isLoaded(row) && visible, value: { last: row ? describeRow(row) : null, visible } }
  }`)
  const [expectedLast] = await reference(columns, '', 'id DESC', 1)
  check(
    'scrolled to the end, the last row shows its number 1000000 in full view',
    end.done && end.value.last?.number === String(fileRowCount),
    end.value,
  )
  check('scrolled to the end, the last row shows DuckDB\'s values of the last row', cellsMatch(end.value.last, expectedLast), {
    shown: end.value.last?.cells,
    expectedLast,
  })
  await checkPlacement('at the end')

  const top = await until<number>(`() => {
    const s = scroller()
    s.scrollTop = 0
    const row = firstFullRow(grid(), s)
    return { done: !!row && row.getAttribute('aria-rowindex') === '1' && isLoaded(row), value: s.scrollTop }
  }`)
  check('scrolled back to the top, row 1 shows again', top.done, top.value)
}

/**
 * Waits until the rows are drawn for the scroll element as it is now (the first full row starts at
 * the header's bottom and is the one the scaled offset stands for) and gives that row.
 */
async function settledFirstRow(height: number): Promise<Outcome<{ row: number; clientHeight: number; scrollTop: number }>> {
  return until(`(height) => {
    const s = scroller()
    const row = firstFullRow(grid(), s)
    const rowArea = Math.max(1, s.clientHeight - headerHeight)
    const largest = Math.max(1, ${maxSpacerHeight} - rowArea)
    const lastFirst = Math.max(0, Number(grid().getAttribute('aria-rowcount')) - Math.floor(rowArea / ${rowHeight}))
    const expected = Math.floor(Math.min(1, s.scrollTop / largest) * lastFirst + 0.5) + 1
    const index = row ? Number(row.getAttribute('aria-rowindex')) : 0
    const aligned = !!row && Math.abs(row.getBoundingClientRect().top - area(s).top) <= 1
    const value = { row: index, clientHeight: s.clientHeight, scrollTop: s.scrollTop }
    return { done: innerHeight === height && aligned && index === expected && isLoaded(row), value }
  }`, height)
}

// A new height of the scroll element, scaled, keeps the first visible row. Rows still loading
// could render with the new height before the element's size report, so the page is quiet first.
async function resizing(): Promise<void> {
  const start = await until<number>(`() => {
    const s = scroller()
    if (!window.__resizeSet) {
      s.scrollTop = 600000
      window.__resizeSet = true
    }
    const a = area(s)
    const rows = rowsOf(grid()).filter((row) => { const r = row.getBoundingClientRect(); return r.bottom > a.top && r.top < a.bottom })
    return { done: rows.length > 0 && rows.every(isLoaded), value: rows.length }
  }`)
  const calm = await page.until<number>(waitLimitMs, quietLook)
  const height = await inPage<number>(`return innerHeight`)
  const before = await settledFirstRow(height)
  check('scrolled to offset 600000, the rows show', start.done && calm.done && before.done, { start, calm, before })
  for (const newHeight of [600, height]) {
    await page.resizeWindow(1200, newHeight)
    const after = await settledFirstRow(newHeight)
    check(
      `a window ${newHeight} px high keeps row ${before.value.row} first`,
      after.done && after.value.row === before.value.row,
      { before: before.value, after },
    )
  }
  await inPage(`scroller().scrollTop = 0`)
}

type Selection = { row: number; col: number; rowVisible: boolean; cellVisible: boolean; atBottom: boolean }

/** Waits until exactly one cell is marked, at (row, col) (1-based), and gives it. */
async function selectionAt(row: number, col: number): Promise<Outcome<Selection[]>> {
  return until<Selection[]>(`(row, col) => {
    const marked = selected(grid())
    return { done: marked.length === 1 && marked[0].row === row && marked[0].col === col, value: marked }
  }`, row, col)
}

async function keys(columnCount: number): Promise<void> {
  const clicked = await clickElement(
    'the first cell of row 1',
    `() => { const row = rowByIndex(grid(), 1); return row && row.querySelector('[role=gridcell][aria-colindex="1"]') }`,
  )
  if (!clicked) return
  const first = await selectionAt(1, 1)
  check('a click on a cell marks it', first.done, first.value)
  const focused = await until<string>(`() => ({ done: document.activeElement === grid(), value: document.activeElement ? document.activeElement.outerHTML.slice(0, 60) : 'none' })`)
  check('a click into the grid gives it the focus', focused.done, focused.value)
  await page.focusWindow()

  const moves: [string, number, number][] = [
    ['Right', 1, 2],
    ['Down', 2, 2],
    ['Tab', 2, 3],
    ['End', 2, columnCount],
    ['Tab', 3, 1],
    ['shift+Tab', 2, columnCount],
    ['Home', 2, 1],
    ['Page_Down', 22, 1],
    ['Page_Up', 2, 1],
  ]
  for (const [name, row, col] of moves) {
    await key(name)
    const got = await selectionAt(row, col)
    check(`${name} moves the mark to row ${row}, column ${col}, in view`, got.done && got.value[0]?.cellVisible === true, got.value)
  }

  await key('ctrl+End')
  const last = await selectionAt(fileRowCount, columnCount)
  check(
    `Ctrl+End marks the last cell of row ${fileRowCount}, fully in view at the bottom`,
    last.done && last.value[0].rowVisible && last.value[0].cellVisible && last.value[0].atBottom,
    last.value,
  )
  await checkPlacement('after Ctrl+End')

  await key('ctrl+Home')
  const home = await selectionAt(1, 1)
  check('Ctrl+Home marks the first cell of row 1, in view', home.done && home.value[0].cellVisible, home.value)

  await key('Escape')
  const cleared = await until<Selection[]>(`() => { const marked = selected(grid()); return { done: marked.length === 0, value: marked } }`)
  check('Escape removes the mark', cleared.done, cleared.value)
}

/** Waits for the header of `column` to show exactly `marks` after its name. */
async function headerMarks(column: string, marks: string): Promise<Outcome<string>> {
  return until<string>(`(column, marks) => {
    const header = [...document.querySelectorAll('[role=columnheader]')].find((h) => h.title === column)
    const shown = header ? header.textContent.slice(column.length) : 'absent'
    return { done: shown === marks, value: shown }
  }`, column, marks)
}

/** Waits until the view has `rows` rows and its first rows are `expected`. */
async function viewShows(rows: number, expected: string[][]): Promise<Outcome<{ count: number; first: Row[] }>> {
  return until<{ count: number; first: Row[] }>(`(rows, expected) => {
    const g = grid()
    const count = Number(g.getAttribute('aria-rowcount'))
    const first = []
    for (let i = 1; i <= expected.length; i++) {
      const row = rowByIndex(g, i)
      if (!row || !isLoaded(row)) break
      first.push(describeRow(row))
    }
    const done = count === rows && first.length === expected.length
      && first.every((row, i) => row.number === String(i + 1) && cellsMatch(row, expected[i]))
    return { done, value: { count, first: first.slice(0, 3) } }
  }`, rows, expected)
}

// category has eight values, so the order among ties (file order) shows in every row. Its sorted
// rows lie close together in the file: a column whose first sorted rows are scattered through the
// file (scrambled) takes the view's scattered reads far longer than a check can wait.
async function sorting(columns: string[]): Promise<void> {
  const column = 'category'
  const cycle: [string, string, string][] = [
    ['↑', `${column}, id`, 'ascending'],
    ['↓', `${column} DESC, id`, 'descending'],
    ['', 'id', 'back in file order'],
  ]
  for (const [mark, order, what] of cycle) {
    if (!(await clickElement(`the header of ${column}`, headerFinder(column)))) return
    const marks = await headerMarks(column, mark)
    check(`a header click on ${column} shows "${mark}"`, marks.done, marks.value)
    const expected = await reference(columns, '', order, comparedRows)
    const shown = await viewShows(fileRowCount, expected)
    check(`sorted ${what} by ${column}, the first rows equal DuckDB's ORDER BY ${order}`, shown.done, { shown: shown.value, expected: expected.slice(0, 3) })
  }
}

async function openMenu(column: string): Promise<boolean> {
  if (!(await clickElement(`the header of ${column}`, headerFinder(column), 3))) return false
  const open = await until<string>(`() => {
    const menu = document.querySelector('[role=menu]')
    return { done: !!menu && menu.textContent.includes('Sort ascending'), value: menu ? menu.textContent : 'no menu' }
  }`)
  check(`a right click on ${column} opens its menu`, open.done, open.value)
  return open.done
}

async function menuClosed(): Promise<Outcome<boolean>> {
  return until<boolean>(`() => ({ done: document.querySelector('[role=menu]') === null, value: false })`)
}

/** Unticks one value of `column` in its value filter and applies it; checks the rows against DuckDB. */
async function filterOut(columns: string[], column: string, label: string, where: string): Promise<void> {
  if (!(await openMenu(column))) return
  if (!(await clickElement('"Filter by values..."', menuItemFinder('Filter by values...')))) return
  const listed = await until<string[]>(`(label) => {
    const labels = [...document.querySelectorAll('[role=menu] label')].map((l) => l.textContent)
    const boxes = [...document.querySelectorAll('[role=menu] label input[type=checkbox]')]
    return { done: labels.includes(label) && boxes.every((b) => b.checked), value: labels }
  }`, label)
  const values = (await connection.runAndReadAll(`SELECT DISTINCT ${column} AS v FROM ${fileSql}`)).getRowObjectsJS()
  check(
    `the value list of ${column} shows its ${values.length} values, all ticked`,
    listed.done && listed.value.length === values.length,
    listed.value,
  )
  if (!(await clickElement(`the value ${label}`, valueFinder(label)))) return
  const unticked = await until<boolean>(`(label) => {
    const row = [...document.querySelectorAll('[role=menu] label')].find((l) => l.textContent === label)
    const box = row && row.querySelector('input')
    return { done: !!box && !box.checked, value: !!box && box.checked }
  }`, label)
  check(`a click on ${label} unticks it`, unticked.done, unticked.value)
  if (!(await clickElement('"Apply filter"', menuItemFinder('Apply filter')))) return
  const closed = await menuClosed()
  check('"Apply filter" closes the menu', closed.done)

  const expectedCount = await count(where)
  const expected = await reference(columns, where, 'id', comparedRows)
  const shown = await viewShows(expectedCount, expected)
  check(
    `without ${label} in ${column}, the view has DuckDB's ${expectedCount} rows and its first rows in file order`,
    shown.done,
    { shown: shown.value, expected: expected.slice(0, 3) },
  )
  const dot = await until<string>(`() => {
    const header = (${headerFinder(column)})()
    return { done: !!header && header.querySelector('[data-mark=filter]') !== null, value: header ? header.innerHTML : 'absent' }
  }`)
  check(`the header of ${column} carries the filter dot`, dot.done, dot.value)

  const end = await until<Row | null>(`(rows) => {
    const s = scroller()
    s.scrollTop = s.scrollHeight
    const row = rowByIndex(grid(), rows)
    return { done: !!row && isLoaded(row), value: row ? describeRow(row) : null }
  }`, expectedCount)
  const [expectedLast] = await reference(columns, where, 'id DESC', 1)
  check(`the filtered view's last row ${expectedCount} equals DuckDB's`, end.done && cellsMatch(end.value, expectedLast), {
    shown: end.value,
    expectedLast,
  })
  await inPage(`scroller().scrollTop = 0`)

  if (!(await openMenu(column))) return
  if (!(await clickElement('"Clear filter"', menuItemFinder('Clear filter')))) return
  const all = await viewShows(fileRowCount, await reference(columns, '', 'id', comparedRows))
  check(`"Clear filter" brings back all ${fileRowCount} rows`, all.done, all.value)
}

async function grouping(columns: string[]): Promise<void> {
  const column = 'category'
  if (!(await openMenu(column))) return
  if (!(await clickElement('"Group by this column"', menuItemFinder('Group by this column')))) return
  const groups = (await connection.runAndReadAll(
    `SELECT ${column} AS label, count(*)::INTEGER AS n FROM ${fileSql} GROUP BY ${column} ORDER BY ${column}`,
  )).getRowObjectsJS() as { label: string; n: number }[]
  const expected = groups.map((g) => ({ chevron: '▸', label: g.label, count: g.n }))
  type Header = { chevron: string; label: string; count: number }
  const shown = await until<Header[]>(`(expected) => {
    const heads = rowsOf(grid()).filter((row) => !isDataRow(row)).map((row) => {
      const parts = [...row.children].map((c) => c.textContent)
      return { chevron: parts[0], label: parts[1], count: Number((parts[2] || '').replace(/[^0-9]/g, '')) }
    })
    return { done: JSON.stringify(heads) === JSON.stringify(expected), value: heads }
  }`, expected)
  check(`grouped by ${column}, the group rows show DuckDB's GROUP BY labels and counts, ascending`, shown.done, { shown: shown.value, expected })
  const marks = await headerMarks(column, '▦')
  check(`the header of ${column} shows "▦"`, marks.done, marks.value)

  const first = groups[0].label
  const clicked = await clickElement(
    `the group row of ${first}`,
    `() => rowsOf(grid()).find((row) => !isDataRow(row) && row.textContent.includes(${JSON.stringify(first)}))`,
  )
  if (clicked) {
    const where = `${column} = ${sqlString(first)}`
    const expectedRows = await reference(columns, where, 'id', comparedRows)
    const expectedIds = (await connection.runAndReadAll(
      `SELECT id FROM ${fileSql} WHERE ${where} ORDER BY id LIMIT ${comparedRows}`,
    )).getRowObjectsJS().map((r) => String(Number((r as { id: bigint }).id) + 1))
    const opened = await until<{ chevron: string | null; rows: Row[] }>(`(n, expected) => {
      const all = rowsOf(grid())
      const head = all.find((row) => !isDataRow(row))
      const after = []
      for (const row of all.slice(all.indexOf(head) + 1)) {
        if (!isDataRow(row) || after.length === n) break
        if (!isLoaded(row)) return { done: false, value: { chevron: null, rows: after } }
        after.push(describeRow(row))
      }
      const chevron = head ? head.firstElementChild.textContent : null
      const done = chevron === '▾' && after.length === n && after.every((r, i) => cellsMatch(r, expected[i]))
      return { done, value: { chevron, rows: after.slice(0, 3) } }
    }`, comparedRows, expectedRows)
    check(`a click on the group ${first} opens it ("▾") with DuckDB's rows of the group in file order`, opened.done, opened.value)
    const numbers = await inPage<(string | null)[]>(`
      const all = rowsOf(grid())
      return all.filter(isDataRow).slice(0, ${comparedRows}).map((row) => row.firstElementChild.textContent)`)
    check('the opened group\'s rows are numbered by their view positions', same(numbers, expectedIds), { numbers, expectedIds })
  }

  if (!(await openMenu(column))) return
  if (!(await clickElement('"Remove grouping"', menuItemFinder('Remove grouping')))) return
  const plain = await viewShows(fileRowCount, await reference(columns, '', 'id', comparedRows))
  check('"Remove grouping" brings back the plain rows', plain.done, plain.value)
}

/** The labels of the menu's value list, their ticks and the note over it. */
type ListShown = { labels: string[]; ticked: number; note: string | null }
const listShown = `() => {
  const rows = [...document.querySelectorAll('[role=menu] label')]
  const note = document.querySelector('[role=menu] [role=status]')
  return {
    labels: rows.map((l) => l.textContent),
    ticked: rows.filter((l) => l.querySelector('input').checked).length,
    note: note ? note.textContent : null,
  }
}`

/** Waits until the value list shows what `holds` (a page expression over `shown`) says. */
async function listUntil(holds: string, ...args: unknown[]): Promise<Outcome<ListShown>> {
  return until<ListShown>(`(...args) => {
    const shown = (${listShown})()
    return { done: ${holds}, value: { ...shown, labels: shown.labels.slice(0, 5).concat(shown.labels.length > 5 ? ['… ' + shown.labels.length] : []) } }
  }`, ...args)
}

async function openValueList(column: string): Promise<boolean> {
  if (!(await openMenu(column))) return false
  return clickElement('"Filter by values..."', menuItemFinder('Filter by values...'))
}

/** Types into the field with the keyboard focus, after emptying it. */
async function typeText(text: string): Promise<void> {
  await key('ctrl+a')
  await key('BackSpace')
  if (text !== '') await page.xdotool('type', '--delay', '40', text)
}

async function distinctCount(column: string, sqlFile = fileSql): Promise<number> {
  const rows = (await connection.runAndReadAll(`SELECT count(DISTINCT ${column})::INTEGER AS n FROM ${sqlFile}`)).getRowObjectsJS()
  return Number((rows[0] as { n: number }).n)
}

/** Presses ArrowDown and checks that the mark moves from row `from` to the next row, in column 1. */
async function downFrom(from: number, after: string): Promise<void> {
  await key('Down')
  const moved = await selectionAt(from + 1, 1)
  check(`ArrowDown after ${after} moves the mark from row ${from} to row ${from + 1}`, moved.done, moved.value)
}

/** Waits until the keyboard focus is on the grid. */
async function gridFocused(after: string): Promise<void> {
  const focused = await until<string>(`() => ({ done: document.activeElement === grid(), value: document.activeElement ? document.activeElement.outerHTML.slice(0, 60) : 'none' })`)
  check(`after ${after} the grid has the keyboard focus`, focused.done, focused.value)
}

// code has 997 values, of which the list shows the first 500 met: unticking one must drop only its
// rows, and a search must reach the values that the list does not show.
async function partialFilter(columns: string[]): Promise<void> {
  const column = 'code'
  const unticked = 15
  const total = await distinctCount(column)
  await inPage(`scroller().scrollLeft = 0; scroller().scrollTop = 0`)
  if (!(await clickElement('the first cell of row 1', `() => { const row = rowByIndex(grid(), 1); return row && row.querySelector('[role=gridcell][aria-colindex="1"]') }`))) return
  await page.focusWindow()
  await key('Down')
  const start = await selectionAt(2, 1)
  check('a click on row 1 and ArrowDown mark row 2', start.done, start.value)

  if (!(await openValueList(column))) return
  const note = `Showing 500 of ${total.toLocaleString('en-US')} values`
  const first = await listUntil(`shown.labels.length === 500 && shown.ticked === 500 && shown.note === args[0]`, note)
  check(`the value list of ${column} shows 500 values, all ticked, under "${note}"`, first.done, first.value)
  await typeText('996')
  const found = await listUntil(`JSON.stringify(shown.labels) === '["996"]' && shown.ticked === 1`)
  check('a search for 996, a value beyond the 500 listed, finds it ticked', found.done, found.value)
  await typeText('')
  const back = await listUntil(`shown.labels.length === 500`)
  check('an empty search shows the 500 listed values again', back.done, back.value)
  if (!(await clickElement(`the value ${unticked}`, valueFinder(String(unticked))))) return
  const off = await listUntil(`shown.ticked === 499`)
  check(`a click on ${unticked} unticks it alone`, off.done, off.value)
  if (!(await clickElement('"Apply filter"', menuItemFinder('Apply filter')))) return
  check('"Apply filter" closes the menu', (await menuClosed()).done)

  const where = `${column} <> ${unticked}`
  const expectedCount = await count(where)
  const shown = await viewShows(expectedCount, await reference(columns, where, 'id', comparedRows))
  check(`without ${unticked} in ${column}, the view has DuckDB's ${expectedCount} rows of ${where}`, shown.done, shown.value)
  await gridFocused('"Apply filter"')
  await downFrom(2, '"Apply filter"')

  // Escape closes the menu and stops there: the mark stays and the next arrow moves it on.
  if (!(await openMenu(column))) return
  await key('Escape')
  check('Escape closes the menu', (await menuClosed()).done)
  await gridFocused('Escape in the menu')
  await downFrom(3, 'Escape in the menu')
  if (!(await openValueList(column))) return
  await listUntil(`shown.labels.length > 0`)
  await key('Escape')
  check('Escape with the value list open closes the menu', (await menuClosed()).done)
  await gridFocused('Escape in the value list')
  await downFrom(4, 'Escape in the value list')

  if (!(await openMenu(column))) return
  if (!(await clickElement('"Clear filter"', menuItemFinder('Clear filter')))) return
  const all = await viewShows(fileRowCount, await reference(columns, '', 'id', comparedRows))
  check(`"Clear filter" brings back all ${fileRowCount} rows`, all.done, all.value)
  await gridFocused('"Clear filter"')
  await downFrom(5, '"Clear filter"')
}

type MenuBox = { left: number; top: number; right: number; bottom: number; width: number; height: number; innerWidth: number; innerHeight: number; list: number }
const menuBox = `() => {
  const menu = document.querySelector('[role=menu]')
  if (!menu) return null
  const r = menu.getBoundingClientRect()
  const list = [...menu.querySelectorAll('div')].find((d) => getComputedStyle(d).overflowY === 'auto' && d.querySelector('label'))
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height, innerWidth, innerHeight, list: list ? list.clientHeight : 0 }
}`

/** Waits until the open menu, its value list loaded, lies inside the window, and gives its box. */
async function menuInside(where: string): Promise<boolean> {
  const box = await until<MenuBox | null>(`() => {
    const box = (${menuBox})()
    const loaded = document.querySelectorAll('[role=menu] label').length > 0
    const inside = !!box && box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight
    return { done: loaded && inside, value: box }
  }`)
  check(`the menu ${where}, its value list open, lies inside the window`, box.done, box.value)
  return box.done
}

// The menu measures itself: at the right edge it is pulled in by its own width, and in a window
// lower than the menu its value list gives up height, so that every item stays in reach.
async function menuPlacement(): Promise<void> {
  // The header's last point that a press reaches: the scroll bar takes the window's right edge.
  const edge = await inPage<{ x: number; y: number; header: string | null }>(`
    const r = document.querySelector('[role=columnheader]').getBoundingClientRect()
    const y = Math.round(r.top + r.height / 2)
    for (let x = innerWidth - 1; x > innerWidth / 2; x--) {
      const hit = document.elementFromPoint(x, y)
      const header = hit && hit.closest('[role=columnheader]')
      if (header) return { x, y, header: header.title }
    }
    return { x: innerWidth - 1, y, header: null }`)
  await page.clickAt(edge.x, edge.y, 3)
  const opened = await until<string>(`() => { const m = document.querySelector('[role=menu]'); return { done: !!m, value: m ? 'open' : 'none' } }`)
  check(`a right click on the header of ${edge.header} at the window's right edge (x ${edge.x} of ${(await inPage<number>('return innerWidth'))}) opens a menu`, opened.done, opened.value)
  if (!opened.done) return
  if (!(await clickElement('"Filter by values..."', menuItemFinder('Filter by values...')))) return
  await menuInside('opened at the right edge')
  if (!(await clickElement('"Apply filter" at the right edge', menuItemFinder('Apply filter')))) return
  check('"Apply filter" closes the menu', (await menuClosed()).done)

  const size = await inPage<{ width: number; height: number }>(`return { width: innerWidth, height: innerHeight }`)
  await page.resizeWindow(900, 480)
  const small = await until<number[]>(`() => ({ done: innerWidth === 900 && innerHeight === 480, value: [innerWidth, innerHeight] })`)
  check('the window takes 900 × 480', small.done, small.value)
  if (!(await openValueList('category'))) return
  if (await menuInside('in a 900 × 480 window')) {
    const group = await inPage<{ top: number; bottom: number } | null>(`
      const item = (${menuItemFinder('Group by this column')})()
      if (!item) return null
      const r = item.getBoundingClientRect()
      return { top: r.top, bottom: r.bottom }`)
    check('"Group by this column" lies inside the 480 px high window', group !== null && group.bottom <= 480, group)
  }
  if (await clickElement('"Apply filter" in the 900 × 480 window', menuItemFinder('Apply filter'))) {
    check('"Apply filter" closes the menu', (await menuClosed()).done)
  }
  await page.resizeWindow(size.width, size.height)
  const restored = await until<number[]>(`(w, h) => ({ done: innerWidth === w && innerHeight === h, value: [innerWidth, innerHeight] })`, size.width, size.height)
  check(`the window takes ${size.width} × ${size.height} again`, restored.done, restored.value)
}

const headerWidth = (column: string) => `() => {
  const header = (${headerFinder(column)})()
  return header ? header.getBoundingClientRect().width : -1
}`

/** The page point at `fraction` of the width of `column`'s header, halfway down; its handle for 'handle'. */
async function headerPoint(column: string, fraction: number | 'handle'): Promise<{ x: number; y: number }> {
  return inPage<{ x: number; y: number }>(`
    const header = (${headerFinder(column)})()
    const r = (args[0] === 'handle' ? header.querySelector('[data-resize]') : header).getBoundingClientRect()
    const f = args[0] === 'handle' ? 0.5 : args[0]
    return { x: Math.round(r.left + r.width * f), y: Math.round(r.top + r.height / 2) }`, fraction)
}

// Resizing follows the pointer from where the press began, and a drag of a header moves its column
// to the insert position shown; the cells of every row follow the header. Run last: it changes the layout.
async function columnLayout(columns: string[]): Promise<void> {
  const handle = await headerPoint('label', 'handle')
  await page.xdotool('mousemove', String(handle.x), String(handle.y), 'mousedown', '1')
  const sizes: [number, number][] = [[-130, 50], [-100, 50]]
  for (const [dx, width] of sizes) {
    await page.xdotool('mousemove', String(handle.x + dx), String(handle.y))
    const got = await until<number[]>(`(width) => {
      const header = (${headerWidth('label')})()
      const cell = rowByIndex(grid(), 1).querySelector('[role=gridcell][aria-colindex="2"]').getBoundingClientRect().width
      return { done: header === width && cell === width, value: [header, cell] }
    }`, width)
    check(`a resize of label by ${dx} px from its start gives ${width} px, header and cells`, got.done, got.value)
  }
  await page.xdotool('mouseup', '1')
  // Once the page has seen the pointer at its new place, the width must not have followed it.
  await inPage(`window.__pointerX = -1; document.addEventListener('mousemove', (e) => { window.__pointerX = e.clientX }, { once: false })`)
  await page.xdotool('mousemove', String(handle.x + 100), String(handle.y))
  const moved = await until<number>(`(x) => {
    const width = (${headerWidth('label')})()
    return { done: window.__pointerX === x, value: width }
  }`, handle.x + 100)
  check('after the release, moving the pointer resizes nothing', moved.done && moved.value === 50, moved)

  const from = await headerPoint('id', 0.3)
  await page.xdotool('mousemove', String(from.x), String(from.y), 'mousedown', '1')
  // The drag starts once the pointer has moved past the toolkit's threshold with the button down.
  for (const dx of [10, 20]) await page.xdotool('mousemove', String(from.x + dx), String(from.y))
  const started = await until<string>(`() => {
    const opacity = getComputedStyle((${headerFinder('id')})()).opacity
    return { done: opacity === '0.4', value: opacity }
  }`)
  check('pressing on the id header and moving starts a drag (the header fades)', started.done, started.value)
  // Each motion of the pointer during the drag is one drag-over; move in steps, then keep moving
  // by a pixel until the page shows the insert position.
  const to = await headerPoint('code', 0.75)
  const steps = 8
  for (let k = 1; k <= steps; k++) {
    await page.xdotool('mousemove', String(Math.round(from.x + 20 + ((to.x - from.x - 20) * k) / steps)), String(to.y))
  }
  const barShown = `() => {
    const header = (${headerFinder('code')})()
    const right = header.getBoundingClientRect().right
    return [...header.children].some((c) => {
      const r = c.getBoundingClientRect()
      return r.width === 3 && Math.abs(r.right - right) <= 1
    })
  }`
  const indicated = { done: false }
  for (let nudge = 0; nudge < 40 && !indicated.done; nudge++) {
    await page.xdotool('mousemove', String(to.x + (nudge % 2)), String(to.y))
    indicated.done = await inPage<boolean>(`await nextFrame(); await nextFrame(); return (${barShown})()`)
  }
  check('over the right half of code, the drop bar shows at its right edge', indicated.done)
  await page.xdotool('mouseup', '1')
  const order = [...columns.filter((c) => c !== 'id')]
  order.splice(order.indexOf('code') + 1, 0, 'id')
  // The headers rendered are the first ones of the new order, as many as the view holds.
  const reordered = await until<{ headers: string[]; row: Row | null }>(`(order) => {
    const headers = [...document.querySelectorAll('[role=columnheader]')].map((h) => h.title)
    const row = rowByIndex(grid(), 1)
    const done = headers.length > order.indexOf('id') && JSON.stringify(headers) === JSON.stringify(order.slice(0, headers.length))
    return { done, value: { headers, row: row ? describeRow(row) : null } }
  }`, order)
  const [expected] = await reference(order, '', 'id', 1)
  check('dropped there, id becomes the column after code', reordered.done, reordered.value.headers)
  check('the cells of row 1 follow the new order', cellsMatch(reordered.value.row, expected), { shown: reordered.value.row, expected })
}

// The second file: distinct structs and lists are distinct values of the menu, and unticking one
// struct drops only its rows; a sort of doubles puts NaN after every number, as DuckDB does.
async function menuValues(): Promise<void> {
  const valuesSql = `read_parquet(${sqlString(valuesFile)})`
  const rowCount = async (where: string) => Number(((await connection.runAndReadAll(
    `SELECT count(*)::INTEGER AS n FROM ${valuesSql} WHERE ${where}`)).getRowObjectsJS()[0] as { n: number }).n)
  const total = await rowCount('true')
  const ready = await until<string | null>(`() => {
    const g = grid()
    return { done: !!g && !!g.querySelector('[role=gridcell]'), value: g ? g.getAttribute('aria-rowcount') : null }
  }`)
  check(`the grid shows ${valuesFile}`, ready.done && ready.value === String(total), ready.value)
  if (!ready.done) return

  for (const column of ['detail', 'pair']) {
    const distinct = await distinctCount(column, valuesSql)
    if (!(await openValueList(column))) return
    const listed = await listUntil(`shown.labels.length === args[0] && new Set(shown.labels).size === args[0]
      && shown.labels.every((l) => l.startsWith('[') || l.startsWith('{')) && shown.note === null`, distinct)
    check(`the value list of ${column} shows its ${distinct} distinct values apart, as JSON text`, listed.done, listed.value)
    await key('Escape')
    check('Escape closes the menu', (await menuClosed()).done)
  }

  const label = '{"k":3,"name":"n3"}'
  if (!(await openValueList('detail'))) return
  if (!(await clickElement(`the value ${label}`, valueFinder(label)))) return
  if (!(await clickElement('"Apply filter"', menuItemFinder('Apply filter')))) return
  const kept = await rowCount('detail.k <> 3')
  const filtered = await until<string | null>(`(n) => {
    const g = grid()
    return { done: g.getAttribute('aria-rowcount') === String(n), value: g.getAttribute('aria-rowcount') }
  }`, kept)
  check(`without ${label}, the view has DuckDB's ${kept} rows of detail.k <> 3`, filtered.done, filtered.value)
  if (!(await openMenu('detail'))) return
  if (!(await clickElement('"Clear filter"', menuItemFinder('Clear filter')))) return

  if (!(await clickElement('the header of ratio', headerFinder('ratio')))) return
  const numbers = await rowCount('ratio IS NOT NULL AND NOT isnan(ratio)')
  const first = numbers - 5
  const expected = ((await connection.runAndReadAll(
    `SELECT id, ratio FROM ${valuesSql} ORDER BY ratio, id LIMIT 12 OFFSET ${first - 1}`,
  )).getRowObjectsJS() as { id: number; ratio: number | null }[]).map((r) => [String(r.id), r.ratio === null ? '∅' : String(r.ratio)])
  const around = await until<string[][]>(`(first, expected) => {
    const s = scroller()
    if (!window.__nanSet) {
      s.scrollTop = (first - 1) * ${rowHeight}
      window.__nanSet = true
    }
    const rows = []
    for (let i = first; i < first + expected.length; i++) {
      const row = rowByIndex(grid(), i)
      if (!row || !isLoaded(row)) return { done: false, value: rows }
      const cells = describeRow(row).cells
      rows.push([cells[0], cells[3]])
    }
    return { done: JSON.stringify(rows) === JSON.stringify(expected), value: rows }
  }`, first, expected)
  check(`sorted by ratio, the rows around the last number (${numbers}) and the first NaN equal DuckDB's ORDER BY ratio`, around.done, { shown: around.value, expected })
}

async function main(): Promise<void> {
  session = await startDesktop(binary, [file])
  try {
    page = await gridPage(session)
    const ready = await until<{ rows: string | null; columns: string[] }>(`() => {
      const g = grid()
      const columns = [...document.querySelectorAll('[role=columnheader]')].map((h) => h.title)
      const value = { rows: g ? g.getAttribute('aria-rowcount') : null, columns }
      return { done: !!g && !!scroller() && columns.length > 0 && !!g.querySelector('[role=gridcell]'), value }
    }`)
    check('the grid shows the file named on the command line', ready.done && ready.value.rows === String(fileRowCount), ready.value)
    if (!ready.done) return
    const columns = described.map((c) => c.column_name)
    const shown = ready.value.columns
    check(
      'the header shows the file\'s first columns in order, as many as the view holds',
      shown.length > 0 && shown.length < columns.length && same(shown, columns.slice(0, shown.length)),
      shown,
    )

    const sections: [string, () => Promise<void>][] = [
      ['scrolling', () => scrolling(columns)],
      ['resizing', resizing],
      ['keys', () => keys(columns.length)],
      ['sorting', () => sorting(columns)],
      ['filter', () => filterOut(columns, 'category', 'charlie', `category <> 'charlie'`)],
      ['null filter', () => filterOut(columns, 'note', '(null)', 'note IS NOT NULL')],
      ['grouping', () => grouping(columns)],
      ['partial list', () => partialFilter(columns)],
      ['menu placement', menuPlacement],
      ['columns', () => columnLayout(columns)],
    ]
    for (const [name, section] of sections) {
      if (chosen.length > 0 && !chosen.includes(name)) continue
      const start = Date.now()
      await section()
      console.log(`     (${name}: ${((Date.now() - start) / 1000).toFixed(1)} s)`)
    }
  } finally {
    await session.close()
  }
  if (chosen.length > 0 && !chosen.includes('values')) return
  session = await startDesktop(binary, [valuesFile])
  try {
    page = await gridPage(session)
    const start = Date.now()
    await menuValues()
    console.log(`     (values: ${((Date.now() - start) / 1000).toFixed(1)} s)`)
  } finally {
    await session.close()
  }
}

const watchdog = setTimeout(() => {
  console.log('FAIL the grid check ran out of time')
  process.exit(1)
}, overallTimeoutMs)

const started = Date.now()
try {
  await main()
} catch (e) {
  check('the grid session ran', false, String(e instanceof Error ? e.stack : e))
}
clearTimeout(watchdog)
console.log(`${failures.length === 0 ? 'all passed' : `${failures.length} failed`} in ${((Date.now() - started) / 1000).toFixed(1)} s`)
process.exit(failures.length === 0 ? 0 : 1)
