// What the grid shows of a file in the real program under Xvfb: a file picked in the real chooser
// over a file of 2,000 columns scrolled down and sideways with a cell active, and another over
// that one, start at their first row and column, drawn, with no cell active and the keys reaching
// the grid; unticking "(null)" in
// the value filter keeps the rows of the text "null"; a column holding an invalid date-time lists
// its values, and groups, within seconds; a column whose chunk fails to read tells why in its value
// list, which applies no filter. Every step waits in the page for what it looks at, with a bound
// of its own.
// Run: npx vite-node host/tests/desktop_views_check.ts <path of the automation build>
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { readWholeColumns } from '../../frontend/table/index.js'
import { type DesktopSession, startDesktop } from '../../test/desktop.js'
import { check, runSections } from '../../test/desktopChecks.js'
import { answerChooser, pressKeysOn } from '../../test/desktopInput.js'
import { benchWide2000, nullTexts, wide500 } from '../../test/fixtures.js'
import { fileSource } from '../../test/fileSource.js'
import { fixtureDir, fixturePath, parquetTestingPath } from '../../test/files.js'
import { type GridPage, type Outcome, gridPage, headerFinder, menuItemFinder, valueFinder } from '../../test/gridPage.js'

const overallTimeoutMs = 240_000
// One wait for a condition: generous, the machine may be loaded; a failure shows long before.
const waitLimitMs = 60_000
// How soon a value list of six values must show, or its failure: a few seconds, some fifty times its read.
const valueListLimitMs = 10_000
const rowHeight = 32

const binary = process.argv[2]
if (!binary) throw new Error('usage: desktop_views_check.ts <program>')
const wideFile = fixturePath(benchWide2000)
const otherWideFile = fixturePath(wide500)
const nullTextsFile = fixturePath(nullTexts)
// Six timestamps from another writer, one of them past what a date-time holds.
const int96File = parquetTestingPath('data', 'int96_from_spark.parquet')
// Its column label's pages in the last row group are damaged.
const damagedFile = join(fixtureDir, '..', 'damaged', 'last-group-damaged.parquet')
for (const file of [wideFile, otherWideFile, nullTextsFile, int96File, damagedFile]) {
  if (!existsSync(file)) throw new Error(`missing ${file}: run \`make fixtures\` and \`make bench-fixtures\` first`)
}

async function withFile(file: string, body: (session: DesktopSession, page: GridPage) => Promise<void>): Promise<void> {
  const session = await startDesktop(binary, [file])
  try {
    await body(session, await gridPage(session))
  } finally {
    await session.close()
  }
}

async function clickElement(page: GridPage, what: string, finder: string, button: 1 | 3 = 1): Promise<boolean> {
  const found = await page.clickElement(waitLimitMs, finder, button)
  check(`${what} can be clicked`, found.done, found.value)
  return found.done
}

interface GridState {
  firstHeader: string | null
  headers: number
  firstRow: { index: number; number: string | null; cells: string[]; cols: number[]; loaded: boolean } | null
  selected: number
  scrollTop: number
  scrollLeft: number
  focused: boolean
  menu: boolean
}

// The grid as it stands: its first rendered header, its first row in view, the active cells, the offsets and the focus.
const gridState = (done: string) => `() => {
  const g = grid()
  const s = scroller()
  if (!g || !s) return { done: false, value: null }
  const headers = [...g.querySelectorAll('[role=columnheader]')]
  const first = firstFullRow(g, s)
  const value = {
    firstHeader: headers.length > 0 ? headers[0].title : null,
    headers: headers.length,
    firstRow: first ? describeRow(first) : null,
    selected: g.querySelectorAll('[role=gridcell][aria-selected=true]').length,
    scrollTop: s.scrollTop,
    scrollLeft: s.scrollLeft,
    focused: document.activeElement === g,
    menu: document.querySelector('[role=menu]') !== null,
  }
  return { done: (${done})(value), value }
}`

// The wide file's cell at row i of column k holds i * 1,000,000 + k.
const wideValue = (row: number, column: number) => String(row * 1_000_000 + column)

/**
 * Picks `file` in the real chooser (Ctrl+O) and checks that it starts at its first row and column,
 * drawn, with no cell active, no menu open and the keys reaching its grid.
 */
async function pickFresh(
  session: DesktopSession,
  page: GridPage,
  file: string,
  what: string,
  firstHeader: string,
  firstCell: string,
  formerCell?: { row: number; left: number },
): Promise<void> {
  const picked = Date.now()
  await pressKeysOn(session.display, '^Tabrin$', 'ctrl+o')
  await answerChooser(session.display, file)
  const fresh = await page.until<GridState | null>(waitLimitMs, gridState(`(v) => v.firstHeader === ${JSON.stringify(firstHeader)}
    && !!v.firstRow && v.firstRow.loaded && v.firstRow.index === 1`))
  const state = fresh.value
  console.log(`     (${what}: first cells ${((Date.now() - picked) / 1000).toFixed(1)} s after Ctrl+O)`)
  check(
    `${what}, picked in the chooser, shows its first header and its first row's cells from the first column on`,
    fresh.done && state?.firstRow?.number === '1' && state.firstRow.cols[0] === 1 && state.firstRow.cells[0] === firstCell,
    state,
  )
  check(`${what} starts at its first row and column`, !!state && state.scrollTop === 0 && state.scrollLeft === 0, state)
  check(`no cell of ${what} is active and no menu is open`, !!state && state.selected === 0 && !state.menu, state)
  check(`the grid of ${what} has the keyboard focus`, !!state?.focused, state)
  if (formerCell) {
    // Where the other file's active cell stood, nothing is marked: a position there is not one here.
    const there = await page.until<GridState | null>(waitLimitMs, gridState(`(v) => {
      const s = scroller()
      s.scrollTop = ${(formerCell.row - 1) * rowHeight}
      s.scrollLeft = ${formerCell.left}
      return !!v.firstRow && v.firstRow.loaded && v.firstRow.index === ${formerCell.row} && v.scrollLeft === ${formerCell.left}
    }`))
    check(`scrolled to where the other file's active cell stood, ${what} marks no cell`, there.done && there.value?.selected === 0, there.value)
    const back = await page.until<GridState | null>(waitLimitMs, gridState(`(v) => {
      const s = scroller()
      s.scrollTop = 0
      s.scrollLeft = 0
      return !!v.firstRow && v.firstRow.index === 1 && v.scrollLeft === 0
    }`))
    check(`${what} scrolls back to its first row and column`, back.done, back.value)
  }
  await page.key('Down')
  const keyed = await page.until<{ row: number; col: number }[]>(waitLimitMs, `() => {
    const shown = selected(grid())
    return { done: shown.length === 1 && shown[0].row === 1 && shown[0].col === 1, value: shown }
  }`)
  check(`ArrowDown then reaches the grid of ${what} and marks its first cell`, keyed.done, keyed.value)
}

async function newFileOverChangedView(): Promise<void> {
  await withFile(wideFile, async (session, page) => {
    const down = 100
    const scrolled = await page.until<GridState | null>(waitLimitMs, gridState(`(v) => {
      const s = scroller()
      s.scrollTop = ${down * rowHeight}
      s.scrollLeft = 15000
      return !!v.firstRow && v.firstRow.loaded && v.firstRow.index === ${down + 1} && v.scrollLeft === 15000
        && v.firstRow.cols[0] > 90
    }`))
    const at = scrolled.value
    check(
      'the file of 2,000 columns scrolled down and sideways shows the rows and columns scrolled to',
      scrolled.done && !!at?.firstRow && at.firstRow.cells.every((text, i) => text === wideValue(down, at.firstRow!.cols[i] - 1)),
      at,
    )
    if (!scrolled.done) return
    const cell = `() => { const s = scroller(); const row = firstFullRow(grid(), s); return row && cellsOf(row).find((c) => inside(c.getBoundingClientRect(), area(s))) }`
    if (!(await clickElement(page, 'a cell in view', cell))) return
    const active = await page.until<GridState | null>(waitLimitMs, gridState(`(v) => v.selected === 1`))
    check('a click makes the cell active', active.done, active.value)
    // Narrower, but wider than the offset scrolled to, and with the active cell's row and column.
    await pickFresh(session, page, otherWideFile, 'a file of 500 columns', 'int_0', '0', { row: down + 1, left: 15000 })
    // From that file with its first cell active, to a file of two columns.
    await pickFresh(session, page, nullTextsFile, 'a file of two columns', 'row_index', '0')
    await nullApartFromItsText(page)
  })
}

interface Listed {
  labels: string[]
  ticked: boolean[]
  text: string
}

const listed = (done: string) => `() => {
  const menu = document.querySelector('[role=menu]')
  const rows = menu ? [...menu.querySelectorAll('label')] : []
  const value = {
    labels: rows.map((l) => l.textContent),
    ticked: rows.map((l) => l.querySelector('input').checked),
    text: menu ? menu.textContent : 'no menu',
  }
  return { done: (${done})(value), value }
}`

async function openValueList(page: GridPage, column: string): Promise<boolean> {
  if (!(await clickElement(page, `the header of ${column}`, headerFinder(column), 3))) return false
  return clickElement(page, '"Filter by values..."', menuItemFinder('Filter by values...'))
}

// The null-texts file: 10 real nulls, 10 texts "null" and 10 texts "word" in its column word.
async function nullApartFromItsText(page: GridPage): Promise<void> {
  if (!(await openValueList(page, 'word'))) return
  const list = await page.until<Listed>(waitLimitMs, listed(`(v) => v.labels.length === 3`))
  check(
    'the value list of word shows "word", "null" and "(null)" apart, all ticked',
    list.done && list.value.labels.join('|') === 'null|word|(null)' && list.value.ticked.every(Boolean),
    list.value,
  )
  if (!(await clickElement(page, 'the value (null)', valueFinder('(null)')))) return
  const unticked = await page.until<Listed>(waitLimitMs, listed(`(v) => v.ticked.join() === 'true,true,false'`))
  check('a click on "(null)" unticks it alone', unticked.done, unticked.value)
  if (!(await clickElement(page, '"Apply filter"', menuItemFinder('Apply filter')))) return
  const kept = await page.until<{ count: string | null; words: (string | null)[] }>(waitLimitMs, `() => {
    const g = grid()
    const count = g.getAttribute('aria-rowcount')
    const words = rowsOf(g).filter(isLoaded).map((row) => cellsOf(row)[1].textContent)
    return { done: count === '20' && words.length === 20 && !document.querySelector('[role=menu]'), value: { count, words } }
  }`)
  const { words } = kept.value
  check(
    'unticking "(null)" keeps the 20 rows without a null, the 10 of the text "null" among them',
    kept.done && words.filter((w) => w === 'null').length === 10 && words.filter((w) => w === 'word').length === 10,
    kept.value,
  )
}

// The int96 file's column a: four date-times, a null and one past what a date-time holds.
async function invalidDateTime(): Promise<void> {
  await withFile(int96File, async (_session, page) => {
    const shown = await page.until<string | null>(waitLimitMs, `() => {
      const header = [...document.querySelectorAll('[role=columnheader]')].find((h) => h.title === 'a')
      return { done: !!header && rowsOf(grid()).some(isLoaded), value: header ? header.title : null }
    }`)
    check('the file of INT96 timestamps shows its rows', shown.done, shown.value)
    if (!shown.done || !(await openValueList(page, 'a'))) return
    const asked = Date.now()
    const list: Outcome<Listed> = await page.until<Listed>(valueListLimitMs, listed(`(v) => v.labels.length === 6 || /parquet|Invalid time/.test(v.text)`))
    console.log(`     (its value list ${((Date.now() - asked) / 1000).toFixed(1)} s after the click)`)
    const labels = list.value.labels
    check(
      `within ${valueListLimitMs / 1000} s its value list shows its six values, the invalid date-time as "Invalid Date" after the other four`,
      list.done && labels.length === 6 && labels[4] === 'Invalid Date' && labels[5] === '(null)'
        && labels.slice(0, 4).every((label) => /^"\d{4}-\d\d-\d\dT[\d:.]+Z"$/.test(label)),
      list.value,
    )
    if (!(await clickElement(page, '"Group by this column"', menuItemFinder('Group by this column')))) return
    const groups = await page.until<string[]>(waitLimitMs, `() => {
      const g = grid()
      const labels = rowsOf(g).filter((row) => !isDataRow(row)).map((row) => row.textContent)
      const alert = document.querySelector('[role=alert]')
      if (alert) return { done: true, value: ['alert: ' + alert.textContent] }
      return { done: labels.length === 6, value: labels }
    }`)
    check(
      'grouping by it gives six groups, one "Invalid Date", and no failure',
      groups.done && groups.value.length === 6 && groups.value.filter((label) => label.includes('Invalid Date')).length === 1,
      groups.value,
    )
  })
}

async function failedValueList(): Promise<void> {
  let message = 'none'
  await readWholeColumns(fileSource(damagedFile), ['label']).catch((error: unknown) => {
    message = (error as Error).message
  })
  await withFile(damagedFile, async (_session, page) => {
    if (!(await openValueList(page, 'label'))) return
    const asked = Date.now()
    const told = await page.until<{ alert: string | null; loading: boolean; disabled: boolean | null }>(valueListLimitMs, `() => {
      const menu = document.querySelector('[role=menu]')
      const alert = menu && menu.querySelector('[role=alert]')
      const apply = menu && [...menu.querySelectorAll('button')].find((b) => b.textContent === 'Apply filter')
      const value = { alert: alert ? alert.textContent : null, loading: !!menu && menu.textContent.includes('Loading values...'), disabled: apply ? apply.disabled : null }
      return { done: value.alert !== null, value }
    }`)
    console.log(`     (its failure told ${((Date.now() - asked) / 1000).toFixed(1)} s after the click)`)
    check(
      `within ${valueListLimitMs / 1000} s the value list of a column whose chunk fails tells the reader's message, not "Loading values..."`,
      told.done && told.value.alert === message && !told.value.loading,
      { shown: told.value, message },
    )
    check('"Apply filter" cannot be used without a list', told.value.disabled === true, told.value)
  })
}

await runSections('views check', [
  ['new file over a changed view', newFileOverChangedView],
  ['invalid date-time', invalidDateTime],
  ['failed value list', failedValueList],
], overallTimeoutMs)
