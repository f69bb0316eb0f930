// The real program under Xvfb, driven through WebDriver and xdotool: the page's bridge object reads a
// file named on the command line through stat/open/seek/read/close, every refusal reaches the page, and
// the viewer opens files from the command line, the GTK file chooser and a drop, as the user sees them.
// It runs with a home of its own, under which the program leaves nothing, and a local server that
// nothing from the page reaches.
// Run: npx vite-node host/tests/desktop_check.ts <path of the automation build>
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, relative } from 'node:path'
import { inflateSync } from 'node:zlib'
import { readFooterMetadata } from '../../frontend/parquet/index.js'
import { bufferByteSource } from '../../frontend/table/index.js'
import { formatFileSize } from '../../frontend/shell/index.js'
import { answerChooser, pressKeysOn, transientFor, visibleWindows, waitUntil } from '../../test/desktopInput.js'
import { startDesktop, type DesktopSession } from '../../test/desktop.js'
import { queryRows, sqlString } from '../../test/duckdb.js'
import {
  type Facts,
  check,
  elementOutcome,
  factsScript,
  failures,
  noFile,
  readWholeFile,
  refusalOf,
  sameFacts,
  zoneSelector,
} from '../../test/desktopChecks.js'

// Far above the minute or so it takes on a quiet machine: each wait has its own bound besides.
const overallTimeoutMs = 420_000
// Odd, so the whole-file read crosses slice boundaries at unaligned offsets.
const sliceBytes = 10_007
const firstRowsChecked = 10

const binary = process.argv[2]
if (!binary) throw new Error('usage: desktop_check.ts <program>')

// The check's files, written by DuckDB, which is also the reference for what the cells show.
const dir = mkdtempSync(join(tmpdir(), 'tabrin-desktop-'))
const fixture = join(dir, 'rows.parquet')
const sibling = join(dir, 'sibling.parquet')
const picked = join(dir, 'picked.parquet')
const other = join(dir, 'other.parquet')
const dropped = join(dir, 'dropped.parquet')
const notParquet = join(dir, 'notes.parquet')
const missing = join(dir, 'missing.parquet')
// A home of the check's own, with every XDG folder under it, as a new user has; the programs that
// the check starts take it from this environment.
const home = join(dir, 'home')
const xdgFolders: [string, string][] = [
  ['XDG_CONFIG_HOME', '.config'],
  ['XDG_CACHE_HOME', '.cache'],
  ['XDG_DATA_HOME', '.local/share'],
  ['XDG_STATE_HOME', '.local/state'],
  ['XDG_RUNTIME_DIR', 'runtime'],
]
mkdirSync(home, { mode: 0o700 })
process.env.HOME = home
for (const [name, folder] of xdgFolders) {
  mkdirSync(join(home, folder), { recursive: true, mode: 0o700 })
  process.env[name] = join(home, folder)
}
// What others keep under a home while the program runs, none of it the program's: the GL driver's
// shader cache, the toolkit's settings database, and the web engine's notes on its running sandbox.
const notTheProgramsOwn = [/^\.cache\/mesa_shader_cache/, /(^|\/)dconf(\/|$)/, /^runtime\/\.flatpak\/webkit-/]

// GTK writes its recent-files list, which every GTK program shares, as soon as a chooser is made;
// with recent files off it stays empty, and it is the program's only if it names a file.
const recentFiles = '.local/share/recently-used.xbel'

/** The files under the private home, other than those of `notTheProgramsOwn` and an empty recent-files list. */
function ownFilesUnderHome(): string[] {
  return readdirSync(home, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => relative(home, join(entry.parentPath, entry.name)))
    .filter((path) => !notTheProgramsOwn.some((pattern) => pattern.test(path)))
    .filter((path) => path !== recentFiles || readFileSync(join(home, path), 'utf8').includes('<bookmark '))
}
const rowsQuery = `SELECT i::BIGINT AS id, 'row ' || i AS label, i / 8 AS ratio,
  CASE WHEN i % 5 = 0 THEN NULL ELSE (i % 97)::INTEGER END AS small FROM range(12345) t(i)`
async function writeFixtures(): Promise<void> {
  const copy = (query: string, path: string) => queryRows(`COPY (${query}) TO ${sqlString(path)} (FORMAT parquet)`)
  await copy(rowsQuery, fixture)
  await copy('SELECT 1 AS one', sibling)
  await copy('SELECT i AS n FROM range(1500) t(i)', picked)
  await copy('SELECT 2 AS two', other)
  await copy(`SELECT i AS n, 'x' || i AS s FROM range(2000) t(i)`, dropped)
  writeFileSync(notParquet, 'name,value\n1,2\n')
}

/** The texts the grid shows for DuckDB's values of these plain columns. */
function cellTextOf(value: unknown): string {
  return value === null || value === undefined ? '∅' : String(value)
}

// Counts the distinct colours of an 8-bit RGB(A) PNG: a blank window has one.
function distinctColours(png: Buffer): number {
  let offset = 8
  let width = 0
  let channels = 0
  const idat: Buffer[] = []
  while (offset < png.length) {
    const length = png.readUInt32BE(offset)
    const type = png.toString('ascii', offset + 4, offset + 8)
    const data = png.subarray(offset + 8, offset + 8 + length)
    if (type === 'IHDR') {
      width = data.readUInt32BE(0)
      channels = data[9] === 6 ? 4 : 3
    } else if (type === 'IDAT') idat.push(data)
    offset += 12 + length
  }
  const raw = inflateSync(Buffer.concat(idat))
  const stride = width * channels
  const rows = raw.length / (stride + 1)
  const previous = new Uint8Array(stride)
  const current = new Uint8Array(stride)
  const colours = new Set<number>()
  for (let y = 0; y < rows; y++) {
    const filter = raw[y * (stride + 1)]
    for (let i = 0; i < stride; i++) {
      const x = raw[y * (stride + 1) + 1 + i]
      const a = i >= channels ? current[i - channels] : 0
      const b = previous[i]
      const c = i >= channels ? previous[i - channels] : 0
      const p = a + b - c
      const pa = Math.abs(p - a)
      const pb = Math.abs(p - b)
      const pc = Math.abs(p - c)
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter] ?? 0
      current[i] = (x + predicted) & 0xff
    }
    for (let i = 0; i + 2 < stride; i += channels) colours.add((current[i] << 16) | (current[i + 1] << 8) | current[i + 2])
    previous.set(current)
  }
  return colours.size
}

async function waitForMount(session: DesktopSession): Promise<void> {
  await session.run(`
    const root = document.getElementById('root')
    while (!root || root.childElementCount === 0) await new Promise((r) => setTimeout(r, 20))`)
}

/** Waits until two frames have been drawn after whatever the page has just done. */
async function framesDrawn(session: DesktopSession): Promise<void> {
  await session.run(`for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r))`)
}

const factsOf = (session: DesktopSession) => session.run<Facts>(factsScript)
const statsFor = (rows: string, cols: number) => `·${rows}rows·${cols}cols`

/** Waits for the toolbar and content to show `expected`, and checks that they came to. */
async function checkFacts(session: DesktopSession, name: string, expected: Facts): Promise<Facts> {
  const shown = await waitUntil(() => factsOf(session), (f) => sameFacts(f, expected))
  check(name, sameFacts(shown, expected), shown)
  return shown
}

// The cell texts of the first rows, in column order, once every one of them has arrived.
const firstRowsScript = `
  const rows = []
  for (let r = 1; r <= args[0]; r++) {
    const row = document.querySelector('[role="row"][aria-rowindex="' + r + '"]')
    if (!row) return null
    const cells = [...row.querySelectorAll('[role="gridcell"]')]
      .sort((a, b) => Number(a.getAttribute('aria-colindex')) - Number(b.getAttribute('aria-colindex')))
      .map((cell) => cell.textContent)
    if (cells.length === 0 || cells.includes('')) return null
    rows.push(cells)
  }
  return rows`

// The colour of the element that shows exactly the text args[0], or null while there is none.
const colourOfText = `
  const shown = [...document.querySelectorAll('#root div')].find((e) => e.childElementCount === 0 && e.textContent === args[0])
  return shown ? getComputedStyle(shown).color : null`

interface Squeezed {
  nameWhole: boolean
  statsShown: number
  statsWidth: number
}

// Narrows the page until the file facts lack half the stats' width, then sees what gave way, and
// restores the width. The toolbar's free width goes first, so this is measured from the full layout.
const squeezeToolbar = `
  const root = document.getElementById('root')
  const close = document.querySelector('button[aria-label="Close file"]')
  const group = close.previousElementSibling
  const [, name, , stats] = group.children
  const gap = parseFloat(getComputedStyle(group).columnGap) || 0
  const content = [...group.children].reduce((sum, e) => sum + e.getBoundingClientRect().width, 0) + gap * (group.children.length - 1)
  const slack = group.getBoundingClientRect().width - content
  const statsWidth = stats.scrollWidth
  root.style.width = root.getBoundingClientRect().width - slack - statsWidth / 2 + 'px'
  for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r))
  const seen = { nameWhole: name.scrollWidth <= name.clientWidth, statsShown: stats.clientWidth, statsWidth }
  root.style.width = ''
  return seen`

const clickScript = (selector: string) => `document.querySelector('${selector}').click()`
const openButton = 'button[aria-label="Open file"]'
const closeButton = 'button[aria-label="Close file"]'

// Drops a file made in the page from the given bytes on the drop zone, as a drag from the desktop would.
const dropScript = `
  const [base64, name] = args
  const text = atob(base64)
  const bytes = new Uint8Array(text.length)
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i)
  const file = new File([bytes], name)
  const transfer = new DataTransfer()
  transfer.items.add(file)
  const zone = document.querySelector('${zoneSelector}')
  if (!zone) throw new Error('no drop zone to drop on')
  const event = new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: transfer })
  zone.dispatchEvent(event)
  return event.defaultPrevented`

async function dropFile(session: DesktopSession, path: string, name: string): Promise<boolean> {
  return session.run<boolean>(dropScript, readFileSync(path).toString('base64'), name)
}

async function readerMessage(path: string): Promise<string> {
  const bytes = readFileSync(path)
  try {
    await readFooterMetadata(bufferByteSource(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)))
    return 'no failure'
  } catch (e) {
    return (e as Error).message
  }
}

// Every way the page might reach another origin, each awaited to its own end: a load that is
// refused settles at once, and the beacon says whether it was queued at all.
const requestsOut = `
  const [port] = args
  const base = 'http://127.0.0.1:' + port
  const outcomes = {}
  outcomes.fetch = await fetch(base + '/fetch', { mode: 'no-cors' }).then(() => 'answered', () => 'refused')
  outcomes.beacon = navigator.sendBeacon(base + '/beacon', 'seen') ? 'queued' : 'refused'
  ${elementOutcome}
  outcomes.image = await element('img', { src: base + '/image' })
  outcomes.script = await element('script', { src: base + '/script' })
  outcomes.socket = await new Promise((resolve) => {
    try {
      const socket = new WebSocket('ws://127.0.0.1:' + port + '/socket')
      socket.onopen = () => resolve('open')
      socket.onerror = () => resolve('refused')
    } catch {
      resolve('refused')
    }
  })
  outcomes.events = await new Promise((resolve) => {
    const source = new EventSource(base + '/events')
    source.onopen = () => resolve('open')
    source.onerror = () => {
      source.close()
      resolve('refused')
    }
  })
  return outcomes`

/** Requests from the page to a local server that answers anything: none may reach it. */
async function requestsReachNothing(session: DesktopSession): Promise<void> {
  const reached: string[] = []
  const server = createServer((socket) => {
    socket.on('error', () => undefined)
    socket.once('data', (data) => {
      reached.push(data.toString('latin1').split('\r\n')[0])
      socket.end('HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: 0\r\n\r\n')
    })
  })
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  try {
    const port = (server.address() as { port: number }).port
    // The server answers what does reach it.
    const control = await fetch(`http://127.0.0.1:${port}/control`).then((r) => r.status)
    reached.length = 0
    const outcomes = await session.run<Record<string, string>>(requestsOut, port)
    check(
      'requests from the page to another origin (fetch, beacon, image, script, WebSocket, EventSource) reach nothing',
      control === 200 && Object.values(outcomes).every((o) => o === 'refused') && reached.length === 0,
      { control, outcomes, reached },
    )
  } finally {
    server.close()
  }
}

async function withFile(): Promise<void> {
  const session = await startDesktop(binary, [fixture])
  try {
    await waitForMount(session)
    const answered = await session.run<string | null>(`return await window.__TABRIN_BRIDGE__.invoke('get_cli_file_path', {})`)
    check('get_cli_file_path answers the named file', answered === fixture, answered)

    const read = await session.run<{ keys: string[]; base64: string }>(readWholeFile, fixture, sliceBytes)
    check('the bridge reads the exact bytes', Buffer.from(read.base64, 'base64').equals(readFileSync(fixture)))
    check(
      'the stat reply keys are in order',
      read.keys.join() ===
        'isFile,isDirectory,isSymlink,size,mtime,atime,birthtime,readonly,fileAttribues,dev,ino,mode,nlink,uid,gid,rdev,blksize,blocks',
      read.keys,
    )

    const refusals: [string, Record<string, unknown>, string][] = [
      ['plugin:fs|stat', { path: sibling }, `forbidden path: ${sibling}`],
      ['plugin:fs|open', { path: sibling, options: { read: true } }, `forbidden path: ${sibling}`],
      ['plugin:fs|write', { rid: 1, data: [] }, 'Command plugin:fs|write not allowed by ACL'],
      ['plugin:fs|scope-app-index', {}, 'Command plugin:fs|scope-app-index not found'],
      ['plugin:fs|read', { rid: 4000000 }, 'invalid args `len` for command `read`: command read missing required key len'],
      ['plugin:fs|read', { rid: 4000000, len: 4 }, 'The resource id 4000000 is invalid.'],
      ['Get_cli_file_path', {}, 'Command Get_cli_file_path not found'],
    ]
    for (const [command, args, text] of refusals) {
      const got = await session.run<string>(refusalOf, command, args)
      check(`${command} is refused with "${text}"`, got === text, got)
    }

    const keyless = await session.run<string[]>(`
      const outcomes = []
      for (const headers of [{}, { 'Tabrin-Bridge-Key': '0'.repeat(64) }]) {
        try {
          const res = await fetch('tabrin://localhost/__tabrin_ipc/get_cli_file_path', { method: 'POST', headers, body: '{}' })
          outcomes.push('answered ' + res.status)
        } catch {
          outcomes.push('dropped')
        }
      }
      return outcomes`)
    check('calls without the bridge key get no answer', keyless.every((o) => o === 'dropped'), keyless)
    await requestsReachNothing(session)

    const replaced = await session.run<boolean[]>(
      `return [window.alert, window.confirm].map((f) => !String(f).includes('[native code]'))`,
    )
    check('the start-up script replaces alert and confirm', replaced.every(Boolean), replaced)

    const geometry = await promisify(execFile)(
      'xdotool',
      ['search', '--sync', '--onlyvisible', '--name', '^Tabrin$', 'getwindowgeometry'],
      { env: { ...process.env, DISPLAY: session.display }, timeout: 20_000, encoding: 'utf8' },
    )
    check('the window "Tabrin" is 1200 by 800', geometry.stdout.includes('Geometry: 1200x800'), geometry.stdout)

    await checkFacts(session, 'the command-line file shows no name, no badge, its row count grouped and its column count', {
      zone: false,
      name: '',
      badge: null,
      stats: statsFor('12,345', 4),
    })
    const shownRows = await waitUntil(() => session.run<string[][] | null>(firstRowsScript, firstRowsChecked), (r) => r !== null)
    const reference = (await queryRows(`SELECT * FROM read_parquet(${sqlString(fixture)}) LIMIT ${firstRowsChecked}`)).map(
      (row) => Object.values(row).map(cellTextOf),
    )
    check('the first rows show the cell texts of DuckDB', JSON.stringify(shownRows) === JSON.stringify(reference), {
      shownRows,
      reference,
    })

    await framesDrawn(session)
    const colours = await waitUntil(async () => distinctColours(await session.screenshotPng()), (c) => c > 1)
    check('a screenshot of the window shows the page', colours > 1, colours)

    await session.run(clickScript(closeButton))
    await checkFacts(session, 'closing the file brings back the drop zone', noFile)

    const taken = await dropFile(session, dropped, 'dropped.parquet')
    check('the drop zone takes the drop', taken)
    await checkFacts(session, 'a dropped file opens with its name, its size badge and its stats', {
      zone: false,
      name: 'dropped.parquet',
      badge: formatFileSize(readFileSync(dropped).length),
      stats: statsFor('2,000', 2),
    })
    const narrow = await session.run<Squeezed>(squeezeToolbar)
    check(
      'a narrow toolbar clips the stats before the name shrinks',
      narrow.nameWhole && narrow.statsShown > 0 && narrow.statsShown < narrow.statsWidth,
      narrow,
    )
    await session.run(clickScript(closeButton))
    await checkFacts(session, 'closing the dropped file brings back the drop zone', noFile)

    const longName = `${'a-very-long-file-name-'.repeat(12)}end.parquet`
    await dropFile(session, dropped, longName)
    await waitUntil(() => factsOf(session), (f) => f.name === longName)
    await framesDrawn(session)
    const cut = await session.run<{ ellipsis: string; cut: boolean; closeInside: boolean }>(`
      const close = document.querySelector('${closeButton}')
      const name = close.previousElementSibling.children[1]
      return {
        ellipsis: getComputedStyle(name).textOverflow,
        cut: name.scrollWidth > name.clientWidth,
        closeInside: close.getBoundingClientRect().right <= document.documentElement.clientWidth,
      }`)
    check('a long file name is cut with an ellipsis, the close button kept in view', cut.ellipsis === 'ellipsis' && cut.cut && cut.closeInside, cut)
    await session.run(clickScript(closeButton))
    await checkFacts(session, 'closing the long-named file brings back the drop zone', noFile)

    const message = await readerMessage(notParquet)
    await dropFile(session, notParquet, 'notes.parquet')
    const colour = await waitUntil(() => session.run<string | null>(colourOfText, message), (c) => c !== null)
    const failedFacts = await factsOf(session)
    check(
      `a file that is not Parquet shows "${message}" in red, with its badge and no stats`,
      colour === 'rgb(239, 68, 68)' && failedFacts.badge === formatFileSize(readFileSync(notParquet).length) &&
        failedFacts.stats === null,
      { colour, failedFacts },
    )
  } finally {
    await session.close()
  }
}

// An open request, with its answer or, when none comes within a bound far above an answer's, 'unanswered'.
const openRequest = `
  const request = window.__TABRIN_BRIDGE__.invoke('plugin:dialog|open', {
    options: { multiple: false, filters: [{ name: 'Parquet', extensions: ['parquet'] }] },
  })
  return await Promise.race([request, new Promise((resolve) => setTimeout(() => resolve('unanswered'), 10_000))])`

// Two Ctrl+O presses in one go: the chooser that shows is the only one, modal to the main window,
// and a request while it is up is answered at once as a cancel. Calls reach the host in the order
// the page sends them, so once that request is answered, the presses' requests have been too.
async function twoCtrlOShowOneChooser(session: DesktopSession): Promise<void> {
  await pressKeysOn(session.display, '^Tabrin$', 'ctrl+o', 'ctrl+o')
  const shown = await waitUntil(() => visibleWindows(session.display, '^Open File$'), (ids) => ids.length > 0)
  const whileUp = await session.run<string | null>(openRequest)
  const choosers = await visibleWindows(session.display, '^Open File$')
  const [main] = await visibleWindows(session.display, '^Tabrin$')
  const owner = choosers.length === 1 ? await transientFor(session.display, choosers[0]) : null
  check(
    'two Ctrl+O presses show one chooser, modal to the main window, and a request while it is up is answered null',
    shown.length === 1 && choosers.length === 1 && whileUp === null && owner === Number(main),
    { shown, choosers, whileUp, owner, main },
  )
}

async function withDialog(): Promise<void> {
  const session = await startDesktop(binary, [])
  try {
    await waitForMount(session)
    const answered = await session.run<string | null>(`return await window.__TABRIN_BRIDGE__.invoke('get_cli_file_path', {})`)
    check('without arguments get_cli_file_path answers null', answered === null, answered)
    const unadmitted = await session.run<string>(refusalOf, 'plugin:fs|stat', { path: fixture })
    check('nothing is admitted without arguments', unadmitted === `forbidden path: ${fixture}`, unadmitted)

    const empty = await factsOf(session)
    await session.run(clickScript(openButton))
    await answerChooser(session.display, null)
    await framesDrawn(session)
    const afterCancel = await factsOf(session)
    const stillRefused = await session.run<string>(refusalOf, 'plugin:fs|stat', { path: other })
    check(
      'the Open button shows the chooser, and a cancel changes nothing and admits nothing',
      empty.zone && sameFacts(afterCancel, empty) && stillRefused === `forbidden path: ${other}`,
      { empty, afterCancel, stillRefused },
    )

    await twoCtrlOShowOneChooser(session)
    await answerChooser(session.display, picked)
    const opened = await checkFacts(session, 'Ctrl+O shows the chooser, and the picked file opens with its name and no badge', {
      zone: false,
      name: 'picked.parquet',
      badge: null,
      stats: statsFor('1,500', 1),
    })
    const otherRefused = await session.run<string>(refusalOf, 'plugin:fs|stat', { path: other })
    check('another file in the same folder stays refused', otherRefused === `forbidden path: ${other}`, otherRefused)

    await session.run(clickScript(openButton))
    await answerChooser(session.display, null)
    await framesDrawn(session)
    const kept = await factsOf(session)
    check('a cancel while a file is open keeps it', sameFacts(kept, opened), kept)

    await session.run(clickScript(openButton))
    await answerChooser(session.display, other)
    await checkFacts(session, 'a file picked through the Open button replaces the one on view', {
      zone: false,
      name: 'other.parquet',
      badge: null,
      stats: statsFor('1', 1),
    })
  } finally {
    await session.close()
  }
}

// The page's own attempt (get_cli_file_path, then the stat) is sent at mount, before these calls,
// and the host answers in order; so once these are answered, so is the page's attempt.
const settleCliAttempt = `
  await new Promise((r) => requestAnimationFrame(r))
  const bridge = window.__TABRIN_BRIDGE__
  const path = await bridge.invoke('get_cli_file_path', {})
  try {
    await bridge.invoke('plugin:fs|stat', { path })
    return { path, stat: 'no refusal' }
  } catch (e) {
    return { path, stat: e.message }
  }`

async function withMissingFile(): Promise<void> {
  const session = await startDesktop(binary, [missing])
  try {
    await waitForMount(session)
    const attempt = await session.run<{ path: string; stat: string }>(settleCliAttempt)
    await framesDrawn(session)
    const facts = await factsOf(session)
    check(
      'a command-line path that does not exist leaves the drop zone',
      attempt.path === missing && attempt.stat.startsWith(`failed to get metadata of path: ${missing}`) &&
        sameFacts(facts, noFile),
      { attempt, facts },
    )
  } finally {
    await session.close()
  }
}

const watchdog = setTimeout(() => {
  console.log('FAIL the desktop test ran out of time')
  process.exit(1)
}, overallTimeoutMs)

try {
  await writeFixtures()
  await withFile()
  const afterOpen = ownFilesUnderHome()
  check('a command-line open leaves no file of the program\'s under the home', afterOpen.length === 0, afterOpen)
  await withMissingFile()
  await withDialog()
  const afterPick = ownFilesUnderHome()
  check('picks in the file chooser leave no file of the program\'s under the home', afterPick.length === 0, afterPick)
} catch (e) {
  check('the desktop session ran', false, String(e))
} finally {
  rmSync(dir, { recursive: true, force: true })
}
clearTimeout(watchdog)
process.exit(failures.length === 0 ? 0 : 1)
