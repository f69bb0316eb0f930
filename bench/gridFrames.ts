// The grid in the real window under Xvfb: frame times while scrolling the 1,000,000-row, 20-column
// file steadily (over rows already loaded, and through rows that load as they come into view),
// from requestAnimationFrame timestamps taken in the page, with the page's render time of one
// scroll step; the time from a header click on the 5,000,000-row file to its sorted first rows
// painted, beside the data layer's own run of the same sort in Node; and the time from opening a
// value filter panel to its list shown, cold and with the column already read by a sort.
// Prints figures; asserts nothing. Goals: frame p95 under 16 ms and none over 50 ms over loaded
// rows; a value list under 50 ms once its column is read.
// Run: npx vite-node bench/gridFrames.ts [path of the automation build] [scroll|lists|sort...]
//   (after `make native bench-fixtures`)
import { existsSync } from 'node:fs'
import { type ColumnCache, runPipeline } from '../frontend/table/pipeline/pipelineRun.js'
import { fetchRowsByIndex } from '../frontend/table/rows/scatteredReads.js'
import { blockSize } from '../frontend/table/rows/blockRequests.js'
import { duckdb, sqlString } from '../test/duckdb.js'
import { fileSource } from '../test/fileSource.js'
import { fixturePath } from '../test/files.js'
import { type GridPage, headerFinder, menuItemFinder, quietLook } from '../test/gridPage.js'
import { idleFrames, loadFirstRows, ms, offsetOfRow, printScroll, type ScrollRun, scrollRun, spread, startGrid, waitLimitMs, waitLoadedAt } from './gridScroll.js'

const binary = process.argv[2] ?? 'build/native/host/tabrin-automation'
// Sections to run (scroll, lists, sort), for working on one of them; all when none is named.
const sections = process.argv.slice(3)
const gridFile = fixturePath('bench-grid-1m.parquet')
const bigFile = fixturePath('bench-5m.parquet')
const scrollMillis = 4_000
// Over loaded rows: back and forth over the first rows, a few blocks that stay cached.
const loadedRows = 2_500
const loadedStepRows = 24
// Through loading rows: from a part of the file not read yet, on down at a steady pace.
const loadingFrom = 200_000
const loadingStepRows = 40
// A slow sort (rows scattered through the file) may take minutes on a loaded machine.
const sortLimitMs = 600_000

for (const path of [gridFile, bigFile]) {
  if (!existsSync(path)) {
    console.log(`missing ${path}: run \`make bench-fixtures\` first`)
    process.exit(0)
  }
}

const quiet = quietLook

async function scrolling(page: GridPage): Promise<void> {
  const { end: loadedEnd, rowPixels } = await loadFirstRows(page, loadedRows)
  const idle = await page.inPage<number[]>(idleFrames, 1_000)
  console.log(`idle window, nothing changing: frame times ${spread(idle)}`)
  const loaded = await page.inPage<ScrollRun>(scrollRun, { from: 0, to: loadedEnd, step: loadedStepRows * rowPixels, millis: scrollMillis, bounce: true })
  printScroll(`scrolling back and forth over the first ${loadedRows.toLocaleString('en-US')} rows, loaded`, loaded)

  const from = await offsetOfRow(page, loadingFrom)
  const to = await offsetOfRow(page, 999_000)
  await page.until(waitLimitMs, quiet)
  const loading = await page.inPage<ScrollRun>(scrollRun, { from, to, step: loadingStepRows * rowPixels, millis: scrollMillis, bounce: false })
  printScroll(`scrolling down from row ${loadingFrom.toLocaleString('en-US')} at ${loadingStepRows} rows a frame, loading`, loading)
}

// Times from a click (seen by a capture listener on the window, before the page's own handlers)
// to the moment `shown` first holds after a change of the page, and to the next frame after it
// (the frame that paints it). `shown` is a page function.
const clickToShown = (shown: string) => `
  const test = ${shown}
  window.__timing = { clicked: -1, shown: -1, painted: -1 }
  const timing = window.__timing
  const onClick = () => { if (timing.clicked < 0) timing.clicked = performance.now() }
  window.addEventListener('click', onClick, true)
  const observer = new MutationObserver(() => {
    if (timing.clicked < 0 || timing.shown >= 0 || !test()) return
    timing.shown = performance.now()
    observer.disconnect()
    window.removeEventListener('click', onClick, true)
    requestAnimationFrame((time) => { timing.painted = time })
  })
  observer.observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true })`

const timingDone = `() => {
  const t = window.__timing
  return { done: t.painted >= 0, value: { shown: t.shown - t.clicked, painted: t.painted - t.clicked } }
}`

async function timedClick(
  page: GridPage, shown: string, finder: string, limitMs: number, button: 1 | 3 = 1,
): Promise<{ shown: number; painted: number } | undefined> {
  await page.inPage(clickToShown(shown))
  const clicked = await page.clickElement(waitLimitMs, finder, button)
  if (!clicked.done) throw new Error(`could not click: ${JSON.stringify(clicked.value)}`)
  const timing = await page.until<{ shown: number; painted: number }>(limitMs, timingDone)
  return timing.done ? timing.value : undefined
}

const listShown = `() => document.querySelectorAll('[role=menu] label input[type=checkbox]').length > 0`

async function openMenu(page: GridPage, column: string): Promise<void> {
  const clicked = await page.clickElement(waitLimitMs, headerFinder(column), 3)
  if (!clicked.done) throw new Error(`no header for ${column}`)
  const open = await page.until(waitLimitMs, `() => ({ done: !!document.querySelector('[role=menu]'), value: 0 })`)
  if (!open.done) throw new Error(`no menu for ${column}`)
}

async function closeMenu(page: GridPage): Promise<void> {
  await page.key('Escape')
  await page.until(waitLimitMs, `() => ({ done: !document.querySelector('[role=menu]'), value: 0 })`)
}

/** Opens the value filter panel of `column` and gives the time until its list shows. */
async function valueList(page: GridPage, column: string): Promise<string> {
  await openMenu(page, column)
  const timing = await timedClick(page, listShown, menuItemFinder('Filter by values...'), waitLimitMs)
  const count = await page.inPage<number>(`return document.querySelectorAll('[role=menu] label').length`)
  await closeMenu(page)
  await page.until(waitLimitMs, quiet)
  return timing ? `${ms(timing.shown)} to the list (${count} values), ${ms(timing.painted)} to its frame` : 'no list in time'
}

/**
 * A page function that holds once the first rows show the ids of DuckDB's first rows sorted by
 * `column` (file order among ties): the sort's run is over and its first rows are read.
 */
async function sortedShown(page: GridPage, file: string, column: string): Promise<string> {
  const connection = await duckdb()
  const first = (await connection.runAndReadAll(
    `SELECT id FROM read_parquet(${sqlString(file)}) ORDER BY ${column}, id LIMIT 3`,
  )).getRowObjectsJS().map((row) => String((row as { id: bigint }).id))
  const idColumn = await page.inPage<number>(
    `return [...document.querySelectorAll('[role=columnheader]')].findIndex((h) => h.title === 'id') + 1`,
  )
  return `() => {
    const g = grid()
    return ${JSON.stringify(first)}.every((id, i) => {
      const row = rowByIndex(g, i + 1)
      const cell = row && row.querySelector('[role=gridcell][aria-colindex="${idColumn}"]')
      return !!cell && cell.textContent === id
    })
  }`
}

/**
 * Sorts by a header click and waits for the sorted first rows. Only a run that ends keeps the
 * columns it read, so nothing short of its result will do.
 */
async function sortRun(page: GridPage, file: string, column: string): Promise<number> {
  const shown = await sortedShown(page, file, column)
  const timing = await timedClick(page, shown, headerFinder(column), sortLimitMs)
  if (!timing) throw new Error(`the sort by ${column} did not show within ${sortLimitMs / 1000} s`)
  return timing.painted
}

/** Clicks the header of `column` until its sort is off again, and waits for the file's order. */
async function unsort(page: GridPage, column: string): Promise<void> {
  for (;;) {
    const marks = await page.inPage<string>(`
      const header = (${headerFinder(column)})()
      return header.textContent.slice(${JSON.stringify(column)}.length)`)
    if (marks === '') break
    const clicked = await page.clickElement(waitLimitMs, headerFinder(column))
    if (!clicked.done) throw new Error(`no header for ${column}`)
    await page.until(waitLimitMs, `(marks) => {
      const header = [...document.querySelectorAll('[role=columnheader]')].find((h) => h.title === ${JSON.stringify(column)})
      return { done: header.textContent.slice(${JSON.stringify(column)}.length) !== marks, value: 0 }
    }`, marks)
  }
  await page.until(waitLimitMs, `() => {
    const row = rowByIndex(grid(), 2)
    return { done: !!row && isLoaded(row) && row.firstElementChild.textContent === '2', value: 0 }
  }`)
  await page.until(waitLimitMs, quiet)
}

async function atTopQuiet(page: GridPage): Promise<void> {
  await waitLoadedAt(page, 0)
  await page.until(waitLimitMs, quiet)
}

/** Each column's first value list in the session, which reads the column; then its second, which the data layer keeps. */
async function coldLists(page: GridPage, columns: string[], file: string): Promise<void> {
  for (const column of columns) {
    await atTopQuiet(page)
    console.log(`value list of ${column} (${file}), cold: ${await valueList(page, column)}`)
    console.log(`value list of ${column}, opened again: ${await valueList(page, column)}`)
  }
}

/** Each column's first value list in the session after a sort by it has read the column. */
async function listsAfterSort(page: GridPage, file: string, columns: string[], name: string): Promise<void> {
  for (const column of columns) {
    await atTopQuiet(page)
    const sorted = await sortRun(page, file, column)
    console.log(`header click on ${column} (${name}) to its sorted first rows painted: ${ms(sorted)}`)
    await unsort(page, column)
    console.log(`value list of ${column} (${name}), its column read by a sort: ${await valueList(page, column)}`)
  }
}

const sortColumn = 'amount'

async function sortToPaint(page: GridPage): Promise<void> {
  await atTopQuiet(page)
  const timing = await timedClick(page, await sortedShown(page, bigFile, sortColumn), headerFinder(sortColumn), sortLimitMs)
  console.log(
    timing
      ? `header click on ${sortColumn} (5,000,000 rows) to the sorted first rows: ${ms(timing.shown)} shown, ${ms(timing.painted)} painted`
      : `header click on ${sortColumn}: the sorted first rows did not show within ${sortLimitMs / 1000} s`,
  )
}

/** The same sort by the data layer in Node: the run (column read and sort), the sort alone, and the view's first block read. */
async function sortInNode(): Promise<void> {
  const source = fileSource(bigFile)
  const pipeline = { sorts: [{ column: sortColumn, direction: 'asc' as const }], filters: [], groups: [] }
  const columnCache: ColumnCache = new Map()
  const rowCount = Number(((await (await duckdb()).runAndReadAll(
    `SELECT count(*)::INTEGER AS n FROM read_parquet(${sqlString(bigFile)})`,
  )).getRowObjectsJS()[0] as { n: number }).n)
  const request = { source, rowCount, pipeline, columnCache, isStale: () => false }
  let start = performance.now()
  await runPipeline(request)
  const run = performance.now() - start
  start = performance.now()
  const result = await runPipeline(request)
  const sort = performance.now() - start
  start = performance.now()
  const block = await fetchRowsByIndex((result?.view ?? []).slice(0, blockSize), {
    source,
    rowCount,
    groupOffsets: [],
    columns: () => undefined,
    allColumns: [],
    rowCache: new Map(),
    rowFailures: new Map(),
    isCurrent: () => true,
  })
  const rowsRead = performance.now() - start
  console.log(
    `the data layer in Node, same sort: run ${ms(run)} (the sort alone, column kept: ${ms(sort)}), ` +
      `first ${block.rows.size} rows of the view read ${ms(rowsRead)}; run and rows ${ms(run + rowsRead)}`,
  )
}

async function run(path: string, body: (page: GridPage) => Promise<void>): Promise<void> {
  const { session, page } = await startGrid(binary, path)
  try {
    await body(page)
  } finally {
    await session.close()
  }
}

console.log(`grid frames, ${binary}`)
const wanted = (section: string) => sections.length === 0 || sections.includes(section)
// bench-5m has no column of about a thousand values: code (997 values) of the 1,000,000-row file stands in.
const gridName = 'bench-grid-1m, 1,000,000 rows'
const bigName = 'bench-5m, 5,000,000 rows'
if (wanted('scroll')) await run(gridFile, scrolling)
if (wanted('lists')) {
  await run(gridFile, (page) => coldLists(page, ['code'], gridName))
  await run(gridFile, (page) => listsAfterSort(page, gridFile, ['code'], gridName))
  await run(bigFile, (page) => coldLists(page, ['category', 'bucket'], bigName))
  await run(bigFile, (page) => listsAfterSort(page, bigFile, ['category', 'bucket'], bigName))
}
if (wanted('sort')) {
  await run(bigFile, sortToPaint)
  await sortInNode()
}
