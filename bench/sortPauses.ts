// The page's longest pause during sorts of the 5,000,000-row file written by DuckDB (41 row
// groups, `bench-md5-5m.parquet`) in the real window: header clicks on the text column (ascending,
// descending, removed), then on the numeric column, each timed from the click to its first rows
// shown and painted, with the longest gap between the ticks of a 5 ms timer in the page from the
// click until the page is quiet again, and the load average. The web process's output is kept:
// when it ends or the page is loaded again, the tail is printed. Prints figures; asserts nothing.
// Goal: no pause of 0.5 s or more on a quiet machine.
// Run: npx vite-node bench/sortPauses.ts [paths of automation builds...] [--rounds N]
//   (after `make native bench-fixtures`)
import { existsSync } from 'node:fs'
import { loadavg } from 'node:os'
import type { DesktopSession } from '../test/desktop.js'
import { fixturePath } from '../test/files.js'
import { type GridPage, headerFinder, quietLook } from '../test/gridPage.js'
import { fileOrderShown, sortedShown, sortLimitMs, timedClick } from './gridSorts.js'
import { ms, startGrid, waitLimitMs } from './gridScroll.js'
import { peakMiB, webProcessOf } from './processMemory.js'

const args = process.argv.slice(2)
const roundsAt = args.indexOf('--rounds')
const rounds = roundsAt >= 0 ? Number(args[roundsAt + 1]) : 1
const binaries = args.filter((arg, i) => !arg.startsWith('--') && (roundsAt < 0 || i !== roundsAt + 1))
if (binaries.length === 0) binaries.push('build/native/host/tabrin-automation')
const file = fixturePath('bench-md5-5m.parquet')
const textColumn = 'txt'
const numericColumn = 'price'
// Gaps of the 5 ms timer this long or more are listed by when they came, to place them in the step.
const listedGapMs = 200
const outputTailLines = 40
// The page collates by the locale it is started under; a C locale turns off the text sort's fast
// paths, which a desktop session's English locale has, as bench/webView.ts gives it.
const pageLang = process.env.TABRIN_PAGE_LANG
  ?? (/^(C|POSIX)([._]|$)/.test(process.env.LANG || 'C') ? 'en_US.UTF-8' : process.env.LANG!)
process.env.LANG = pageLang

if (!existsSync(file)) {
  console.log(`missing ${file}: run \`make bench-fixtures\` first`)
  process.exit(0)
}

// A 5 ms timer that keeps, since the last reset, the longest gap between its ticks and the long
// ones with their times; a page loaded again lacks it, which is how a reload is told.
const installTicks = `
  const ticks = window.__ticks = { last: performance.now(), since: performance.now(), longest: 0, long: [] }
  setInterval(() => {
    const now = performance.now()
    const gap = now - ticks.last
    if (gap > ticks.longest) ticks.longest = gap
    if (gap >= ${listedGapMs}) ticks.long.push([Math.round(ticks.last - ticks.since), Math.round(gap)])
    ticks.last = now
  }, 5)`

const resetTicks = `
  const ticks = window.__ticks
  if (!ticks) return false
  ticks.since = performance.now()
  ticks.longest = 0
  ticks.long = []
  return true`

interface Ticks {
  longest: number
  /** [ms after the reset, gap] of each long gap. */
  long: [number, number][]
}

const readTicks = `const t = window.__ticks; return t ? { longest: t.longest, long: t.long } : null`

interface Step {
  name: string
  column: string
  shown: (page: GridPage) => Promise<string>
}

const steps: Step[] = [
  { name: `${textColumn} ascending`, column: textColumn, shown: (page) => sortedShown(page, file, textColumn, 'asc') },
  { name: `${textColumn} descending`, column: textColumn, shown: (page) => sortedShown(page, file, textColumn, 'desc') },
  { name: `${textColumn} removed`, column: textColumn, shown: fileOrderShown },
  { name: `${numericColumn} ascending`, column: numericColumn, shown: (page) => sortedShown(page, file, numericColumn, 'asc') },
]

const load = () => loadavg().map((value) => value.toFixed(2)).join(' ')

function printOutputTail(session: DesktopSession, why: string): void {
  const lines = session.output().trimEnd().split('\n')
  console.log(`  ${why}; the last ${Math.min(lines.length, outputTailLines)} lines of the program's and web process's output:`)
  for (const line of lines.slice(-outputTailLines)) console.log(`    | ${line}`)
}

/** One run of the sequence in a fresh program; false when the web process ended or the page was loaded again. */
async function sequence(binary: string): Promise<boolean> {
  const { session, page } = await startGrid(binary, file)
  const host = session.programPid()
  const web = host === undefined ? undefined : webProcessOf(host)
  const webAlive = () => web !== undefined && existsSync(`/proc/${web}`)
  try {
    await page.inPage(installTicks)
    await page.until(waitLimitMs, quietLook)
    for (const step of steps) {
      const loadBefore = load()
      if (!await page.inPage<boolean>(resetTicks)) {
        printOutputTail(session, 'the page was loaded again')
        return false
      }
      const timing = await timedClick(page, await step.shown(page), headerFinder(step.column), sortLimitMs)
      await page.until(waitLimitMs, quietLook)
      const ticks = await page.inPage<Ticks | null>(readTicks)
      if (ticks === null || !webAlive()) {
        printOutputTail(session, webAlive() ? 'the page was loaded again' : `the web process ${web} ended`)
        return false
      }
      const time = timing ? `${ms(timing.shown)} to its first rows, ${ms(timing.painted)} painted` : `no first rows within ${sortLimitMs / 1000} s`
      const long = ticks.long.map(([at, gap]) => `${gap} at ${at}`).join(', ')
      console.log(`  ${step.name}: ${time}; longest pause ${ms(ticks.longest)}; load ${loadBefore} -> ${load()}`)
      console.log(`    pauses of ${listedGapMs} ms or more (ms, at ms after the click): ${long || 'none'}`)
    }
    if (web !== undefined) console.log(`  web process peak resident ${peakMiB(web).toFixed(0)} MiB`)
    const output = session.output().trimEnd()
    console.log(`  the program's and web process's output: ${output === '' ? 'none' : `${output.split('\n').length} lines, the last:`}`)
    if (output !== '') for (const line of output.split('\n').slice(-5)) console.log(`    | ${line}`)
    return true
  } catch (error) {
    printOutputTail(session, `the run failed (${error instanceof Error ? error.message : String(error)}), web process ${webAlive() ? 'still running' : 'ended'}`)
    return false
  } finally {
    await session.close()
  }
}

console.log(`sort pauses, ${file}; page LANG=${pageLang}`)
for (let round = 1; round <= rounds; round++) {
  for (const binary of binaries) {
    console.log(`${binary}, round ${round} of ${rounds}, load ${load()}`)
    await sequence(binary)
  }
}
