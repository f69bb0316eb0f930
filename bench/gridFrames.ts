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
import { sortedShown, sortLimitMs, sortRun, timedClick, unsort } from './gridSorts.js'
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
