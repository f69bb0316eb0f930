// The real program under Xvfb, driven through WebDriver and xdotool: the page's bridge object reads a
// file named on the command line through stat/open/seek/read/close, every refusal reaches the page, and
// the viewer opens files from the command line, the GTK file chooser and a drop, as the user sees them.
// It runs with a home of its own, under which the program leaves nothing, and a local server that
// nothing from the page reaches.
// Run: npx vite-node host/tests/desktop_check.ts <path of the automation build>
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, symlinkSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, relative } from 'node:path'
import { inflateSync } from 'node:zlib'
import { readFooterMetadata } from '../../frontend/parquet/index.js'
import { bufferByteSource } from '../../frontend/table/index.js'
import { formatFileSize } from '../../frontend/shell/index.js'
import { answerChooser, pressKeysOn, transientFor, visibleWindows, waitUntil } from '../../test/desktopInput.js'
import { descendantPids, startDesktop, type DesktopSession } from '../../test/desktop.js'
import { traceNetworkCalls, type NetworkCall } from '../../test/syscallTrace.js'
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
const notTheProgramsOwn = [/^\.cache\/mesa_shader_cache(\/|$)/, /(^|\/)dconf(\/|$)/, /^runtime\/\.flatpak(\/webkit-|$)/]

// GTK writes its recent-files list, which every GTK program shares, as soon as a chooser is made;
// with recent files off it stays empty, and it is the program's only if it names a file. Its chooser
// also makes the folder of its bookmarks, and leaves it empty.
const recentFiles = '.local/share/recently-used.xbel'
const bookmarksFolder = '.config/gtk-3.0'
const madeByTheCheck = new Set(['.local', ...xdgFolders.map(([, folder]) => folder)])

/** What is under the private home, folders too, other than what the check made and what others keep. */
function writtenUnderHome(): string[] {
  return readdirSync(home, { recursive: true, withFileTypes: true })
    .map((entry) => relative(home, join(entry.parentPath, entry.name)))
    .filter((path) => !madeByTheCheck.has(path))
    .sort()
}

/** What is under the home, other than `notTheProgramsOwn`, an empty recent-files list and GTK's empty bookmarks folder. */
function ownFilesUnderHome(): string[] {
  return writtenUnderHome()
    .filter((path) => !notTheProgramsOwn.some((pattern) => pattern.test(path)))
    .filter((path) => path !== recentFiles || readFileSync(join(home, path), 'utf8').includes('<bookmark '))
    .filter((path) => path !== bookmarksFolder || readdirSync(join(home, path)).length > 0)
}

/** What others wrote, told once, as the README says it: the shader cache's files counted. */
function tellWrittenByOthers(): void {
  const shaders = writtenUnderHome().filter((path) => /^\.cache\/mesa_shader_cache\//.test(path)).length
  const others = writtenUnderHome().filter((path) => !/^\.cache\/mesa_shader_cache\//.test(path))
  console.log(`info under the home: ${others.join(', ')}; and ${shaders} entries below .cache/mesa_shader_cache`)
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

/** A local server that answers anything, and the first line of each request that reached it. */
async function localListener(): Promise<{ port: number; reached: string[]; close: () => void }> {
  const reached: string[] = []
  const server = createServer((socket) => {
    reached.push('connection')
    socket.on('error', () => undefined)
    socket.once('data', (data) => {
      reached.push(data.toString('latin1').split('\r\n')[0])
      socket.end('HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Length: 0\r\n\r\n')
    })
  })
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  const port = (server.address() as { port: number }).port
  // The server answers what does reach it.
  const control = await fetch(`http://127.0.0.1:${port}/control`).then((r) => r.status)
  if (control !== 200) throw new Error(`the local listener did not answer: ${control}`)
  reached.length = 0
  return { port, reached, close: () => server.close() }
}

/** Requests from the page to a local server: none may reach it. */
async function requestsReachNothing(session: DesktopSession): Promise<void> {
  const listener = await localListener()
  try {
    const outcomes = await session.run<Record<string, string>>(requestsOut, listener.port)
    check(
      'requests from the page to another origin (fetch, beacon, image, script, WebSocket, EventSource) reach nothing',
      Object.values(outcomes).every((o) => o === 'refused') && listener.reached.length === 0,
      { outcomes, reached: listener.reached },
    )
  } finally {
    listener.close()
  }
}

// Hints to connect ahead, then clicks on links to the local listener (over http and https) and to a
// host name: plain, opening a new window, an untrusted dispatched click, and an image map's area.
// Gives the number of navigations asked for and where the page is afterwards.
const linkClicks = `
  const [port, name] = args
  const local = 'http://127.0.0.1:' + port
  for (const rel of ['preconnect', 'dns-prefetch', 'prefetch', 'prerender']) {
    for (const href of [local + '/' + rel, 'http://' + name + '/' + rel]) {
      const hint = document.createElement('link')
      Object.assign(hint, { rel, href })
      document.head.appendChild(hint)
    }
  }
  const anchor = (href, target) => {
    const a = document.createElement('a')
    Object.assign(a, { href, textContent: 'link' }, target ? { target } : {})
    document.body.appendChild(a)
    return a
  }
  const clicks = [
    () => anchor(local + '/plain').click(),
    () => anchor(local + '/blank', '_blank').click(),
    () => anchor(local + '/dispatched').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true })),
    () => anchor('https://127.0.0.1:' + port + '/tls').click(),
    () => anchor('http://' + name + '/named').click(),
    () => {
      const map = document.createElement('map')
      map.name = 'links'
      const area = document.createElement('area')
      Object.assign(area, { href: local + '/area', shape: 'default' })
      map.appendChild(area)
      document.body.appendChild(map)
      area.click()
    },
  ]
  for (const click of clicks) click()
  await new Promise((r) => setTimeout(r, 0))
  return { navigations: clicks.length, at: location.href }`

// The engine's network process sends every request to a proxy that names no host. Once it has acted
// on a click it asks the system's resolver for that empty name, which fails at once without a query;
// glibc first lists the interfaces over netlink, which shows in the trace that it has happened.
const resolverAsked = (call: NetworkCall) => call.family === 'AF_NETLINK' && call.line.includes('RTM_GETADDR')
const reachesOut = (call: NetworkCall) =>
  call.family === 'AF_INET' || call.family === 'AF_INET6' || /htons\(53\)/.test(call.line)

/**
 * Clicked links, and hints to connect ahead, traced in every process of the program: no connection
 * reaches the local listener, and no process connects or sends to any network address or looks a
 * name up with a query.
 */
async function linksReachNothing(session: DesktopSession): Promise<void> {
  const host = session.programPid()
  if (host === undefined) throw new Error('no program process')
  const listener = await localListener()
  const trace = await traceNetworkCalls([host, ...descendantPids(host)])
  let stopped = false
  try {
    const clicked = await session.run<{ navigations: number; at: string }>(linkClicks, listener.port, 'tabrin-link.invalid')
    const acted = await waitUntil(async () => trace.calls().filter(resolverAsked).length, (n) => n >= clicked.navigations)
    const calls = await trace.stop()
    stopped = true
    const out = calls.filter(reachesOut)
    const local = [...new Set(calls.filter((c) => c.family === 'AF_UNIX' && c.call === 'connect').map((c) => /sun_path=("[^"]*")/.exec(c.line)?.[1]))]
    console.log(`info the clicks' traced connects to local sockets: ${local.join(', ') || 'none'}`)
    check(
      'clicked links (plain, target=_blank, dispatched, https, a host name, an area) and connect-ahead hints reach no listener, ' +
        'and no process of the program connects or sends to a network address or sends a name query',
      acted >= clicked.navigations && clicked.at === 'tabrin://localhost/index.html' && listener.reached.length === 0 &&
        out.length === 0,
      { acted, clicked, reached: listener.reached, out: out.map((c) => c.line).slice(0, 6) },
    )
  } finally {
    if (!stopped) await trace.stop().catch(() => undefined)
    listener.close()
  }
}

// Opens the named file, then reads its first 4 bytes on that descriptor; gives the id and the bytes.
const openAndReadMagic = `
  const bridge = window.__TABRIN_BRIDGE__
  const rid = args[1] ?? (await bridge.invoke('plugin:fs|open', { path: args[0], options: { read: true } }))
  await bridge.invoke('plugin:fs|seek', { rid, offset: 0, whence: 0 })
  const reply = new Uint8Array(await bridge.invoke('plugin:fs|read', { rid, len: 4 }))
  return { rid, magic: String.fromCharCode(...reply.subarray(0, 4)) }`

/**
 * Another file linked in place of the open one (`mv f f.orig; ln -s other f`): the grant holds the file
 * that was admitted, so the page's next stat or open of the name is refused, while what it opened
 * before still reads that file and the grid still shows its rows.
 */
async function swappedFileRefused(session: DesktopSession, shownRows: string[][] | null): Promise<void> {
  const before = await session.run<{ rid: number; magic: string }>(openAndReadMagic, fixture)
  renameSync(fixture, `${fixture}.orig`)
  symlinkSync(other, fixture)
  const changed = 'the file changed on disk; open it again'
  const open = await session.run<string>(refusalOf, 'plugin:fs|open', { path: fixture, options: { read: true } })
  const stat = await session.run<string>(refusalOf, 'plugin:fs|stat', { path: fixture })
  const after = await session.run<{ rid: number; magic: string }>(openAndReadMagic, fixture, before.rid)
  await session.run(`await window.__TABRIN_BRIDGE__.invoke('plugin:resources|close', { rid: args[0] })`, before.rid)
  await framesDrawn(session)
  const rows = await session.run<string[][] | null>(firstRowsScript, firstRowsChecked)
  check(
    'a file linked in place of the open one is refused with "the file changed on disk; open it again", ' +
      'while the descriptor opened before still reads the opened file and the grid still shows its rows',
    open === `failed to open file at path: ${fixture} with error: ${changed}` &&
      stat === `failed to get metadata of path: ${fixture} with error: ${changed}` && before.magic === 'PAR1' &&
      after.magic === 'PAR1' && shownRows !== null && JSON.stringify(rows) === JSON.stringify(shownRows),
    { open, stat, before, after, rows: rows?.slice(0, 2) },
  )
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
    await linksReachNothing(session)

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
    await swappedFileRefused(session, shownRows)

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

// Sends a message with its own title and keeps the pending reply on the page, to be awaited later.
const messageLeftUp = `
  window.__boxReply = window.__TABRIN_BRIDGE__.invoke('plugin:dialog|message', { message: 'One box', title: args[0] })`

// While a box is up: another message, a confirm and 30 alerts, each answered (or not) within a bound
// far above an answer's, and all of them within the driver's bound on a script.
const moreBoxes = `
  const bridge = window.__TABRIN_BRIDGE__
  const bounded = (request) => Promise.race([request, new Promise((resolve) => setTimeout(() => resolve('unanswered'), 5_000))])
  const message = await bounded(bridge.invoke('plugin:dialog|message', { message: 'Another box', title: args[0] }))
  const confirmed = await bounded(bridge.invoke('plugin:dialog|confirm', { message: 'And another?', title: args[0] }))
  for (let i = 0; i < 30; i++) window.alert('alert ' + i)
  // Calls reach the host in order, so once this is answered the alerts have been too.
  const after = await bounded(bridge.invoke('plugin:dialog|message', { message: 'And one more', title: args[0] }))
  return { message, confirmed, after }`

const boxReply = `return await Promise.race([window.__boxReply, new Promise((resolve) => setTimeout(() => resolve('unanswered'), 10_000))])`

/** Message calls while a box is up show no box of their own and are answered at once as dismissed. */
async function oneMessageBoxAtATime(session: DesktopSession): Promise<void> {
  const first = '^First box$'
  await session.run(messageLeftUp, 'First box')
  const shown = await waitUntil(() => visibleWindows(session.display, first), (ids) => ids.length > 0)
  const more = await session.run<{ message: unknown; confirmed: unknown; after: unknown }>(moreBoxes, 'Second box')
  const boxes = await visibleWindows(session.display, first)
  const others = await visibleWindows(session.display, '^(Second box|Tabrin)$')
  const [main] = await visibleWindows(session.display, '^Tabrin$')
  const owner = boxes.length === 1 ? await transientFor(session.display, boxes[0]) : null
  await pressKeysOn(session.display, first, 'Escape')
  const dismissed = await session.run<unknown>(boxReply)
  const gone = await waitUntil(() => visibleWindows(session.display, first), (ids) => ids.length === 0)
  // Free again: the next message shows its box.
  await session.run(messageLeftUp, 'Third box')
  const next = await waitUntil(() => visibleWindows(session.display, '^Third box$'), (ids) => ids.length > 0)
  await pressKeysOn(session.display, '^Third box$', 'Escape')
  const nextDismissed = await session.run<unknown>(boxReply)
  check(
    'two message calls show one box, modal to the main window: another message, a confirm and 30 alerts while ' +
      'it is up show none and are answered at once (null, false), and once it is dismissed the next one shows',
    shown.length === 1 && boxes.length === 1 && others.length === 1 && owner === Number(main) && more.message === null &&
      more.confirmed === false && more.after === null && dismissed === null && gone.length === 0 && next.length === 1 &&
      nextDismissed === null,
    { shown, boxes, others, owner, main, more, dismissed, gone, next, nextDismissed },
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

    await oneMessageBoxAtATime(session)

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
  tellWrittenByOthers()
  const afterPick = ownFilesUnderHome()
  check('picks in the file chooser leave no file of the program\'s under the home', afterPick.length === 0, afterPick)
} catch (e) {
  check('the desktop session ran', false, String(e))
} finally {
  rmSync(dir, { recursive: true, force: true })
}
clearTimeout(watchdog)
process.exit(failures.length === 0 ? 0 : 1)
