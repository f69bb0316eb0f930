// Scrolling the grid of the desktop program in steady steps, one an animation frame, with the
// frame times and per step the page's render time; shared by the grid benchmarks.
import { startDesktop, type DesktopSession } from '../test/desktop.js'
import { type GridPage, gridPage, quietLook } from '../test/gridPage.js'

export const waitLimitMs = 120_000

export const ms = (value: number) => `${value.toFixed(1)} ms`

function percentile(sorted: number[], p: number): number {
  if (sorted.length === 0) return NaN
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))]
}

export function spread(values: number[]): string {
  const sorted = [...values].sort((a, b) => a - b)
  return `p50 ${ms(percentile(sorted, 0.5))}, p95 ${ms(percentile(sorted, 0.95))}, worst ${ms(sorted[sorted.length - 1] ?? NaN)}`
}

export interface ScrollRun {
  frames: number[]
  /** From each scroll notification to the new rows laid out, whatever ran between. */
  latencies: number[]
  /** The render's own work per step: its task until the rows are laid out. */
  renders: number[]
  /** The part of each render up to the page's elements changed, before style and layout. */
  commits: number[]
  placeholderFrames: number
  rowsCovered: number
  /** The pixels between the least and the greatest scroll offset reached. */
  pixelsCovered: number
}

export interface ScrollPlan {
  from: number
  to: number
  /** Pixels a frame. */
  step: number
  millis: number
  bounce: boolean
  axis?: 'top' | 'left'
  /** Frames taken at the least, however long they take, up to `limitMillis` in all. */
  minFrames?: number
  limitMillis?: number
}

// Moves the scroll element by `step` pixels in every animation frame for `millis`, between `from`
// and `to` (back and forth when `bounce`), recording the frames' timestamps, whether placeholders
// were in view, and per step the render's own time and the time from the scroll notification to
// the rows' new elements laid out (a capture listener on the window sees the notification before
// the grid does; the first change of the grid's elements after it marks the commit, a forced
// layout then ends the step). `scrollerOf` and `gridOf` are page expressions: the grid's own by
// default, or a plain page's.
export const scrollRunIn = (scrollerOf = 'scroller()', gridOf = 'grid()') => `
  const { from, to, step, millis, bounce, axis = 'top', minFrames = 0, limitMillis = millis } = args[0]
  const position = axis === 'left' ? 'scrollLeft' : 'scrollTop'
  const s = ${scrollerOf}
  const g = ${gridOf}
  s[position] = from
  await nextFrame()
  await nextFrame()
  const stamps = []
  const latencies = []
  const renders = []
  const commits = []
  let placeholderFrames = 0
  let notified = -1
  let taskStarted = -1
  // Posted from the notification before the grid's handler schedules its render, so this task runs
  // just ahead of the render's own: from its start to the commit is the render's work alone.
  const channel = new MessageChannel()
  channel.port1.onmessage = () => { if (notified >= 0) taskStarted = performance.now() }
  const onScroll = (event) => {
    if (event.target !== s) return
    notified = performance.now()
    taskStarted = -1
    channel.port2.postMessage(0)
  }
  window.addEventListener('scroll', onScroll, true)
  const observer = new MutationObserver(() => {
    if (notified < 0) return
    const committed = performance.now()
    s.scrollHeight
    g.getBoundingClientRect()
    const laidOut = performance.now()
    latencies.push(laidOut - notified)
    if (taskStarted >= 0) {
      renders.push(laidOut - taskStarted)
      commits.push(committed - taskStarted)
    }
    notified = -1
  })
  observer.observe(g, { childList: true, subtree: true, characterData: true })
  const firstRow = () => { const row = firstFullRow(g, s); return row ? Number(row.getAttribute('aria-rowindex')) : 0 }
  const startRow = firstRow()
  let lowest = startRow, highest = startRow
  let least = s[position], greatest = s[position]
  await new Promise((resolve) => {
    let direction = 1
    let begun
    const tick = (time) => {
      stamps.push(time)
      if (begun === undefined) begun = time
      const a = area(s)
      const placeholder = [...g.querySelectorAll('[role=gridcell] span')].some((bar) => {
        const r = bar.getBoundingClientRect()
        return r.bottom > a.top && r.top < a.bottom && r.right > a.left && r.left < a.right
      })
      if (placeholder) placeholderFrames++
      const row = firstRow()
      lowest = Math.min(lowest, row)
      highest = Math.max(highest, row)
      least = Math.min(least, s[position])
      greatest = Math.max(greatest, s[position])
      const elapsed = time - begun
      if ((elapsed >= millis && stamps.length > minFrames) || elapsed >= limitMillis) return resolve()
      let next = s[position] + direction * step
      if (next >= to) {
        if (bounce) direction = -1
        next = to
      } else if (next <= from) {
        direction = 1
        next = from
      }
      s[position] = next
      requestAnimationFrame(tick)
    }
    requestAnimationFrame(tick)
  })
  window.removeEventListener('scroll', onScroll, true)
  observer.disconnect()
  const frames = []
  for (let i = 1; i < stamps.length; i++) frames.push(stamps[i] - stamps[i - 1])
  channel.port1.close()
  return { frames, latencies, renders, commits, placeholderFrames, rowsCovered: highest - lowest, pixelsCovered: greatest - least }`

export const scrollRun = scrollRunIn()

// Frame times of the window while nothing in it changes: the pace of the display alone.
export const idleFrames = `
  const stamps = []
  await new Promise((resolve) => {
    const tick = (time) => {
      stamps.push(time)
      if (time - stamps[0] >= args[0]) return resolve()
      requestAnimationFrame(tick)
    }
    requestAnimationFrame(tick)
  })
  return stamps.slice(1).map((t, i) => t - stamps[i])`

export async function startGrid(binary: string, path: string): Promise<{ session: DesktopSession; page: GridPage }> {
  const session = await startDesktop(binary, [path])
  try {
    const page = await gridPage(session)
    const ready = await page.until<number>(waitLimitMs, `() => {
      const g = grid()
      const row = g && rowByIndex(g, 1)
      return { done: !!row && isLoaded(row) && !!scroller(), value: 0 }
    }`)
    if (!ready.done) throw new Error(`the grid of ${path} did not show its rows`)
    return { session, page }
  } catch (error) {
    await session.close()
    throw error
  }
}

/** The scroll offset that shows `row` first, with the grid's scaled scrolling. */
export async function offsetOfRow(page: GridPage, row: number): Promise<number> {
  return page.inPage<number>(`
    const s = scroller()
    const rows = Number(grid().getAttribute('aria-rowcount'))
    const rowArea = Math.max(1, s.clientHeight - headerHeight)
    const largest = Math.max(1, (s.scrollHeight - headerHeight) - rowArea)
    const lastFirst = Math.max(1, rows - Math.floor(rowArea / 32))
    return args[0] / lastFirst * largest`, row)
}

export async function waitLoadedAt(page: GridPage, offset: number): Promise<void> {
  const shown = await page.until<number>(waitLimitMs, `(offset) => {
    const s = scroller()
    if (Math.abs(s.scrollTop - offset) > 1) s.scrollTop = offset
    const a = area(s)
    const rows = rowsOf(grid()).filter((row) => { const r = row.getBoundingClientRect(); return r.bottom > a.top && r.top < a.bottom })
    return { done: rows.length > 0 && rows.every(isLoaded), value: rows.length }
  }`, offset)
  if (!shown.done) throw new Error(`the rows at offset ${offset} did not load`)
}

/**
 * Loads the first `rows` rows by showing them a block at a time, back at the top once the page is
 * quiet: the offset of the last and the pixels a row takes in the grid's scaled scrolling.
 */
export async function loadFirstRows(page: GridPage, rows: number): Promise<{ end: number; rowPixels: number }> {
  const rowPixels = (await offsetOfRow(page, 1_000)) / 1_000
  const end = await offsetOfRow(page, rows)
  for (let offset = 0; offset <= end; offset += rowPixels * 300) await waitLoadedAt(page, offset)
  await waitLoadedAt(page, 0)
  await page.until(waitLimitMs, quietLook)
  return { end, rowPixels }
}

export function printScroll(what: string, run: ScrollRun): void {
  const over16 = run.frames.filter((f) => f > 1000 / 60 + 0.5).length
  const over50 = run.frames.filter((f) => f > 50).length
  const covered = run.rowsCovered > 0 ? `${run.rowsCovered.toLocaleString('en-US')} rows` : `${Math.round(run.pixelsCovered).toLocaleString('en-US')} px`
  console.log(`${what}: ${run.frames.length} frames over ${covered}`)
  console.log(`  frame times ${spread(run.frames)}; ${over16} over 16.7 ms, ${over50} over 50 ms`)
  if (run.renders.length === 0 && run.latencies.length === 0) {
    console.log('  no change of the elements in any step')
  } else {
    console.log(`  render of one scroll step (its task to the rows laid out) ${spread(run.renders)} over ${run.renders.length} steps`)
    console.log(`    of which up to the elements changed ${spread(run.commits)}, the rest style and layout`)
    console.log(`  scroll notification to the new rows laid out ${spread(run.latencies)}`)
  }
  console.log(`  frames with placeholders in view: ${run.placeholderFrames}`)
}
