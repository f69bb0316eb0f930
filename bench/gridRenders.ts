// The grid's own work in Node over happy-dom, without layout or paint: the time from mounting the
// table view on a file to its first cells, the elements it then holds and the memory that grew,
// and what one scroll step costs React (commits, time in the Profiler, subtrees added) down and
// sideways. The real window's figures are bench/gridFrames.ts's; this one shows the page's share.
// Run: npx vite-node bench/gridRenders.ts [file...] (names under build/fixtures, or paths)
import { existsSync, readFileSync } from 'node:fs'
import { Window } from 'happy-dom'
import { fixturePath } from '../test/files.js'

const defaultFiles = ['bench-wide-20.parquet', 'bench-wide-2000.parquet', 'bench-wide-100000.parquet', 'wide-500.parquet', 'bench-grid-1m.parquet']
const viewport = { width: 1200, height: 836 }
const steps = 40
const firstCellsLimitMs = 600_000

// The DOM the page's modules expect as globals, as a browser gives it.
const window = new Window({ url: 'http://localhost/', width: viewport.width, height: viewport.height })
const globals = globalThis as Record<string, unknown>
for (const name of Object.getOwnPropertyNames(window)) {
  if (name in globals || name === 'undefined') continue
  globals[name] = (window as unknown as Record<string, unknown>)[name]
}
globals.window = window
globals.document = window.document
globals.IS_REACT_ACT_ENVIRONMENT = false
// happy-dom lays nothing out: the grid's scroll element reports the window's view.
Object.defineProperty(window.HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => viewport.height })
Object.defineProperty(window.HTMLElement.prototype, 'clientWidth', { configurable: true, get: () => viewport.width })

const { createElement, Profiler } = await import('react')
const { createRoot } = await import('react-dom/client')
const { TableView } = await import('../frontend/table/view/index.js')

interface Commits {
  count: number
  ms: number
}

const ms = (t: number) => `${t.toFixed(1)} ms`
const mib = (bytes: number) => `${(bytes / 2 ** 20).toFixed(0)} MiB`
const pause = () => new Promise((resolve) => setTimeout(resolve, 5))

function scroller(): HTMLElement {
  const grid = document.querySelector('[role=grid]') as HTMLElement
  return grid.querySelector('div[style*="overflow"]') as HTMLElement
}

// A loaded row's cells hold texts; a loading one's hold a placeholder bar.
const firstCellLoaded = () => {
  const cell = document.querySelector('[role=row][aria-rowindex="1"] [role=gridcell]')
  return cell !== null && cell.childElementCount === 0
}

/** Scroll steps of `by` pixels each way, each flushed at once: median and worst Profiler time, commits and subtrees added a step. */
async function scrollSteps(axis: 'scrollTop' | 'scrollLeft', by: number, commits: Commits) {
  const el = scroller()
  const times: number[] = []
  const commitCounts: number[] = []
  let added = 0
  const observer = new window.MutationObserver((records) => {
    for (const record of records) added += record.addedNodes.length
  })
  observer.observe(window.document.body, { childList: true, subtree: true })
  const addedCounts: number[] = []
  for (let k = 0; k < steps; k++) {
    const before = { ...commits }
    added = 0
    el[axis] += by
    el.dispatchEvent(new window.Event('scroll') as unknown as Event)
    // A scroll is a continuous event: React renders it in a task of its own.
    await pause()
    for (const record of observer.takeRecords()) added += record.addedNodes.length
    times.push(commits.ms - before.ms)
    commitCounts.push(commits.count - before.count)
    addedCounts.push(added)
  }
  observer.disconnect()
  const sorted = [...times].sort((a, b) => a - b)
  const median = (list: number[]) => [...list].sort((a, b) => a - b)[list.length >> 1]
  return { median: sorted[sorted.length >> 1], worst: sorted[sorted.length - 1], commits: median(commitCounts), added: median(addedCounts) }
}

async function measure(name: string): Promise<void> {
  const path = existsSync(name) ? name : fixturePath(name)
  if (!existsSync(path)) {
    console.log(`${name}: missing (make bench-fixtures)`)
    return
  }
  const bytes = readFileSync(path)
  const data = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength)
  const container = document.createElement('div')
  document.body.appendChild(container)
  const commits: Commits = { count: 0, ms: 0 }
  const onRender = (_id: string, _phase: string, actual: number) => {
    commits.count++
    commits.ms += actual
  }
  const heapBefore = process.memoryUsage().heapUsed
  const start = performance.now()
  const root = createRoot(container as unknown as Element)
  root.render(createElement(Profiler, { id: 'grid', onRender }, createElement(TableView, { data, style: { height: 836, width: 1200 } })))
  while (!firstCellLoaded() && performance.now() - start < firstCellsLimitMs) await pause()
  const firstCells = performance.now() - start
  const elements = container.querySelectorAll('*').length
  const cells = container.querySelectorAll('[role=gridcell]').length
  const columns = document.querySelector('[role=grid]')?.getAttribute('aria-colcount')
  const heapGrown = process.memoryUsage().heapUsed - heapBefore
  console.log(`${name}: ${columns} columns; first cells after ${ms(firstCells)} (${commits.count} commits, ${ms(commits.ms)} in React); ${elements} elements, ${cells} cells; heap grew ${mib(heapGrown)}`)
  const down = await scrollSteps('scrollTop', 32, commits)
  console.log(`  a step down by one row: React ${ms(down.median)} median, ${ms(down.worst)} worst; ${down.commits} commits; ${down.added} subtrees added`)
  const sideways = await scrollSteps('scrollLeft', 50, commits)
  console.log(`  a step sideways by 50 px: React ${ms(sideways.median)} median, ${ms(sideways.worst)} worst; ${sideways.commits} commits; ${sideways.added} subtrees added`)
  root.unmount()
  container.remove()
}

const files = process.argv.slice(2)
for (const name of files.length > 0 ? files : defaultFiles) await measure(name)
await window.happyDOM.close()
