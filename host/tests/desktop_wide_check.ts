// Wide files and a huge cell in the real program under Xvfb: a file of 2,000 columns shows its first
// cells with only the columns in view rendered, scrolled past its 64th column the rows hold the
// values on both sides, scrolled to its right end its last column holds the
// values the file has there, and its first column dragged there while the view scrolls becomes the
// last; a file of 66 columns from another writer shows DuckDB's values at both ends; a text of 50 MiB in a cell leaves the page answering a script within a second while the
// file opens and its rows load, and while the cell is shown and scrolled. Every step waits in the
// page for what it looks at, with a bound of its own.
// Run: npx vite-node host/tests/desktop_wide_check.ts <path of the automation build>
import { existsSync } from 'node:fs'
import { type DesktopSession, startDesktop } from '../../test/desktop.js'
import { check, runSections } from '../../test/desktopChecks.js'
import { queryRows, sqlString } from '../../test/duckdb.js'
import { benchHugeCell, benchWide2000 } from '../../test/fixtures.js'
import { fixturePath, parquetTestingPath } from '../../test/files.js'
import { type GridPage, type ShownRow, cellsMatch, gridPage, headerFinder } from '../../test/gridPage.js'

const overallTimeoutMs = 240_000
// One wait for a condition: generous, the machine may be loaded; a failure shows long before.
const waitLimitMs = 60_000
// The longest a trivial script may wait for the page while a huge cell is shown and scrolled.
const answerLimitMs = 1_000
// How long the page is asked after each step of the huge cell's session.
const askingMs = 3_000
const overscanColumns = 3
const wideColumns = 2000
// The cells of the wide file: row i of column k holds i * 1,000,000 + k.
const wideValue = (row: number, column: number) => String(row * 1_000_000 + column)
const hugeCellLength = 50 * 1024 * 1024
const hugeCellPattern = 'abcdefghijklmnopqrstuvwxyz012345'

const binary = process.argv[2]
if (!binary) throw new Error('usage: desktop_wide_check.ts <program>')
const wideFile = fixturePath(benchWide2000)
const hugeFile = fixturePath(benchHugeCell)
// A file nobody here wrote, of 66 columns: its last two lie past the first 64 read together.
const foreignWideFile = parquetTestingPath('data', 'delta_binary_packed.parquet')
for (const file of [wideFile, hugeFile, foreignWideFile]) {
  if (!existsSync(file)) throw new Error(`missing ${file}: run \`make bench-fixtures\` first`)
}

async function withFile(file: string, body: (session: DesktopSession, page: GridPage, started: number) => Promise<void>): Promise<void> {
  const started = Date.now()
  const session = await startDesktop(binary, [file])
  try {
    await body(session, await gridPage(session), started)
  } finally {
    await session.close()
  }
}

const seconds = (since: number) => ((Date.now() - since) / 1000).toFixed(1)

interface WideView {
  rows: ShownRow[]
  /** Header cells wholly left and right of the view, and all of them. */
  left: number
  right: number
  headers: number
  scrollLeft: number
}

// The loaded rows in view with their cells, and where the rendered headers lie against the view.
const wideLook = (done: string) => `() => {
  const g = grid()
  const s = scroller()
  if (!g || !s) return { done: false, value: null }
  const a = area(s)
  const rows = rowsOf(g).filter((row) => {
    const r = row.getBoundingClientRect()
    return r.top >= a.top - 1 && r.bottom <= a.bottom + 1 && isLoaded(row)
  }).map(describeRow)
  const headers = [...g.querySelectorAll('[role=columnheader]')].map((h) => h.getBoundingClientRect())
  const value = {
    rows,
    left: headers.filter((r) => r.right <= a.left).length,
    right: headers.filter((r) => r.left >= a.right).length,
    headers: headers.length,
    scrollLeft: s.scrollLeft,
  }
  return { done: (${done})(value), value }
}`

/** Whether every rendered cell of the rows holds the wide file's value at its row and column. */
function holdsFileValues(rows: ShownRow[]): boolean {
  return rows.length > 0 && rows.every((row) => row.cells.every((text, i) => text === wideValue(row.index - 1, row.cols[i] - 1)))
}

async function wideFileColumns(): Promise<void> {
  await withFile(wideFile, async (_session, page, started) => {
    const first = await page.until<WideView | null>(waitLimitMs, wideLook(`(v) => v.rows.length > 0 && v.rows[0].index === 1`))
    console.log(`     (2,000 columns: first cells ${seconds(started)} s after the start)`)
    const view = first.value
    check('a file of 2,000 columns shows its first rows', first.done && view !== null, view && { ...view, rows: view.rows.slice(0, 2) })
    if (!first.done || !view) return
    check('its first rows show the file\'s values from the first column on', holdsFileValues(view.rows) && view.rows[0].cols[0] === 1, view.rows[0])
    check(
      `only the columns in view and at most ${overscanColumns} on each side are rendered`,
      view.left === 0 && view.right <= overscanColumns && view.headers < 40 && view.rows.every((row) => row.cells.length === view.headers),
      { left: view.left, right: view.right, headers: view.headers },
    )

    // The 64th and 65th columns side by side: the rows' values beyond the 64th are read as they come into view.
    const crossed = await page.until<WideView | null>(waitLimitMs, wideLook(`(v) => {
      const s = scroller()
      s.scrollLeft = ${60 + 150 * 58}
      return v.rows.length > 0 && v.rows.every((row) => row.cols.includes(64) && row.cols.includes(65)) && v.scrollLeft === s.scrollLeft
    }`))
    const past = crossed.value
    check('scrolled sideways past its 64th column, the rows in view render the columns on both sides', crossed.done && past !== null, past && { ...past, rows: past.rows.slice(0, 2) })
    if (!crossed.done || !past) return
    check('every cell rendered there holds the file\'s value at its place', holdsFileValues(past.rows), past.rows[0])

    const end = await page.until<WideView | null>(waitLimitMs, wideLook(`(v) => {
      const s = scroller()
      s.scrollLeft = s.scrollWidth
      return v.rows.length > 0 && v.rows.every((row) => row.cols.includes(${wideColumns})) && v.scrollLeft > 0 && v.scrollLeft === s.scrollLeft
    }`))
    const at = end.value
    check('scrolled to its right end, the rows in view render the last column', end.done && at !== null, at && { ...at, rows: at.rows.slice(0, 2) })
    if (!end.done || !at) return
    const lastCells = at.rows.map((row) => row.cells[row.cols.indexOf(wideColumns)])
    check(
      'the last column holds the file\'s values of its rows',
      lastCells.every((text, i) => text === wideValue(at.rows[i].index - 1, wideColumns - 1)),
      { rows: at.rows.map((row) => row.index), lastCells },
    )
    check('every cell rendered there holds the file\'s value at its place', holdsFileValues(at.rows), at.rows[0])
    check(
      `there too, only the columns in view and at most ${overscanColumns} left of them are rendered`,
      at.right === 0 && at.left <= overscanColumns && at.headers < 40,
      { left: at.left, right: at.right, headers: at.headers },
    )
    const lastInView = await page.inPage<boolean>(`
      const header = [...grid().querySelectorAll('[role=columnheader]')].find((h) => h.title === 'c${wideColumns - 1}')
      return !!header && inside(header.getBoundingClientRect(), { ...area(scroller()), top: -1e9, bottom: 1e9 })`)
    check('the last column\'s header is wholly in view', lastInView)
    await dragToTheEnd(page)
  })
}

// Its first rows at its left and at its right end, against DuckDB's values of every column.
async function foreignWideColumns(): Promise<void> {
  const reference = (await queryRows(`SELECT * FROM read_parquet(${sqlString(foreignWideFile)}) LIMIT 40`))
    .map((row) => Object.values(row).map((value) => (value === null || value === undefined ? '∅' : String(value))))
  const width = reference[0].length
  const matches = (v: WideView | null) => !!v && v.rows.length > 0 && v.rows.every((row) => cellsMatch(row, reference[row.index - 1]))
  await withFile(foreignWideFile, async (_session, page) => {
    const first = await page.until<WideView | null>(waitLimitMs, wideLook(`(v) => v.rows.length > 0 && v.rows[0].index === 1`))
    check(`a file of ${width} columns from another writer shows DuckDB's values in its first columns`, first.done && matches(first.value), first.value?.rows[0])
    const end = await page.until<WideView | null>(waitLimitMs, wideLook(`(v) => {
      const s = scroller()
      s.scrollLeft = s.scrollWidth
      return v.rows.length > 0 && v.rows.every((row) => row.cols.includes(${width})) && v.scrollLeft > 0 && v.scrollLeft === s.scrollLeft
    }`))
    check(
      `scrolled to its right end, past its 64th column, it shows DuckDB's values there`,
      end.done && matches(end.value),
      end.value && { row: end.value.rows[0], expected: reference[0].slice(-4) },
    )
  })
}

/** The page point at `fraction` of the width of the element of `finder`, halfway down. */
function pointOf(page: GridPage, finder: string, fraction: number): Promise<{ x: number; y: number } | null> {
  return page.inPage<{ x: number; y: number } | null>(`
    const el = (${finder})()
    if (!el) return null
    const r = el.getBoundingClientRect()
    return { x: Math.round(r.left + r.width * args[0]), y: Math.round(r.top + r.height / 2) }`, fraction)
}

const endZoneFinder = `() => document.querySelector('[data-end-zone]')`

// The first column dragged while the view scrolls to the right end, past every column rendered
// when the drag began, and dropped on the end zone there: it becomes the last column.
async function dragToTheEnd(page: GridPage): Promise<void> {
  const back = await page.until<boolean>(waitLimitMs, `() => {
    const s = scroller()
    s.scrollLeft = 0
    const header = [...grid().querySelectorAll('[role=columnheader]')].find((h) => h.title === 'c0')
    const shown = !!header && inside(header.getBoundingClientRect(), { ...area(s), top: -1e9, bottom: 1e9 })
    return { done: shown, value: shown }
  }`)
  const from = back.done ? await pointOf(page, headerFinder('c0'), 0.3) : null
  check('scrolled back, the first column\'s header is there to drag', from !== null, back.value)
  if (!from) return
  await page.xdotool('mousemove', String(from.x), String(from.y), 'mousedown', '1')
  // The drag starts once the pointer has moved past the toolkit's threshold with the button down.
  for (const dx of [10, 20]) await page.xdotool('mousemove', String(from.x + dx), String(from.y))
  const started = await page.until<string>(waitLimitMs, `() => {
    const header = (${headerFinder('c0')})()
    const opacity = header ? getComputedStyle(header).opacity : 'absent'
    return { done: opacity === '0.4', value: opacity }
  }`)
  check('pressing on the first header and moving starts a drag', started.done, started.value)
  const scrolled = await page.until<{ last: boolean; dragged: boolean; zone: boolean }>(waitLimitMs, `() => {
    const s = scroller()
    s.scrollLeft = s.scrollWidth
    const titles = [...grid().querySelectorAll('[role=columnheader]')].map((h) => h.title)
    const value = { last: titles.includes('c${wideColumns - 1}'), dragged: titles[0] === 'c0', zone: !!document.querySelector('[data-end-zone]') }
    return { done: value.last && value.dragged && value.zone, value }
  }`)
  check('scrolled to the right end during the drag, the last header and the end zone render, and the dragged header stays', scrolled.done, scrolled.value)
  const to = await pointOf(page, endZoneFinder, 0.5)
  if (!to) {
    await page.xdotool('mouseup', '1')
    return
  }
  // Each motion of the pointer during the drag is one drag-over; keep moving by a pixel until the end zone shows its bar.
  let indicated = false
  for (let nudge = 0; nudge < 40 && !indicated; nudge++) {
    await page.xdotool('mousemove', String(to.x - 8 + (nudge % 2)), String(to.y))
    indicated = await page.inPage<boolean>(`await nextFrame(); await nextFrame()
      const zone = document.querySelector('[data-end-zone]')
      return !!zone && [...zone.children].some((c) => c.getBoundingClientRect().width === 3)`)
  }
  check('over the end zone, its drop bar shows', indicated)
  await page.xdotool('mouseup', '1')
  const dropped = await page.until<{ headers: string[]; last: string[] }>(waitLimitMs, `() => {
    const headers = [...grid().querySelectorAll('[role=columnheader]')].map((h) => h.title)
    const last = rowsOf(grid()).slice(0, 3).map((row) => { const cells = cellsOf(row); return cells[cells.length - 1].textContent })
    return { done: headers[headers.length - 1] === 'c0' && !document.querySelector('[data-end-zone]'), value: { headers: headers.slice(-3), last } }
  }`)
  check('dropped there, the first column becomes the last', dropped.done, dropped.value.headers)
  check('the rows\' last cells show the first column\'s values', dropped.value.last.every((text, i) => text === wideValue(i, 0)), dropped.value.last)
}

/** Round trips of a trivial script, asked one after another for `forMs`. */
async function roundTrips(session: DesktopSession, forMs: number): Promise<number[]> {
  const times: number[] = []
  const until = Date.now() + forMs
  while (Date.now() < until) {
    const asked = performance.now()
    await session.run('return 1')
    times.push(performance.now() - asked)
  }
  return times
}

const worst = (times: number[]) => Math.max(0, ...times)
const summary = (times: number[]) => `${times.length} asked, worst ${worst(times).toFixed(0)} ms`

async function hugeCell(): Promise<void> {
  const expected = hugeCellPattern.repeat(hugeCellLength / hugeCellPattern.length)
  await withFile(hugeFile, async (session, page, started) => {
    // The page's own start, before it reads anything, is no part of what the cell costs.
    await page.until(waitLimitMs, `() => ({ done: document.querySelector('#root > *') !== null, value: null })`)
    // Asked while the file opens and its rows load, until the huge cell shows: the reader decodes
    // the cell's 50 MiB page in slices, with turns of the event loop between them.
    const loading: number[] = []
    const shownLook = `() => {
      const g = grid()
      const row = g && rowByIndex(g, 2)
      const cell = row && row.querySelector('[role=gridcell][aria-colindex="2"]')
      const text = cell && cell.childElementCount === 0 ? cell.textContent : null
      return { done: text !== null, value: text === null ? null : { length: text.length, start: text.slice(0, 64), end: text.slice(-2) } }
    }`
    type Shown = { length: number; start: string; end: string }
    let shown: Shown | null = null
    const deadline = Date.now() + waitLimitMs
    while (shown === null && Date.now() < deadline) {
      const asked = performance.now()
      const look: { done: boolean; value: Shown | null } = await page.inPage(`return (${shownLook})()`)
      loading.push(performance.now() - asked)
      if (look.done) shown = look.value
    }
    console.log(`     (a 50 MiB cell: shown ${seconds(started)} s after the start; ${summary(loading)} while it loaded)`)
    check(`while the file opens and its rows load, the page answers within ${answerLimitMs} ms`, worst(loading) < answerLimitMs, summary(loading))
    check('the row of a 50 MiB text shows it', shown !== null, shown)
    if (!shown) return
    check(
      'the cell holds a bounded prefix of the text, cut with "…"',
      shown.length <= 4001 && shown.end.endsWith('…') && expected.startsWith(shown.start),
      shown,
    )

    const whileShown = await roundTrips(session, askingMs)
    check(`with the cell shown, the page answers within ${answerLimitMs} ms`, worst(whileShown) < answerLimitMs, summary(whileShown))

    const scrolled: number[] = []
    for (const [axis, to] of [['scrollLeft', 'scrollWidth'], ['scrollTop', 'scrollHeight'], ['scrollLeft', '0'], ['scrollTop', '0']]) {
      const asked = performance.now()
      await page.inPage(`const s = scroller(); s.${axis} = ${to === '0' ? 0 : `s.${to}`}; await nextFrame()`)
      scrolled.push(performance.now() - asked, ...(await roundTrips(session, askingMs / 3)))
    }
    check(`scrolled down, sideways and back, the page answers within ${answerLimitMs} ms`, worst(scrolled) < answerLimitMs, summary(scrolled))
    console.log(`     (with the cell shown: ${summary(whileShown)}; scrolled: ${summary(scrolled)})`)
    const still = await page.inPage<number>(`return rowsOf(grid()).length`)
    check('the three rows still stand', still === 3, still)
  })
}

await runSections('wide check', [['2,000 columns', wideFileColumns], ['another writer\'s 66 columns', foreignWideColumns], ['huge cell', hugeCell]], overallTimeoutMs)
