// Failures in the real program under Xvfb, as a user meets them: a column the reader cannot convert
// beside plain ones, a file whose every page uses a codec the reader refuses, a sort by a column
// whose last row group's pages are damaged, and a block of rows across two row groups of which only
// one holds a damaged chunk. Each shows the reader's message, no row stays a loading placeholder,
// and what can be read is shown; so are the rows of a file whose footer counts none. Every step
// waits in the page for what it looks at, with a bound of its own.
// Run: npx vite-node host/tests/desktop_failures_check.ts <path of the automation build>
import { existsSync } from 'node:fs'
import { join } from 'node:path'
import { readRowWindow, readWholeColumns } from '../../frontend/table/index.js'
import { startDesktop } from '../../test/desktop.js'
import { check, runSections } from '../../test/desktopChecks.js'
import { fileSource } from '../../test/fileSource.js'
import { queryRows, sqlString } from '../../test/duckdb.js'
import { fixtureDir, fixturePath, parquetTestingPath } from '../../test/files.js'
import { type GridPage, type Outcome, gridPage, headerFinder } from '../../test/gridPage.js'

const overallTimeoutMs = 240_000
// One wait for a condition: generous, the machine may be loaded; a failure shows long before.
const waitLimitMs = 60_000

const binary = process.argv[2]
if (!binary) throw new Error('usage: desktop_failures_check.ts <program>')
const damagedPath = (name: string) => join(fixtureDir, '..', 'damaged', name)
const intervalFile = damagedPath('interval-beside-plain.parquet')
const zstdFile = fixturePath('codec-zstd.parquet')
const damagedFile = damagedPath('last-group-damaged.parquet')
// 20,000 rows in row groups of 6,144: v is damaged in row group 1, rows 6,144 to 12,287.
const straddledFile = damagedPath('middle-group-damaged.parquet')
// An early writer's file whose footer counts 0 rows while its one row group holds 6.
const uncountedFile = parquetTestingPath('data', 'repeated_no_annotation.parquet')
// Refused codecs in our own fixture and in files of other writers, with the codec each names.
const refusedFiles: [string, string][] = [
  [zstdFile, 'ZSTD'],
  [parquetTestingPath('data', 'large_string_map.brotli.parquet'), 'BROTLI'],
  [parquetTestingPath('data', 'hadoop_lz4_compressed.parquet'), 'LZ4'],
]
for (const file of [intervalFile, damagedFile, straddledFile, uncountedFile, ...refusedFiles.map(([path]) => path)]) {
  if (!existsSync(file)) throw new Error(`missing ${file}: run \`make fixtures\` first`)
}

/** The reader's own message for a read, as the page would meet it. */
async function messageOf(read: () => Promise<unknown>): Promise<string> {
  try {
    await read()
  } catch (error) {
    return (error as Error).message
  }
  throw new Error('the read was expected to fail')
}

interface Shown {
  alert: string | null
  headers: string[]
  /** Row 1's cells: their texts and titles. */
  cells: { text: string | null; title: string }[]
  /** Loading placeholders left anywhere in the grid. */
  placeholders: number
}

// What the grid shows: the failure note below the rows, the headers, row 1 and its placeholders.
const shownLook = (done: string) => `() => {
  const g = grid()
  const alert = document.querySelector('[role=alert]')
  const row = g && rowByIndex(g, 1)
  const value = {
    alert: alert ? [...alert.children].map((line) => line.textContent).join('\\n') : null,
    headers: [...document.querySelectorAll('[role=columnheader]')].map((h) => h.textContent),
    cells: row ? cellsOf(row).map((cell) => ({ text: cell.textContent, title: cell.title })) : [],
    placeholders: g ? g.querySelectorAll('[role=gridcell] span[style*="shimmer"]').length : -1,
  }
  return { done: (${done})(value), value }
}`

/** Opens `file` from the command line and runs `body` on its grid; gives the seconds to the body's end. */
async function withFile(file: string, body: (page: GridPage, opened: number) => Promise<void>): Promise<void> {
  const session = await startDesktop(binary, [file])
  try {
    const opened = Date.now()
    await body(await gridPage(session), opened)
  } finally {
    await session.close()
  }
}

const seconds = (since: number) => ((Date.now() - since) / 1000).toFixed(1)

async function intervalColumn(): Promise<void> {
  const message = await messageOf(() => readWholeColumns(fileSource(intervalFile), ['span']))
  const first = (await readRowWindow(fileSource(intervalFile), { columns: ['id', 'name'], limit: 1 })).rows[0]
  const plain = [String(first.id), String(first.name)]
  await withFile(intervalFile, async (page, opened) => {
    const shown: Outcome<Shown> = await page.until(waitLimitMs, shownLook(`(v) => v.cells.length === 3 && v.placeholders === 0 && v.alert !== null`))
    const [id, span, name] = shown.value.cells
    console.log(`     (the INTERVAL file's first rows and failure shown ${seconds(opened)} s after opening)`)
    check('an INTERVAL column beside plain ones: the rows load, no placeholder stays', shown.done, shown.value)
    check('the plain columns show their values', shown.done && id.text === plain[0] && name.text === plain[1], { shown: shown.value.cells, plain })
    check('the INTERVAL column\'s cells show the failed mark, the message in their title', span?.text === '⚠' && span.title === message, span)
    check('the failure is told below the rows, naming the column', shown.value.alert === `span: ${message}`, shown.value.alert)
  })
}

async function refusedCodec(): Promise<void> {
  for (const [file, codec] of refusedFiles) {
    const expected = `parquet unsupported compression codec: ${codec}`
    await withFile(file, async (page, opened) => {
      const shown: Outcome<Shown> = await page.until(waitLimitMs, shownLook(`(v) => v.alert !== null && v.cells.length > 0 && v.placeholders === 0`))
      console.log(`     (the ${codec} file's refusal shown ${seconds(opened)} s after opening)`)
      check(`a ${codec} file shows the codec's refusal`, shown.done && shown.value.alert === expected, shown.value.alert)
      check(`its rows show the failed mark in every cell, none left loading`, shown.value.cells.every((cell) => cell.text === '⚠' && cell.title === expected), shown.value)
    })
  }
}

async function damagedSort(): Promise<void> {
  const message = await messageOf(() => readWholeColumns(fileSource(damagedFile), ['label']))
  const first = (await readRowWindow(fileSource(damagedFile), { limit: 1 })).rows[0]
  const firstCells = [String(first.id), String(first.label)]
  await withFile(damagedFile, async (page) => {
    const opened: Outcome<Shown> = await page.until(waitLimitMs, shownLook(`(v) => v.cells.length === 2 && v.placeholders === 0`))
    check('a file with damaged pages in its last row group opens with its first rows', opened.done && opened.value.cells.every((cell, i) => cell.text === firstCells[i]), opened.value)
    check('nothing is told before the damaged pages are read', opened.value.alert === null, opened.value.alert)
    const found = await page.clickElement(waitLimitMs, headerFinder('label'))
    check('the damaged column\'s header can be clicked', found.done, found.value)
    if (!found.done) return
    const clicked = Date.now()
    const sorted: Outcome<Shown> = await page.until(waitLimitMs, shownLook(`(v) => v.alert !== null && v.cells.length === 2 && v.placeholders === 0`))
    console.log(`     (the failed sort told ${seconds(clicked)} s after the click)`)
    check('the header click\'s sort fails with the reader\'s message', sorted.done && sorted.value.alert === message, sorted.value.alert)
    check('the first rows are readable again, in file order', sorted.value.cells.every((cell, i) => cell.text === firstCells[i]), sorted.value.cells)
    check('the header claims no sort the rows do not have', JSON.stringify(sorted.value.headers) === JSON.stringify(['id', 'label']), sorted.value.headers)
  })
}

interface ShownRows {
  alert: string | null
  /** The rows asked for, by aria-rowindex: their cells' texts and titles, null while not rendered. */
  rows: ({ text: string | null; title: string }[] | null)[]
  placeholders: number
  stats: string | null
}

// Scrolls row args[0] (0-based) to the top of the grid and shows the rows args[1] (aria-rowindex)
// with the failure note and the toolbar's stats.
const rowsLook = (done: string) => `(top, indexes) => {
  const g = grid(), s = scroller()
  if (s && Math.abs(s.scrollTop - top * 32) > 1) s.scrollTop = top * 32
  const alert = document.querySelector('[role=alert]')
  const close = document.querySelector('button[aria-label="Close file"]')
  const stats = close ? [...close.previousElementSibling.children].find((e) => e.tagName === 'DIV') : null
  const value = {
    alert: alert ? [...alert.children].map((line) => line.textContent).join('\\n') : null,
    rows: indexes.map((index) => {
      const row = g && rowByIndex(g, index)
      return row ? cellsOf(row).map((cell) => ({ text: cell.textContent, title: cell.title })) : null
    }),
    placeholders: g ? g.querySelectorAll('[role=gridcell] span[style*="shimmer"]').length : -1,
    stats: stats ? stats.textContent : null,
  }
  return { done: (${done})(value), value }
}`

async function straddledBlock(): Promise<void> {
  // Rows 12,000 to 12,499 are one block: rows of group 1 show the failure, those of group 2 their values.
  const message = await messageOf(() => readRowWindow(fileSource(straddledFile), { columns: ['v'], offset: 12_287, limit: 1 }))
  await withFile(straddledFile, async (page) => {
    const shown: Outcome<ShownRows> = await page.until(waitLimitMs, rowsLook(`(v) => v.rows.every((r) => r !== null && r.length === 2) && v.placeholders === 0`), 12_280, [12_288, 12_289])
    const [last, first] = shown.value.rows
    check('the block across row groups 1 and 2 loads, no placeholder stays', shown.done, shown.value)
    check('row 12,287 of the damaged group shows v\'s failure, its message in the title, beside its id',
      last?.[0].text === '12287' && last[1].text === '⚠' && last[1].title === message, last)
    check('row 12,288 of the sound group after it shows its value', first?.[0].text === '12288' && first[1].text === 'value 12288' && first[1].title === '', first)
    check('the failure is told below the rows, naming the column', shown.value.alert === `v: ${message}`, shown.value.alert)
  })
}

async function uncountedRows(): Promise<void> {
  const ids = (await queryRows(`SELECT id FROM read_parquet(${sqlString(uncountedFile)})`)).map((row) => String(row.id))
  await withFile(uncountedFile, async (page) => {
    const look = rowsLook(`(v) => v.stats !== null && v.rows.slice(0, 6).every((r) => r !== null && r.length > 0) && v.placeholders === 0`)
    const shown: Outcome<ShownRows> = await page.until(waitLimitMs, look, 0, [1, 2, 3, 4, 5, 6, 7])
    check('the file whose footer counts 0 rows shows the 6 its row group holds', shown.done && ids.length === 6, { shown: shown.value, ids })
    check('their ids are DuckDB\'s, and no 7th row is drawn',
      JSON.stringify(shown.value.rows.slice(0, 6).map((cells) => cells?.[0].text)) === JSON.stringify(ids) && shown.value.rows[6] === null, shown.value.rows)
    check('the toolbar counts 6 rows', /^·?6rows·/.test(shown.value.stats ?? ''), shown.value.stats)
    check('nothing is told as failed', shown.value.alert === null, shown.value.alert)
  })
}

await runSections('failures check', [
  ['interval', intervalColumn], ['codec', refusedCodec], ['damaged sort', damagedSort], ['straddled block', straddledBlock],
  ['uncounted rows', uncountedRows],
], overallTimeoutMs)
