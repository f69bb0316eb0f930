// Header clicks on the grid of the desktop program, timed from the click to what they show: shared
// by the grid benchmarks that sort in the real window.
import { duckdb, sqlString } from '../test/duckdb.js'
import { type GridPage, headerFinder, quietLook } from '../test/gridPage.js'
import { waitLimitMs } from './gridScroll.js'

// A slow sort (rows scattered through the file) may take minutes on a loaded machine.
export const sortLimitMs = 600_000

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

export async function timedClick(
  page: GridPage, shown: string, finder: string, limitMs: number, button: 1 | 3 = 1,
): Promise<{ shown: number; painted: number } | undefined> {
  await page.inPage(clickToShown(shown))
  const clicked = await page.clickElement(waitLimitMs, finder, button)
  if (!clicked.done) throw new Error(`could not click: ${JSON.stringify(clicked.value)}`)
  const timing = await page.until<{ shown: number; painted: number }>(limitMs, timingDone)
  return timing.done ? timing.value : undefined
}

/** A page function that holds once the first three rows show these ids in the `id` column. */
async function firstIdsShown(page: GridPage, ids: readonly string[]): Promise<string> {
  const idColumn = await page.inPage<number>(
    `return [...document.querySelectorAll('[role=columnheader]')].findIndex((h) => h.title === 'id') + 1`,
  )
  return `() => {
    const g = grid()
    return ${JSON.stringify(ids)}.every((id, i) => {
      const row = rowByIndex(g, i + 1)
      const cell = row && row.querySelector('[role=gridcell][aria-colindex="${idColumn}"]')
      return !!cell && cell.textContent === id
    })
  }`
}

/**
 * A page function that holds once the first rows show the ids of DuckDB's first rows sorted by
 * `column` (file order among ties): the sort's run is over and its first rows are read.
 */
export async function sortedShown(page: GridPage, file: string, column: string, direction: 'asc' | 'desc' = 'asc'): Promise<string> {
  const connection = await duckdb()
  const first = (await connection.runAndReadAll(
    `SELECT id FROM read_parquet(${sqlString(file)}) ORDER BY ${column} ${direction === 'asc' ? 'ASC' : 'DESC'}, id LIMIT 3`,
  )).getRowObjectsJS().map((row) => String((row as { id: bigint }).id))
  return firstIdsShown(page, first)
}

/** A page function that holds once the first rows are the file's first rows again, in file order. */
export const fileOrderShown = (page: GridPage) => firstIdsShown(page, ['0', '1', '2'])

/**
 * Sorts by a header click and waits for the sorted first rows. Only a run that ends keeps the
 * columns it read, so nothing short of its result will do.
 */
export async function sortRun(page: GridPage, file: string, column: string): Promise<number> {
  const shown = await sortedShown(page, file, column)
  const timing = await timedClick(page, shown, headerFinder(column), sortLimitMs)
  if (!timing) throw new Error(`the sort by ${column} did not show within ${sortLimitMs / 1000} s`)
  return timing.painted
}

/** Clicks the header of `column` until its sort is off again, and waits for the file's order. */
export async function unsort(page: GridPage, column: string): Promise<void> {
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
  await page.until(waitLimitMs, quietLook)
}
