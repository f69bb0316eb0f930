// Wide files in the real window under Xvfb: the time from the program's process start to the first
// cells painted for the same 210 rows with 20 and with 2,000 columns, and for 3 rows of 100,000,
// each with the web process's peak memory; then frame times and the render time of one scroll step
// over the loaded rows of the 1,000,000-row, 20-column file and of wide-500.parquet (500 columns),
// down and sideways, beside a plain page of the same cells in the same window: the most the
// machine gives. Every figure comes with the load average, and every build named runs each part in
// turn, so two builds compare in one run on one machine. Prints figures; asserts nothing. Goals:
// 2,000 columns within 1.5x of 20; 100,000 columns within 10 s; the web process under 1 GiB for
// both; wide-500's step within 1.5x of the 20-column file's.
// Run: npx vite-node bench/wideGrid.ts [automation build...] [--runs N] [--first-cells|--scroll]
//   (after `make native bench-fixtures`)
import { existsSync, readFileSync } from 'node:fs'
import { rowHeight } from '../frontend/table/view/geometry.js'
import { type DesktopSession, startDesktop } from '../test/desktop.js'
import { fixturePath } from '../test/files.js'
import { type GridPage, quietLook } from '../test/gridPage.js'
import { idleFrames, loadFirstRows, ms, printScroll, type ScrollPlan, type ScrollRun, scrollRun, scrollRunIn, spread, startGrid, waitLimitMs } from './gridScroll.js'
import { peakMiB, statusMiB, webProcessOf } from './processMemory.js'
import { processStartEpochMs } from './processStart.js'

const options = process.argv.slice(2)
const flag = (name: string) => options.includes(name)
const runsAt = options.indexOf('--runs')
const runs = runsAt >= 0 ? Math.max(1, Number(options[runsAt + 1]) || 1) : 3
const binaries = options.filter((arg, i) => !arg.startsWith('--') && !(runsAt >= 0 && i === runsAt + 1))
if (binaries.length === 0) binaries.push('build/native/host/tabrin-automation')
const sections = { firstCells: !flag('--scroll'), scroll: !flag('--first-cells') }

const wideFiles = [
  { name: 'bench-wide-20.parquet', shape: '210 rows × 20 columns' },
  { name: 'bench-wide-2000.parquet', shape: '210 rows × 2,000 columns' },
  { name: 'bench-wide-100000.parquet', shape: '3 rows × 100,000 columns' },
]
const gridFile = 'bench-grid-1m.parquet'
const wide500 = 'wide-500.parquet'

// A page that hangs shows nothing for minutes; the wait ends here, and the program is ended once
// its web process holds this much, before it takes the machine's memory from everyone on it.
const firstCellsLimitMs = 120_000
const memoryLimitMiB = 4096
const memoryLookMs = 100
// One look at the page may wait behind a blocked page's work; the wait's own bound ends it.
const lookEveryMs = 200

// Steps as gridFrames.ts takes them over loaded rows, for longer: a loaded machine's figures need
// the steps, and a page that takes a second a step still gets a few, within the driver's script bound.
const scrollMillis = 8_000
const stepRows = 24
const minFrames = 20
const scrollLimitMs = 20_000
const sidewaysStep = 400

const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')
const seconds = (millis: number) => `${(millis / 1000).toFixed(2)} s`
const mib = (value: number) => `${value.toFixed(0)} MiB`
const label = (binary: string) => (binaries.length > 1 ? ` [${binary}]` : '')

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}

for (const name of [...wideFiles.map((file) => file.name), gridFile, wide500]) {
  if (!existsSync(fixturePath(name))) {
    console.log(`missing ${fixturePath(name)}: run \`make fixtures bench-fixtures\` first`)
    process.exit(0)
  }
}
for (const binary of binaries) {
  if (!existsSync(binary)) {
    console.log(`missing ${binary}: run \`make native\` first`)
    process.exit(0)
  }
}

// Installed once per document (a look may come before the program's page has loaded, and again
// after): records when the first row's first cell holds its text, and the frame after that paints
// it, as page times; `already` says the cells were up before the first look, an upper bound then.
const firstCellsLook = `
  const shown = () => {
    const cell = document.querySelector('[role="row"][aria-rowindex="1"] [role="gridcell"]')
    return cell !== null && cell.childElementCount === 0 && cell.textContent !== ''
  }
  if (!window.__firstCells) {
    const record = { timeOrigin: performance.timeOrigin, already: shown(), inDocument: -1, painted: -1 }
    window.__firstCells = record
    const seen = () => {
      record.inDocument = performance.now()
      requestAnimationFrame(() => requestAnimationFrame(() => { record.painted = performance.now() }))
    }
    if (record.already) seen()
    else {
      const observer = new MutationObserver(() => {
        if (!shown()) return
        observer.disconnect()
        seen()
      })
      observer.observe(document, { subtree: true, childList: true, characterData: true })
    }
  }
  return window.__firstCells`

interface FirstCellsRecord {
  timeOrigin: number
  already: boolean
  inDocument: number
  painted: number
}

interface FirstCells {
  /** Epoch times less the process start; absent when the cells did not show in time. */
  inDocument?: number
  painted?: number
  already: boolean
  peakMiB: number
  /** Why the wait ended without cells. */
  ended?: string
}

/** Resolves after `millis`, or at once when `stop` is called. */
function pause(millis: number): { done: Promise<void>; stop: () => void } {
  let stop = () => {}
  const done = new Promise<void>((resolve) => {
    const timer = setTimeout(resolve, millis)
    stop = () => {
      clearTimeout(timer)
      resolve()
    }
  })
  return { done, stop }
}

/**
 * Watches the web process's memory while `look` is asked again and again, until it answers with
 * painted cells, the memory limit is passed or the time is up. A look that waits behind a
 * blocked page is left to the driver's own bound and never holds the wait past its end.
 */
async function watchFirstCells(session: DesktopSession, started: number): Promise<FirstCells> {
  const host = session.programPid()
  let web: number | undefined
  let peak = 0
  let ended: string | undefined
  const deadline = pause(firstCellsLimitMs)
  void deadline.done.then(() => { ended ??= `no first cells within ${firstCellsLimitMs / 1000} s` })
  const memory = setInterval(() => {
    try {
      if (web === undefined && host !== undefined) web = webProcessOf(host)
      if (web === undefined) return
      peak = Math.max(peak, peakMiB(web))
      if (statusMiB(web, 'VmRSS') > memoryLimitMiB) {
        ended ??= `no first cells: the web process passed ${mib(memoryLimitMiB)} after ${seconds(Date.now() - started)}, and was ended`
        deadline.stop()
      }
    } catch {
      // not started yet, or gone
    }
  }, memoryLookMs)
  try {
    while (ended === undefined) {
      const answer = session.run<FirstCellsRecord>(firstCellsLook).catch(() => undefined)
      const record = await Promise.race([answer, deadline.done.then(() => undefined)])
      if (record && record.painted >= 0) {
        return {
          inDocument: record.timeOrigin + record.inDocument - started,
          painted: record.timeOrigin + record.painted - started,
          already: record.already,
          peakMiB: web === undefined ? peak : Math.max(peak, peakMiB(web)),
        }
      }
      await Promise.race([new Promise((r) => setTimeout(r, lookEveryMs)), deadline.done])
    }
    return { already: false, peakMiB: peak, ended }
  } finally {
    clearInterval(memory)
    deadline.stop()
  }
}

async function firstCellsOnce(binary: string, path: string): Promise<FirstCells> {
  const session = await startDesktop(binary, [path])
  try {
    const pid = session.programPid()
    if (pid === undefined) throw new Error('no program process')
    return await watchFirstCells(session, processStartEpochMs(pid))
  } finally {
    await session.close()
  }
}

async function firstCells(): Promise<void> {
  console.log(`process start to the first cells painted, ${runs} runs a file and build (median), with the web process's peak memory:`)
  const medians = new Map<string, (number | undefined)[]>()
  for (const file of wideFiles) {
    for (const binary of binaries) {
      const results: FirstCells[] = []
      for (let run = 0; run < runs; run++) {
        const result = await firstCellsOnce(binary, fixturePath(file.name))
        results.push(result)
        // A build that shows nothing in time would only show nothing again.
        if (result.painted === undefined) break
      }
      const painted = results.flatMap((r) => (r.painted === undefined ? [] : [r.painted]))
      const peaks = results.map((r) => r.peakMiB)
      const failed = results.find((r) => r.painted === undefined)
      const times = failed
        ? failed.ended
        : `${seconds(median(painted))} (runs ${painted.map((t) => (t / 1000).toFixed(2)).join(', ')} s; in the document ${seconds(median(results.map((r) => r.inDocument ?? NaN)))})`
      const upper = results.some((r) => r.already) ? '; some runs had their cells up before the first look: upper bounds' : ''
      console.log(`  ${file.shape} (${file.name})${label(binary)}: ${times}; web process peak ${mib(median(peaks))} (worst ${mib(Math.max(...peaks))})${upper}; load average ${loadAverage()}`)
      medians.set(binary, [...(medians.get(binary) ?? []), failed ? undefined : median(painted)])
    }
  }
  for (const binary of binaries) {
    const [narrow, wide, widest] = medians.get(binary) ?? []
    const ratio = narrow !== undefined && wide !== undefined ? `${(wide / narrow).toFixed(2)}x (goal at most 1.5x)` : 'none (no cells)'
    const most = widest !== undefined ? seconds(widest) : 'no cells'
    console.log(`  2,000 columns against 20${label(binary)}: ${ratio}; 100,000 columns: ${most} (goal within 10 s)`)
  }
}

// A plain page of the cells in view, drawn over the grid in the same place and size with their own
// styles, its rows repeated to `rows` in plain flow: nothing is rendered while it scrolls.
const plainPage = `
  const rows = args[0]
  const s = scroller(), g = grid()
  const a = area(s)
  const meets = (r) => r.right > a.left && r.left < a.right
  const shown = rowsOf(g).filter(isDataRow).filter((row) => { const r = row.getBoundingClientRect(); return r.bottom > a.top && r.top < a.bottom })
  const templates = shown.map((row) => ({
    style: row.getAttribute('style') || '',
    cells: [...row.children].filter((cell) => meets(cell.getBoundingClientRect()))
      .map((cell) => ({ style: cell.getAttribute('style') || '', text: cell.textContent })),
  }))
  const r = s.getBoundingClientRect()
  const font = getComputedStyle(g)
  const plain = document.createElement('div')
  plain.style.cssText = 'position: fixed; overflow: auto; background: #fff; z-index: 2147483647'
  Object.assign(plain.style, { left: r.left + 'px', top: r.top + 'px', width: r.width + 'px', height: r.height + 'px', fontFamily: font.fontFamily, fontSize: font.fontSize, color: font.color })
  for (let i = 0; i < rows; i++) {
    const template = templates[i % templates.length]
    const row = document.createElement('div')
    row.setAttribute('style', template.style)
    for (const cell of template.cells) {
      const copy = document.createElement('div')
      copy.setAttribute('style', cell.style)
      copy.textContent = cell.text
      row.append(copy)
    }
    plain.append(row)
  }
  for (const child of document.body.children) child.style.visibility = 'hidden'
  document.body.append(plain)
  plain.style.visibility = 'visible'
  window.__plain = plain
  await nextFrame()
  await nextFrame()
  return { cells: templates.reduce((n, t) => n + t.cells.length, 0), height: plain.scrollHeight - plain.clientHeight, width: plain.scrollWidth - plain.clientWidth }`

const plainScrollRun = scrollRunIn('window.__plain', 'window.__plain')

// Holds once the first full row's number and cells fill the view's width: a grid that renders the
// columns in view has rendered those of its present offset, and a plain page copies them all.
const cellsCoverView = `() => {
  const s = scroller()
  const a = area(s)
  const row = firstFullRow(grid(), s)
  if (!row) return { done: false, value: 'no row' }
  let covered = 0
  for (const cell of [row.firstElementChild, ...cellsOf(row)]) {
    const r = cell.getBoundingClientRect()
    covered += Math.max(0, Math.min(r.right, a.right) - Math.max(r.left, a.left))
  }
  return { done: covered >= a.right - a.left - 2, value: covered }
}`

async function scrollOver(page: GridPage, what: string, plan: ScrollPlan): Promise<ScrollRun> {
  await page.until(waitLimitMs, quietLook)
  const run = await page.inPage<ScrollRun>(scrollRun, plan)
  printScroll(`${what}; load average ${loadAverage()}`, run)
  return run
}

/** Down over the file's first `rows` rows, once loaded, and for a wide file sideways too; then the plain page the same way. */
async function scrollFile(binary: string, name: string, rows: number, sideways: boolean): Promise<{ down: ScrollRun }> {
  const { session, page } = await startGrid(binary, fixturePath(name))
  try {
    const { end, rowPixels } = await loadFirstRows(page, rows)
    const idle = await page.inPage<number[]>(idleFrames, 1_000)
    console.log(`${name}${label(binary)}: idle window, nothing changing: frame times ${spread(idle)}; load average ${loadAverage()}`)
    const step = { millis: scrollMillis, bounce: true, minFrames, limitMillis: scrollLimitMs }
    const down = await scrollOver(page, `${name}${label(binary)}: down and up over the first ${rows.toLocaleString('en-US')} rows, loaded, ${stepRows} rows a frame`, {
      ...step, from: 0, to: end, step: stepRows * rowPixels,
    })
    const across = await page.inPage<number>(`const s = scroller(); return s.scrollWidth - s.clientWidth`)
    if (sideways && across > 0) {
      await scrollOver(page, `${name}${label(binary)}: sideways and back over ${Math.round(across).toLocaleString('en-US')} px at the top, ${sidewaysStep} px a frame`, {
        ...step, from: 0, to: across, step: sidewaysStep, axis: 'left',
      })
      await page.inPage(`scroller().scrollLeft = 0`)
    }
    const covered = await page.until(waitLimitMs, cellsCoverView)
    if (!covered.done) throw new Error(`the cells of ${name} did not cover the view: ${JSON.stringify(covered.value)}`)
    const plain = await page.inPage<{ cells: number; height: number; width: number }>(plainPage, rows)
    await page.until(waitLimitMs, quietLook)
    // Its rows are not scaled to fit the scroll element as a tall grid's are.
    const plainRun = await page.inPage<ScrollRun>(plainScrollRun, { ...step, from: 0, to: plain.height, step: stepRows * rowHeight })
    printScroll(`  a plain page of the ${plain.cells} cells in view, ${rows.toLocaleString('en-US')} rows, scrolled the same way; load average ${loadAverage()}`, plainRun)
    return { down }
  } finally {
    await session.close()
  }
}

async function scrolling(): Promise<void> {
  const steps: { narrow: ScrollRun; wide: ScrollRun }[] = []
  for (const binary of binaries) {
    const narrow = (await scrollFile(binary, gridFile, 2_500, false)).down
    const wide = (await scrollFile(binary, wide500, 1_000, true)).down
    steps.push({ narrow, wide })
  }
  const step = (run: ScrollRun) => median(run.renders)
  const script = (run: ScrollRun) => median(run.commits)
  binaries.forEach((binary, i) => {
    const { narrow, wide } = steps[i]
    console.log(
      `${wide500} against ${gridFile}${label(binary)}: scroll step ${(step(wide) / step(narrow)).toFixed(2)}x (goal at most 1.5x); ` +
        `step medians ${ms(step(wide))} and ${ms(step(narrow))}, their script parts ${ms(script(wide))} and ${ms(script(narrow))}`,
    )
    if (i > 0) {
      console.log(`  ${gridFile}'s script part against the first build's${label(binary)}: ${(script(narrow) / script(steps[0].narrow)).toFixed(2)}x (goal at most 0.5x)`)
    }
  })
}

console.log(`wide grid, ${binaries.join(' and ')}; load average ${loadAverage()}`)
if (sections.firstCells) await firstCells()
if (sections.scroll) await scrolling()
