// The real program under Xvfb, under faults and hostile input: a file name that is not UTF-8 (from the
// GTK chooser and from the command line), a page that opens without closing and reloads, a FIFO, a
// killed web process, script that replaces `window.fetch`, reads served in the confined web
// process against the host's own, and no temporary folder. Uses the bridge directly, never the page's content. Run: npx vite-node host/tests/desktop_faults_check.ts <path of the automation build>
import { execFileSync, spawn, type ChildProcess } from 'node:child_process'
import { chmodSync, copyFileSync, existsSync, mkdtempSync, readFileSync, readdirSync, readlinkSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { descendantPids, startDesktop, type DesktopSession } from '../../test/desktop.js'
import { answerChooser } from '../../test/desktopInput.js'
import { check, elementOutcome, failures, readWholeFile, refusalOf } from '../../test/desktopChecks.js'

// Many times what it takes under load (a minute at a load of 20): each wait has its own bound besides.
const overallTimeoutMs = 540_000
const waitLimitMs = 30_000
const sliceBytes = 700

const binary = process.argv[2]
if (!binary) throw new Error('usage: desktop_faults_check.ts <program> [part]')
const only = process.argv[3]

const dir = mkdtempSync(join(tmpdir(), 'tabrin-faults-'))
// "café.parquet" as a Latin-1 system names it: the byte E9 alone is not UTF-8.
const latin1Name = Buffer.concat([Buffer.from(join(dir, 'caf')), Buffer.from([0xe9]), Buffer.from('.parquet')])
const content = Buffer.from(Array.from({ length: 1851 }, (_, i) => (i * 131 + 7) & 0xff))

// WebDriver carries the program's arguments as JSON text, which cannot hold such a name, so a wrapper
// passes it (and the environment a Latin-1 user has) to the program it execs.
function wrapper(name: string, env: string, args: Buffer[]): string {
  const path = join(dir, name)
  const quoted = args.map((a) => Buffer.concat([Buffer.from("'"), a, Buffer.from("' ")]))
  writeFileSync(path, Buffer.concat([Buffer.from(`#!/bin/sh\n${env} exec '${binary}' `), ...quoted, Buffer.from('"$@"\n')]))
  chmodSync(path, 0o755)
  return path
}

const bridgeInvoke = `return await window.__TABRIN_BRIDGE__.invoke(args[0], args[1])`

async function readsContent(session: DesktopSession, path: string): Promise<boolean> {
  const { base64 } = await session.run<{ base64: string }>(readWholeFile, path, sliceBytes)
  return Buffer.from(base64, 'base64').equals(content)
}

function webProcessOf(host: number): number | undefined {
  return descendantPids(host).find((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces') && !gone(pid)
    } catch {
      return false
    }
  })
}

function gone(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    return stat.slice(stat.lastIndexOf(')') + 2).startsWith('Z')
  } catch {
    return true
  }
}

async function waitFor<T>(what: string, probe: () => Promise<T | undefined> | T | undefined): Promise<T> {
  const deadline = Date.now() + waitLimitMs
  for (;;) {
    const value = await probe()
    if (value !== undefined) return value
    if (Date.now() > deadline) throw new Error(`gave up waiting for ${what}`)
    await new Promise((r) => setTimeout(r, 50))
  }
}

// Waits for a page whose bridge answers again (the call fails while the page is being replaced).
async function waitForPage(session: DesktopSession, since: number): Promise<void> {
  await waitFor('a fresh page', async () => {
    try {
      const origin = await session.run<number>(`return window.__TABRIN_BRIDGE__ ? performance.timeOrigin : 0`)
      return origin > since ? true : undefined
    } catch {
      return undefined
    }
  })
}

async function nonUtf8FromTheCommandLine(): Promise<void> {
  writeFileSync(latin1Name, content)
  const session = await startDesktop(wrapper('cli.sh', '', [latin1Name]), [])
  try {
    const answered = await session.run<string | null>(bridgeInvoke, 'get_cli_file_path', {})
    check('a command-line name that is not UTF-8 is answered as a file: URL', answered === `file://${dir}/caf%E9.parquet`, answered)
    if (typeof answered === 'string') check('and that URL reads the file', await readsContent(session, answered))
  } finally {
    await session.close()
  }
}

async function nonUtf8FromTheChooser(): Promise<void> {
  writeFileSync(latin1Name, content)
  const session = await startDesktop(wrapper('latin1.sh', 'G_FILENAME_ENCODING=ISO-8859-1', []), [])
  try {
    const picked = session.run<string | null>(bridgeInvoke, 'plugin:dialog|open', {
      options: { multiple: false, filters: [{ name: 'Parquet', extensions: ['parquet'] }] },
    })
    // GLib turns the typed "é" into the byte E9.
    await answerChooser(session.display, join(dir, 'café.parquet'))
    const answered = await picked
    check('a picked name that is not UTF-8 is answered as a file: URL', answered === `file://${dir}/caf%E9.parquet`, answered)
    if (typeof answered === 'string') check('and that URL reads the picked file', await readsContent(session, answered))
  } catch (e) {
    check('the host survives a picked name that is not UTF-8', false, String(e))
  } finally {
    await session.close()
  }
}

// Opens until the host refuses (or a bound far above any cap is reached).
const openUntilRefused = `
  const [path, bound] = args
  const bridge = window.__TABRIN_BRIDGE__
  const rids = []
  for (let i = 0; i < bound; i++) {
    try {
      rids.push(await bridge.invoke('plugin:fs|open', { path, options: { read: true } }))
    } catch (e) {
      return { rids, refusal: e.message }
    }
  }
  return { rids, refusal: null }`
// Opens per script: a few seconds on a loaded machine, far inside the driver's bound on one script.
const openBatch = 256

/** Opens `file` in batches of scripts until the host refuses or `bound` are open. */
async function openInBatches(session: DesktopSession, file: string, bound: number): Promise<{ rids: number[]; refusal: string | null }> {
  const rids: number[] = []
  while (rids.length < bound) {
    const batch = await session.run<{ rids: number[]; refusal: string | null }>(openUntilRefused, file, Math.min(openBatch, bound - rids.length))
    rids.push(...batch.rids)
    if (batch.refusal !== null) return { rids, refusal: batch.refusal }
  }
  return { rids, refusal: null }
}

async function openWithoutClosing(): Promise<void> {
  const file = join(dir, 'plain.parquet')
  writeFileSync(file, content)
  // The soft limit many sessions have; the host raises it and still keeps descriptors for its replies.
  const session = await startDesktop(wrapper('lowlimit.sh', 'ulimit -S -n 1024;', [Buffer.from(file)]), [])
  try {
    await session.run(bridgeInvoke, 'get_cli_file_path', {})
    const opened = await openInBatches(session, file, 20_000)
    check(
      'opens beyond the per-page cap are refused with a clear message',
      opened.refusal?.startsWith(`failed to open file at path: ${file} with error: too many open files`) === true,
      { opened: opened.rids.length, refusal: opened.refusal },
    )
    const asset = await session.run<number>(`return (await fetch('tabrin://localhost/index.html', { cache: 'no-store' })).status`)
    check('assets are still served', asset === 200, asset)
    const closed = await session.run<unknown>(bridgeInvoke, 'plugin:resources|close', { rid: opened.rids[0] })
    check('closes are still answered', closed === null, closed)
    check('and the file still reads', await readsContent(session, file))

    const before = Date.now()
    await session.run(`setTimeout(() => location.reload(), 0)`)
    await waitForPage(session, before)
    const stale = opened.rids[opened.rids.length - 1]
    const refused = await session.run<string>(refusalOf, 'plugin:fs|read', { rid: stale, len: 4 })
    check('a reloaded page starts with no resources', refused === `The resource id ${stale} is invalid.`, refused)
    const again = await session.run<{ rids: number[] }>(openUntilRefused, file, 10)
    check('and may open files again', again.rids.length === 10, again)
  } finally {
    await session.close()
  }
}

// One large reply keeps the layout: the bytes read, zeros to `len`, the count.
async function largeRead(session: DesktopSession, file: string): Promise<void> {
  const len = 64 * 1024 * 1024
  const reply = await session.run<{ size: number; head: boolean; zeros: boolean; count: number }>(
    `
    const [path, len, expected] = args
    const bridge = window.__TABRIN_BRIDGE__
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    try {
      const reply = new Uint8Array(await bridge.invoke('plugin:fs|read', { rid, len }))
      const count = Number(new DataView(reply.buffer).getBigUint64(reply.length - 8))
      let head = true
      for (let i = 0; i < expected.length; i++) head &&= reply[i] === expected[i]
      let zeros = true
      for (let i = expected.length; i < len; i += 4093) zeros &&= reply[i] === 0
      return { size: reply.length, head, zeros: zeros && reply[len - 1] === 0, count }
    } finally {
      await bridge.invoke('plugin:resources|close', { rid })
    }`,
    file,
    len,
    [...content],
  )
  check(
    'a 64 MiB read of a small file replies its bytes, zeros to len and the count',
    reply.size === len + 8 && reply.head && reply.zeros && reply.count === content.length,
    reply,
  )
}

// Script that replaces fetch, or sets getters on Object.prototype for what fetch reads of its
// options, must not see the bridge key.
const trapTheKey = `
  const seen = []
  const trapped = ['signal', 'window', 'integrity', 'keepalive', 'mode', 'credentials', 'referrer', 'referrerPolicy',
    'redirect', 'priority', 'duplex', 'headers', 'method', 'body', 'cache', 'Tabrin-Bridge-Key']
  const realFetch = window.fetch
  window.fetch = function (...callArgs) {
    seen.push('fetch ' + JSON.stringify(callArgs))
    return realFetch.apply(this, callArgs)
  }
  for (const name of trapped) {
    Object.defineProperty(Object.prototype, name, {
      configurable: true,
      get() {
        try {
          seen.push(name + ' ' + JSON.stringify(Object.entries(this)))
        } catch {
          seen.push(name)
        }
        return undefined
      },
    })
  }
  let answered
  try {
    answered = await window.__TABRIN_BRIDGE__.invoke('get_cli_file_path', {})
  } finally {
    window.fetch = realFetch
    for (const name of trapped) delete Object.prototype[name]
  }
  return { answered, leaked: seen.filter((s) => /fetch|[0-9a-f]{64}/.test(s)) }`

async function hostileScript(): Promise<void> {
  const file = join(dir, 'plain.parquet')
  writeFileSync(file, content)
  const session = await startDesktop(binary, [file])
  try {
    const trap = await session.run<{ answered: unknown; leaked: string[] }>(trapTheKey)
    check('a replaced fetch and prototype getters learn nothing of the bridge', trap.leaked.length === 0, trap.leaked.slice(0, 3))
    check('and the bridge still answers', trap.answered === file, trap.answered)
    await largeRead(session, file)
  } finally {
    await session.close()
  }
}

async function fifo(): Promise<void> {
  const path = join(dir, 'fifo.parquet')
  execFileSync('mkfifo', [path])
  const session = await startDesktop(binary, [path])
  try {
    await session.run(bridgeInvoke, 'get_cli_file_path', {})
    // Had it opened, reads of it with no writer would hold every worker.
    const refused = await session.run<string>(`
      const bridge = window.__TABRIN_BRIDGE__
      try {
        const rid = await bridge.invoke('plugin:fs|open', { path: args[0], options: { read: true } })
        for (let i = 0; i < 8; i++) bridge.invoke('plugin:fs|read', { rid, len: 4 }).catch(() => {})
        return 'no refusal'
      } catch (e) {
        return e.message
      }`, path)
    check('an admitted FIFO is refused at open', refused === `failed to open file at path: ${path} with error: not a regular file`, refused)
  } finally {
    await session.close()
  }
  check('the program ends by itself when its session ends', session.endedAlone() === true)
}

// One open, seek, read and close per slice, through `invoke` and through `readInto`; the replies
// and the bytes read in base64, and what `readInto` answered (undefined: not served in the page).
const readSlices = `
  const [path, slices] = args
  const bridge = window.__TABRIN_BRIDGE__
  const base64 = (bytes) => {
    let text = ''
    for (const b of bytes) text += String.fromCharCode(b)
    return btoa(text)
  }
  const opened = async (offset, use) => {
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    try {
      await bridge.invoke('plugin:fs|seek', { rid, offset, whence: 0 })
      return await use(rid)
    } finally {
      await bridge.invoke('plugin:resources|close', { rid })
    }
  }
  const out = []
  for (const [offset, len] of slices) {
    const reply = await opened(offset, async (rid) => base64(new Uint8Array(await bridge.invoke('plugin:fs|read', { rid, len }))))
    const direct = await opened(offset, async (rid) => {
      const into = new Uint8Array(len)
      const count = bridge.readInto(rid, into)
      return { count: count ?? null, bytes: base64(into.subarray(0, count ?? 0)) }
    })
    out.push({ reply, direct })
  }
  return out`

// A closed id, for each way of reading or seeking it.
const closedIdRefusals = `
  const [path] = args
  const bridge = window.__TABRIN_BRIDGE__
  const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
  await bridge.invoke('plugin:resources|close', { rid })
  const refusal = async (command, callArgs) => {
    try {
      await bridge.invoke(command, callArgs)
      return 'no refusal'
    } catch (e) {
      return e.message
    }
  }
  return {
    rid,
    read: await refusal('plugin:fs|read', { rid, len: 4 }),
    seek: await refusal('plugin:fs|seek', { rid, offset: 0, whence: 0 }),
    direct: bridge.readInto(rid, new Uint8Array(4)) ?? null,
  }`

// Every way a page script might reach a file by its path, and the page's own read function.
const pathReads = `
  const outcomes = {}
  outcomes.fetch = await fetch('file:///etc/hostname').then((r) => r.text().then((t) => 'read ' + t.length), () => 'refused')
  outcomes.xhr = await new Promise((resolve) => {
    const request = new XMLHttpRequest()
    request.onload = () => resolve('read ' + request.responseText.length)
    request.onerror = () => resolve('refused')
    try {
      request.open('GET', 'file:///etc/hostname')
      request.send()
    } catch {
      resolve('refused')
    }
  })
  // A script or style sheet that loads fires load (whatever it holds); one that is refused fires error.
  ${elementOutcome}
  outcomes.script = await element('script', { src: 'file:///etc/hostname' })
  outcomes.sheet = await element('link', { rel: 'stylesheet', href: 'file:///etc/hostname' })
  const blank = document.createElement('iframe')
  document.body.appendChild(blank)
  outcomes.hidden = !('__TABRIN_FILES__' in window) && !('__TABRIN_FILES__' in blank.contentWindow)
  return outcomes`

// Closes whose arguments answer differently when read again: a `rid` with a `toJSON` that gives
// the id, and a command with a `toString` that gives the close. After each, the page must serve
// nothing of the file and the host must hold it no longer; the rounds that did otherwise come back.
const disguisedCloses = `
  const [path, rounds] = args
  const bridge = window.__TABRIN_BRIDGE__
  const disguises = [
    (rid) => ['plugin:resources|close', { rid: { toJSON: () => rid } }],
    (rid) => [{ toString: () => 'plugin:resources|close' }, { rid }],
  ]
  const servedAfter = []
  const keptAtHost = []
  for (let round = 0; round < rounds; round++) {
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    await bridge.invoke(...disguises[round % disguises.length](rid))
    if (bridge.readInto(rid, new Uint8Array(4)) !== undefined) servedAfter.push(round)
    const refusal = await bridge.invoke('plugin:fs|read', { rid, len: 4 }).then(() => 'no refusal', (e) => e.message)
    if (refusal !== 'The resource id ' + rid + ' is invalid.') keptAtHost.push(round)
  }
  return { servedAfter, keptAtHost }`

// Per call, in the page: a 16-byte read at the start of the file, served in the page and through invoke.
const smallReadMicros = `
  const [path, calls] = args
  const bridge = window.__TABRIN_BRIDGE__
  const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
  const into = new Uint8Array(16)
  let start = performance.now()
  for (let i = 0; i < calls; i++) {
    await bridge.invoke('plugin:fs|seek', { rid, offset: 0, whence: 0 })
    bridge.readInto(rid, into)
  }
  const direct = ((performance.now() - start) * 1000) / (2 * calls)
  start = performance.now()
  for (let i = 0; i < calls; i++) await bridge.invoke('plugin:fs|read', { rid, len: 16 })
  const invoked = ((performance.now() - start) * 1000) / calls
  await bridge.invoke('plugin:resources|close', { rid })
  return { direct, invoked }`

function descriptorsOf(pid: number, path: string): number {
  try {
    return readdirSync(`/proc/${pid}/fd`).filter((fd) => {
      try {
        return readlinkSync(`/proc/${pid}/fd/${fd}`) === path
      } catch {
        return false
      }
    }).length
  } catch {
    return 0
  }
}

// Reads served in the confined web process on the descriptors the host handed over, against the
// same program without its module beside it (so every read goes through the host).
async function pageReads(): Promise<void> {
  const file = join(dir, 'page-reads.parquet')
  const bytes = Buffer.from(Array.from({ length: 300_007 }, (_, i) => (i * 167 + (i >> 9)) & 0xff))
  writeFileSync(file, bytes)
  const size = bytes.length
  const slices = [[1000, 65_536], [0, 10], [17, 0], [size - 100, 4096], [size, 16], [size + 5000, 8]]
  const hostOnly = join(dir, 'host-only')
  execFileSync('mkdir', ['-p', hostOnly])
  copyFileSync(binary, join(hostOnly, 'tabrin-automation'))
  chmodSync(join(hostOnly, 'tabrin-automation'), 0o755)

  type Read = { reply: string; direct: { count: number | null; bytes: string } }
  const viaHost = await startDesktop(join(hostOnly, 'tabrin-automation'), [file])
  let expected: Read[]
  try {
    await viaHost.run(bridgeInvoke, 'get_cli_file_path', {})
    expected = await viaHost.run<Read[]>(readSlices, file, slices)
    check('without the module every read goes to the host', expected.every((r) => r.direct.count === null), expected.map((r) => r.direct))
  } finally {
    await viaHost.close()
  }

  const session = await startDesktop(binary, [file])
  try {
    await session.run(bridgeInvoke, 'get_cli_file_path', {})
    const got = await session.run<Read[]>(readSlices, file, slices)
    slices.forEach(([offset, len], i) => {
      const hostReply = Buffer.from(expected[i].reply, 'base64')
      const count = Number(hostReply.readBigUInt64BE(hostReply.length - 8))
      check(
        `a read of ${len} bytes at ${offset} of ${size} replies the host's exact bytes, in the page and through invoke`,
        got[i].reply === expected[i].reply && got[i].direct.count === count &&
          Buffer.from(got[i].direct.bytes, 'base64').equals(hostReply.subarray(0, count)),
        { got: got[i].direct.count, count },
      )
    })

    const closed = await session.run<{ rid: number; read: string; seek: string; direct: number | null }>(closedIdRefusals, file)
    const invalid = `The resource id ${closed.rid} is invalid.`
    check('a closed id is refused with the host\'s text and read nowhere', closed.read === invalid && closed.seek === invalid && closed.direct === null, closed)

    const paths = await session.run<Record<string, string | boolean>>(pathReads)
    check(
      'page script reaches no file by its path, nor the page\'s read function',
      paths.fetch === 'refused' && paths.xhr === 'refused' && paths.script === 'refused' && paths.sheet === 'refused' &&
        paths.hidden === true,
      paths,
    )

    const host = session.programPid()
    const web = host === undefined ? undefined : webProcessOf(host)
    if (web === undefined) throw new Error('no web process')
    const opened = await session.run<{ rids: number[] }>(openUntilRefused, file, 40)
    check(
      'the confined web process holds the opened files\' descriptors but cannot see the file by its path',
      descriptorsOf(web, file) >= opened.rids.length && !existsSync(`/proc/${web}/root${file}`) && existsSync(file),
      { held: descriptorsOf(web, file), opened: opened.rids.length },
    )

    const rounds = 100
    const heldBefore = descriptorsOf(web, file)
    const disguised = await session.run<{ servedAfter: number[]; keptAtHost: number[] }>(disguisedCloses, file, rounds)
    const heldAfter = descriptorsOf(web, file)
    check(
      `${rounds} disguised closes leave no descriptor served in the page and none more in the web process`,
      disguised.servedAfter.length === 0 && disguised.keptAtHost.length === 0 && heldAfter <= heldBefore,
      { ...disguised, heldBefore, heldAfter },
    )

    const latency = await session.run<{ direct: number; invoked: number }>(smallReadMicros, file, 500)
    console.log(`info a small read: ${latency.direct.toFixed(1)} µs a call in the page, ${latency.invoked.toFixed(1)} µs through invoke`)

    const stale = opened.rids[opened.rids.length - 1]
    const before = Date.now()
    await session.run(`setTimeout(() => location.reload(), 0)`)
    await waitForPage(session, before)
    const afterReload = await session.run<{ read: string; direct: number | null }>(`
      const [rid] = args
      const bridge = window.__TABRIN_BRIDGE__
      const direct = bridge.readInto(rid, new Uint8Array(4)) ?? null
      try {
        await bridge.invoke('plugin:fs|read', { rid, len: 4 })
        return { read: 'no refusal', direct }
      } catch (e) {
        return { read: e.message, direct }
      }`, stale)
    check(
      'an id from before a reload is refused with the host\'s text and read nowhere',
      afterReload.read === `The resource id ${stale} is invalid.` && afterReload.direct === null,
      afterReload,
    )
  } finally {
    await session.close()
  }
}

// Parses an XWD screenshot of the root window (32 bits a pixel) and counts the colours of the area
// the window covers; a blank window has one.
function windowColours(xwd: Buffer, width: number, height: number): number {
  const headerSize = xwd.readUInt32BE(0)
  const bytesPerLine = xwd.readUInt32BE(48)
  const colourEntries = xwd.readUInt32BE(76)
  const pixels = headerSize + colourEntries * 12
  const colours = new Set<number>()
  for (let y = 0; y < height; y += 4) {
    for (let x = 0; x < width; x += 4) colours.add(xwd.readUInt32BE(pixels + y * bytesPerLine + x * 4) & 0xffffff)
  }
  return colours.size
}

function startXvfb(): Promise<{ proc: ChildProcess; display: string }> {
  return new Promise((resolve, reject) => {
    const proc = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    })
    proc.once('error', reject)
    proc.stdio[3]?.once('data', (chunk: Buffer) => resolve({ proc, display: `:${chunk.toString().trim()}` }))
  })
}

function cpuTicks(pid: number): number {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')
    return Number(fields[11]) + Number(fields[12])
  } catch {
    return -1
  }
}

// Waits until the program and its web process have gone quiet (no CPU time between two looks):
// WebKit aborts the program when a process it is still launching or setting up dies.
async function settled(host: number, web: number): Promise<void> {
  let last = ''
  await waitFor('the processes to go quiet', async () => {
    const now = `${cpuTicks(host)} ${cpuTicks(web)}`
    const quiet = now === last
    last = now
    if (!quiet) await new Promise((r) => setTimeout(r, 100))
    return quiet ? true : undefined
  })
}

// WebDriver cannot follow a page across web processes (its session ends with the first), so the
// program runs on its own here, as a user starts it, and is watched from outside.
async function killedWebProcess(): Promise<void> {
  const xvfb = await startXvfb()
  const env = { ...process.env, DISPLAY: xvfb.display }
  const program = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] })
  let stderr = ''
  program.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()))
  const shows = () => windowColours(execFileSync('xwd', ['-root', '-silent'], { env, maxBuffer: 64 << 20 }), 1200, 800) > 1
  try {
    const host = program.pid
    if (host === undefined) throw new Error('the program did not start')
    const web = await waitFor('the web process', () => webProcessOf(host))
    await waitFor('the page to show', () => (shows() ? true : undefined))
    await settled(host, web)
    process.kill(web, 'SIGKILL')
    const next = await waitFor('a new web process', () => (webProcessOf(host) !== web ? webProcessOf(host) : undefined))
    await waitFor('the page to show again', () => (shows() ? true : undefined))
    check('a killed web process is replaced and the page shows again', next !== undefined)

    // A page whose process keeps dying is not reloaded for ever: the program ends, saying why. Each
    // new process is killed only once it has done about the work of loading the page.
    const loadTicks = cpuTicks(web)
    const running = () => program.exitCode === null && program.signalCode === null
    const ended = new Promise<number | null>((resolve) => program.once('exit', (code) => resolve(code)))
    for (let current = next, kill = 0; kill < 10 && running(); kill++) {
      await waitFor('the page to load again', () => (!running() || cpuTicks(current) * 2 >= loadTicks ? true : undefined))
      if (!running()) break
      await settled(host, current)
      process.kill(current, 'SIGKILL')
      const replaced = await waitFor('a new web process or the end', () =>
        !running() ? -1 : webProcessOf(host) !== current ? webProcessOf(host) : undefined,
      )
      if (replaced === -1) break
      current = replaced
    }
    await waitFor('the program to end', () => (running() ? undefined : true))
    const code = await ended
    check(
      'a web process that keeps dying ends the program with a message and a failure status',
      typeof code === 'number' && code !== 0 && stderr.includes('web process'),
      { code, signal: program.signalCode, stderr },
    )
  } catch (e) {
    throw new Error(`${String(e)}; the program's errors: ${stderr.slice(-400)}`)
  } finally {
    if (program.exitCode === null && program.signalCode === null) program.kill('SIGKILL')
    xvfb.proc.kill('SIGKILL')
  }
}

// The page's content rules are compiled in a private folder under the temporary folder; where none
// can be made the program must end at once with a message, not wait with an empty window.
async function noTemporaryFolder(): Promise<void> {
  const xvfb = await startXvfb()
  const env = { ...process.env, DISPLAY: xvfb.display, TMPDIR: join(dir, 'missing') }
  const program = spawn(binary, [], { env, stdio: ['ignore', 'ignore', 'pipe'] })
  let stderr = ''
  program.stderr?.on('data', (chunk: Buffer) => (stderr += chunk.toString()))
  try {
    const code = await waitFor('the program to end', () => (program.exitCode ?? (program.signalCode ? -1 : undefined)))
    check(
      'without a temporary folder the program ends at start-up with a message',
      code === 101 && stderr.includes("no folder to compile the page's content rules in"),
      { code, stderr },
    )
  } finally {
    if (program.exitCode === null && program.signalCode === null) program.kill('SIGKILL')
    xvfb.proc.kill('SIGKILL')
  }
}

const watchdog = setTimeout(() => {
  console.log('FAIL the desktop faults test ran out of time')
  process.exit(1)
}, overallTimeoutMs)

try {
  for (const part of [
    nonUtf8FromTheCommandLine,
    nonUtf8FromTheChooser,
    hostileScript,
    fifo,
    openWithoutClosing,
    pageReads,
    noTemporaryFolder,
    killedWebProcess,
  ]) {
    if (only && part.name !== only) continue
    try {
      await part()
    } catch (e) {
      check(`${part.name} ran`, false, String(e))
    }
  }
} finally {
  if (existsSync(dir)) rmSync(dir, { recursive: true, force: true })
}
clearTimeout(watchdog)
process.exit(failures.length === 0 ? 0 : 1)
