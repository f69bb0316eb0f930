// Real drops from another application on the real program under Xvfb. A GTK window of the check's
// own (drag_source.cpp) offers paths as text/uri-list, as a file manager does, and xdotool moves the
// pointer as a hand would: press on the source, past the toolkit's drag threshold in small steps,
// across to the place, a little movement over it until the place has the drag, release. The harness
// is first proved on a GTK drop target of the check's own; then the empty window's drop zone takes a
// public test file from outside the temporary folder and the first of two files, and opens nothing
// for a CSV file first, a URI that is no file or a folder named x.parquet, while a drop on the grid
// of an open file changes nothing and leaves the host nothing to take, however soon the page asks.
// Drags that begin in the page (an element it made draggable, a text it selected), whatever file they
// name, open and admit nothing, on the grid and on the drop zone. Every step waits for what it looks
// at, with a bound of its own.
// Run: npx vite-node host/tests/desktop_drop_check.ts <automation build> <drag_source>
import { spawn, type ChildProcess } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { pathToFileURL } from 'node:url'
import { formatFileSize } from '../../frontend/shell/index.js'
import { startDesktop, type DesktopSession } from '../../test/desktop.js'
import { type Facts, check, factsScript, noFile, refusalOf, runSections, sameFacts, zoneSelector } from '../../test/desktopChecks.js'
import { waitUntil } from '../../test/desktopInput.js'
import { queryRows, sqlString } from '../../test/duckdb.js'
import { parquetTestingPath } from '../../test/files.js'
import { type GridPage, type Outcome, type ShownRow, gridPage } from '../../test/gridPage.js'

// Far above the minute or so it takes: each wait has its own bound besides.
const overallTimeoutMs = 360_000
const waitLimitMs = 30_000

const [binary, dragSource] = process.argv.slice(2)
if (!binary || !dragSource) throw new Error('usage: desktop_drop_check.ts <program> <drag_source>')

const publicFile = parquetTestingPath('data', 'alltypes_plain.parquet')
const publicName = 'alltypes_plain.parquet'
const dir = mkdtempSync(join(tmpdir(), 'tabrin-drop-'))
process.on('exit', () => rmSync(dir, { recursive: true, force: true }))
const other = join(dir, 'other.parquet')
const notes = join(dir, 'notes.csv')
const folder = join(dir, 'x.parquet')
const noFileUri = 'https://example.invalid/remote.parquet'

// The windows stand where they are put, with no window manager: the program's at the origin, 1200
// by 800, and the check's own below it.
const sourceAt = { x: 0, y: 850 }
const sourceMiddle = { x: sourceAt.x + 80, y: sourceAt.y + 50 }
const targetAt = { x: 400, y: 820 }
const targetMiddle = { x: targetAt.x + 150, y: targetAt.y + 100 }
// The toolkit starts a drag once the pointer has moved 8 pixels with the button down.
const thresholdSteps = 8
const thresholdStep = 2
const acrossSteps = 25
// How long the pointer rests at a point for the place to have the drag there before it moves on.
const restMs = 2_000

interface Point {
  x: number
  y: number
}

interface CheckWindow {
  proc: ChildProcess
  /** The lines it has printed so far. */
  said: string[]
}

// The check's windows still up when it ends, a thrown error included, end with it.
const windowsUp = new Set<ChildProcess>()
process.on('exit', () => {
  for (const proc of windowsUp) proc.kill('SIGKILL')
})

/** Starts the check's own window on the display and waits until it is up. */
async function startWindow(display: string, args: string[]): Promise<CheckWindow> {
  const proc = spawn(dragSource, args, { env: { ...process.env, DISPLAY: display }, stdio: ['ignore', 'pipe', 'inherit'] })
  windowsUp.add(proc)
  proc.once('exit', () => windowsUp.delete(proc))
  const said: string[] = []
  let partial = ''
  proc.stdout?.on('data', (chunk: Buffer) => {
    const lines = (partial + chunk.toString()).split('\n')
    partial = lines.pop() ?? ''
    said.push(...lines)
  })
  const up = await waitUntil(async () => said.includes('ready') || proc.exitCode !== null, Boolean, waitLimitMs)
  if (!up || !said.includes('ready')) throw new Error(`the check's window did not come up: ${said.join(' | ')}`)
  return { proc, said }
}

function stopWindow(window: CheckWindow): void {
  if (window.proc.exitCode === null) window.proc.kill('SIGKILL')
}

/** Whether the place under the drag has answered that it takes the drop, going by what the source said last. */
function accepted(said: string[]): boolean {
  const answer = said.findLast((line) => line.startsWith('action '))
  return answer !== undefined && answer !== 'action 0'
}

/**
 * Presses at `from` and moves the pointer as a hand would: past the toolkit's drag threshold in small
 * steps, across to `to` (screen points), then lets go there once `over` holds for the point where the
 * pointer rests: the place has had the drag at that very point, so the drop goes where the last move
 * went. While it does not, the pointer moves on by a pixel. Gives whether it held.
 */
async function dragPointer(page: GridPage, from: Point, to: Point, over: (at: Point) => Promise<boolean>): Promise<boolean> {
  const move = (at: Point) => page.xdotool('mousemove', String(at.x), String(at.y))
  await move(from)
  await page.xdotool('mousedown', '1')
  const start = { x: from.x + thresholdStep * thresholdSteps, y: from.y - thresholdStep * thresholdSteps }
  for (let step = 1; step <= thresholdSteps; step++) {
    await move({ x: from.x + thresholdStep * step, y: from.y - thresholdStep * step })
  }
  for (let step = 1; step < acrossSteps; step++) {
    await move({ x: Math.round(start.x + ((to.x - start.x) * step) / acrossSteps), y: Math.round(start.y + ((to.y - start.y) * step) / acrossSteps) })
  }
  const deadline = Date.now() + waitLimitMs
  let held = false
  for (let nudge = 0; !held && Date.now() < deadline; nudge++) {
    const at = { x: Math.round(to.x) + (nudge % 4), y: Math.round(to.y) }
    await move(at)
    held = await waitUntil(() => over(at), Boolean, restMs)
  }
  await page.xdotool('mouseup', '1')
  return held
}

/**
 * Drags `items` (paths, or URIs of another scheme) from a new source window of another application
 * to `to`, letting go once `over` holds (given what the source has said). Gives whether it held and
 * what the source said; the source goes once the toolkit has ended the drag.
 */
async function drag(
  page: GridPage,
  display: string,
  items: string[],
  to: Point,
  over: (at: Point, said: string[]) => Promise<boolean>,
) {
  const source = await startWindow(display, ['source', String(sourceAt.x), String(sourceAt.y), ...items])
  try {
    const held = await dragPointer(page, sourceMiddle, to, (at) => over(at, source.said))
    await waitUntil(async () => source.said.some((line) => line.startsWith('drag ')), Boolean, waitLimitMs)
    return { held, said: [...source.said] }
  } finally {
    stopWindow(source)
  }
}

// Page-side records: the drag events the page gets, and every name the toolbar has shown, in order
// (null while no file is open), so that a file opened for a moment between two looks is seen too.
const recorders = `
  const record = { over: 0, overOn: null, overAt: null, drops: 0, ended: 0, askOnDrop: false, answers: [], names: [] }
  window.__dropRecord = record
  const zone = () => document.querySelector('${zoneSelector}')
  document.addEventListener('dragover', (event) => {
    record.over++
    record.overOn = zone()?.contains(event.target) ? 'zone' : event.target.closest?.('[role=grid]') ? 'grid' : 'other'
    record.overAt = { x: event.clientX, y: event.clientY }
  }, true)
  // Asked, when the check wants it, in the drop itself: as soon as a page can ask.
  document.addEventListener('drop', () => {
    record.drops++
    if (!record.askOnDrop) return
    window.__TABRIN_BRIDGE__.invoke('get_dropped_file_path', {})
      .then((answer) => record.answers.push(answer), (error) => record.answers.push('refused: ' + error.message))
  }, true)
  // A drag the page made ends at its source, dropped or not.
  document.addEventListener('dragend', () => record.ended++, true)
  const shownName = () => {
    const close = document.querySelector('button[aria-label="Close file"]')
    return close ? close.previousElementSibling.children[1].textContent : null
  }
  const note = () => {
    const name = shownName()
    if (record.names.length === 0 || record.names[record.names.length - 1] !== name) record.names.push(name)
  }
  note()
  new MutationObserver(note).observe(document.getElementById('root'), { subtree: true, childList: true, characterData: true })`

interface DropRecord {
  over: number
  overOn: 'zone' | 'grid' | 'other' | null
  /** Where, in the page, the last drag event over it was. */
  overAt: Point | null
  drops: number
  /** The drags the page made that have ended. */
  ended: number
  /** The answers to the asks made in drops while `askOnDrop` was set. */
  answers: unknown[]
  names: (string | null)[]
}

const recordOf = (session: DesktopSession) => session.run<DropRecord>('return window.__dropRecord')

async function factsCome(session: DesktopSession, expected: Facts): Promise<Facts> {
  return waitUntil(() => session.run<Facts>(factsScript), (facts) => sameFacts(facts, expected), waitLimitMs)
}

/** The screen point at the middle of the element that `selector` finds, once it is there. */
async function middleOf(page: GridPage, selector: string): Promise<Point | null> {
  const found: Outcome<Point | null> = await page.until(waitLimitMs, `() => {
    const el = document.querySelector(${JSON.stringify(selector)})
    if (!el) return { done: false, value: null }
    const r = el.getBoundingClientRect()
    return { done: true, value: { x: r.left + r.width / 2, y: r.top + r.height / 2 } }
  }`)
  return found.value && { x: found.value.x + page.origin.x, y: found.value.y + page.origin.y }
}

const refusal = (session: DesktopSession, path: string) => session.run<string>(refusalOf, 'plugin:fs|stat', { path })
const forbidden = (path: string) => `forbidden path: ${path}`
const askDropped = (session: DesktopSession) => session.run<unknown>(`return await window.__TABRIN_BRIDGE__.invoke('get_dropped_file_path', {})`)

/** Whether the page had the drag over `place` at the very point `at` (a screen point). */
async function overAt(session: DesktopSession, page: GridPage, place: 'zone' | 'grid', at: Point): Promise<boolean> {
  const { overOn, overAt } = await recordOf(session)
  return overOn === place && overAt?.x === at.x - page.origin.x && overAt.y === at.y - page.origin.y
}

async function harness(): Promise<void> {
  const session = await startDesktop(binary, [])
  try {
    const page = await gridPage(session)
    const target = await startWindow(session.display, ['target', String(targetAt.x), String(targetAt.y)])
    try {
      const dragged = await drag(page, session.display, [publicFile, other], targetMiddle, async (_at, said) => target.said.includes('over') && accepted(said))
      await waitUntil(async () => target.said.includes('dropped'), Boolean, waitLimitMs)
      const uris = target.said.filter((line) => line.startsWith('uri ')).map((line) => line.slice(4))
      check('the harness: a drag from the source reaches a GTK drop target of the check\'s own', dragged.held, dragged.said)
      check(
        'the harness: the target gets both paths as file URIs, in order',
        JSON.stringify(uris) === JSON.stringify([pathToFileURL(publicFile).href, pathToFileURL(other).href]),
        { uris, said: target.said },
      )
    } finally {
      stopWindow(target)
    }
  } finally {
    await session.close()
  }
}

/** The texts DuckDB's values of the first columns of the public file make in the grid, row by row. */
async function expectedFirstRows(): Promise<string[][]> {
  const rows = await queryRows(
    `SELECT id, bool_col, tinyint_col, smallint_col, int_col, bigint_col, float_col, double_col FROM read_parquet(${sqlString(publicFile)})`,
  )
  return rows.map((row) => Object.values(row).map((value) => (value === null || value === undefined ? '∅' : String(value))))
}

const firstRowsLook = `() => {
  const g = grid()
  if (!g) return { done: false, value: null }
  const rows = []
  for (let index = 1; index <= args[0]; index++) {
    const row = rowByIndex(g, index)
    if (!row || !isLoaded(row)) return { done: false, value: rows }
    rows.push(describeRow(row))
  }
  return { done: true, value: rows }
}`

async function drops(): Promise<void> {
  mkdirSync(folder)
  writeFileSync(notes, 'name,value\n1,2\n')
  await queryRows(`COPY (SELECT 42 AS answer) TO ${sqlString(other)} (FORMAT parquet)`)
  const expectedRows = await expectedFirstRows()
  const publicFacts: Facts = { zone: false, name: publicName, badge: formatFileSize(statSync(publicFile).size), stats: '·8rows·11cols' }
  const otherFacts: Facts = { zone: false, name: 'other.parquet', badge: formatFileSize(statSync(other).size), stats: '·1rows·1cols' }

  const session = await startDesktop(binary, [])
  try {
    const page = await gridPage(session)
    await session.run(`
      const root = document.getElementById('root')
      while (!root || root.childElementCount === 0) await new Promise((r) => setTimeout(r, 20))`)
    await session.run(recorders)
    const zone = await middleOf(page, zoneSelector)
    if (!zone) throw new Error('the empty window shows no drop zone')
    // The page had the drag over `place` at the very point, and the web view has told the source it takes the drop.
    const overPlace = (place: 'zone' | 'grid', mustAccept: boolean) => async (at: Point, said: string[]) =>
      (await overAt(session, page, place, at)) && (!mustAccept || accepted(said))
    // What the last drag came over is forgotten before the next one starts.
    const forgetOver = () => session.run('window.__dropRecord.overOn = null')

    // Drops on the drop zone: each reaches the page as a drop without files.
    const dropOnZone = async (what: string, items: string[]) => {
      await forgetOver()
      const before = (await recordOf(session)).drops
      const dragged = await drag(page, session.display, items, zone, overPlace('zone', true))
      const reached = await waitUntil(() => recordOf(session), (r) => r.drops > before, waitLimitMs)
      check(`${what}: the drag comes over the drop zone and the page gets the drop`, dragged.held && reached.drops > before, { dragged, reached })
      return Date.now()
    }

    const released = await dropOnZone(`a drop of data/${publicName}`, [publicFile])
    const opened = await factsCome(session, publicFacts)
    console.log(`     (the dropped file's name, size and stats shown ${((Date.now() - released) / 1000).toFixed(1)} s after the release)`)
    check(`a real drop of data/${publicName} on the empty window's drop zone shows its name, size badge and stats`, sameFacts(opened, publicFacts), opened)
    const rows: Outcome<ShownRow[] | null> = await page.until(waitLimitMs, firstRowsLook, expectedRows.length)
    const shownRows = rows.value ?? []
    const rowsMatch = rows.done && shownRows.every((row, i) => row.cols.every((col, c) => col > expectedRows[i].length || row.cells[c] === expectedRows[i][col - 1]))
    check('its first rows show DuckDB\'s values', rowsMatch, { shown: shownRows.slice(0, 2), expected: expectedRows.slice(0, 2) })

    // A drop on the grid of the open file: the grid takes no drop, so nothing changes and nothing is admitted.
    const grid = await middleOf(page, '[role=grid]')
    if (!grid) throw new Error('the open file shows no grid')
    await forgetOver()
    await session.run('window.__dropRecord.askOnDrop = true')
    const onGrid = await drag(page, session.display, [other], grid, overPlace('grid', false))
    const askedAtOnce = await askDropped(session)
    await session.run('window.__dropRecord.askOnDrop = false')
    check('a drag over the grid of an open file comes over the grid', onGrid.held, onGrid)
    check('the grid does not take the drop: the web view answers the source with no action', !accepted(onGrid.said), onGrid.said)
    const { answers } = await recordOf(session)
    check(
      'the host keeps nothing of a drop on the grid: asked in the drop, were there one, and at once after it, it answers null',
      askedAtOnce === null && answers.every((answer) => answer === null),
      { askedAtOnce, answers },
    )
    const afterGrid = await session.run<Facts>(factsScript)
    check('a drop on the grid changes nothing', sameFacts(afterGrid, publicFacts), afterGrid)
    const gridRefusal = await refusal(session, other)
    check('the file dropped on the grid is not admitted', gridRefusal === forbidden(other), gridRefusal)

    const close = async () => {
      await session.run(`document.querySelector('button[aria-label="Close file"]').click()`)
      const closed = await factsCome(session, noFile)
      if (!sameFacts(closed, noFile)) throw new Error(`closing did not bring the drop zone back: ${JSON.stringify(closed)}`)
    }
    await close()
    await dropOnZone('a drop of two files', [publicFile, other])
    const firstOfTwo = await factsCome(session, publicFacts)
    check('of two files dropped at once the first opens', sameFacts(firstOfTwo, publicFacts), firstOfTwo)
    const secondRefusal = await refusal(session, other)
    check('the second file of the drop is not admitted', secondRefusal === forbidden(other), secondRefusal)

    // What opens nothing; the drop that follows them opens, so any of them that had opened shows in the names.
    await close()
    await dropOnZone('a CSV file before a Parquet file', [notes, other])
    await dropOnZone('a drop of a URI that is no file', [noFileUri])
    await dropOnZone('a drop of a folder named x.parquet', [folder])
    const refusals = await Promise.all([notes, other, folder].map((path) => refusal(session, path)))
    check(
      'none of them is admitted: the CSV file, the Parquet file after it, the folder',
      JSON.stringify(refusals) === JSON.stringify([notes, other, folder].map(forbidden)),
      refusals,
    )
    await dropOnZone('a drop of another Parquet file', [other])
    const last = await factsCome(session, otherFacts)
    check('after them, a dropped Parquet file of the temporary folder opens with its name, size and stats', sameFacts(last, otherFacts), last)
    const names = (await recordOf(session)).names
    const expectedNames = [null, publicName, null, publicName, null, 'other.parquet']
    check('the toolbar never showed any other file: the CSV file, the URI, the folder or the grid\'s drop opened nothing', JSON.stringify(names) === JSON.stringify(expectedNames), names)
  } finally {
    await session.close()
  }
}

// Two sources the page makes itself, at the window's lower left: an element it made draggable and a
// text it selects; every drag that begins in the page names `args[0]` in its text/uri-list.
const pageSources = `
  const uri = args[0]
  const place = (top) => 'position:fixed;left:20px;top:' + top + 'px;width:180px;height:40px;margin:0;z-index:1000;'
    + 'background:#fde68a;user-select:text;-webkit-user-select:text'
  const element = document.createElement('div')
  element.id = 'page-draggable'
  element.draggable = true
  element.textContent = 'a drag the page made'
  element.style.cssText = place(620)
  const text = document.createElement('p')
  text.id = 'page-text'
  text.textContent = 'a text the page selected'
  text.style.cssText = place(690)
  document.body.append(element, text)
  document.addEventListener('dragstart', (event) => {
    event.dataTransfer.setData('text/uri-list', uri)
    event.dataTransfer.setData('text/plain', uri)
  }, true)`
const selectPageText = 'getSelection().selectAllChildren(document.getElementById("page-text"))'

/**
 * Drags that begin in the page, whatever they carry, grant nothing: the page's draggable element and a
 * selected text, each naming a Parquet file in its URI list, dragged for real onto the grid of the
 * command-line file and then onto the drop zone, where the page gets the drop and asks the host.
 */
async function pageDrags(): Promise<void> {
  await queryRows(`COPY (SELECT 42 AS answer) TO ${sqlString(other)} (FORMAT parquet)`)
  const cliFacts: Facts = { zone: false, name: '', badge: null, stats: '·8rows·11cols' }
  const session = await startDesktop(binary, [publicFile])
  try {
    const page = await gridPage(session)
    const shown = await factsCome(session, cliFacts)
    if (!sameFacts(shown, cliFacts)) throw new Error(`the command-line file did not open: ${JSON.stringify(shown)}`)
    await session.run(recorders)
    await session.run(pageSources, pathToFileURL(other).href)
    const sources = [
      ['an element the page made draggable', '#page-draggable', null],
      ['a text the page selected', '#page-text', selectPageText],
    ] as const

    // Drags `selector`'s element to `to`, letting go once the page has the drag over `place` there.
    const dragFromPage = async (selector: string, prepare: string | null, to: Point, place: 'zone' | 'grid') => {
      if (prepare) await session.run(prepare)
      const from = await middleOf(page, selector)
      if (!from) throw new Error(`the page shows no ${selector}`)
      const before = await recordOf(session)
      const held = await dragPointer(page, from, to, (at) => overAt(session, page, place, at))
      const after = await waitUntil(() => recordOf(session), (r) => r.ended > before.ended, waitLimitMs)
      return { held, ended: after.ended > before.ended, dropped: after.drops > before.drops }
    }
    // What a page-made drag must leave: nothing to take, nothing admitted, nothing opened.
    const leftNothing = async (what: string, facts: Facts) => {
      const asked = await askDropped(session)
      const stat = await refusal(session, other)
      const after = await session.run<Facts>(factsScript)
      check(`${what}: the host answers null when asked, admits nothing and nothing opens`, asked === null && stat === forbidden(other) && sameFacts(after, facts), {
        asked,
        stat,
        after,
      })
    }

    const grid = await middleOf(page, '[role=grid]')
    if (!grid) throw new Error('the command-line file shows no grid')
    for (const [what, selector, prepare] of sources) {
      await session.run('window.__dropRecord.askOnDrop = true')
      const dragged = await dragFromPage(selector, prepare, grid, 'grid')
      await session.run('window.__dropRecord.askOnDrop = false')
      check(`${what}, dragged onto the grid: the drag comes over the grid and ends`, dragged.held && dragged.ended, dragged)
      const { answers } = await recordOf(session)
      check(`${what}, dropped on the grid: asked in the drop, were there one, the host answers null`, answers.every((answer) => answer === null), answers)
      await leftNothing(`${what}, dropped on the grid`, cliFacts)
    }

    await session.run(`document.querySelector('button[aria-label="Close file"]').click()`)
    const closed = await factsCome(session, noFile)
    if (!sameFacts(closed, noFile)) throw new Error(`closing did not bring the drop zone back: ${JSON.stringify(closed)}`)
    const zone = await middleOf(page, zoneSelector)
    if (!zone) throw new Error('the empty window shows no drop zone')
    for (const [what, selector, prepare] of sources) {
      // The zone takes the drag once the page has answered a move over it; a release before that
      // answer reached the toolkit drops nothing, so the drag is made again.
      let dragged = { held: false, ended: false, dropped: false }
      for (let attempt = 0; attempt < 3 && !dragged.dropped; attempt++) dragged = await dragFromPage(selector, prepare, zone, 'zone')
      check(`${what}, dragged onto the drop zone: the page gets the drop, without files, and asks the host`, dragged.dropped, dragged)
      await leftNothing(`${what}, dropped on the drop zone`, noFile)
    }
    const names = (await recordOf(session)).names
    check('no file opened but the command-line one', JSON.stringify(names) === JSON.stringify(['', null]), names)
  } finally {
    await session.close()
  }
}

await runSections('drop check', [['harness', harness], ['drops', drops], ['page drags', pageDrags]], overallTimeoutMs)
