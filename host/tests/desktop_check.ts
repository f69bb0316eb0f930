// The real program under Xvfb, driven through WebDriver: the page's bridge object reads a file named
// on the command line through stat/open/seek/read/close, and every refusal reaches the page.
// Run: npx vite-node host/tests/desktop_check.ts <path of the automation build>
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { inflateSync } from 'node:zlib'
import { startDesktop, type DesktopSession } from '../../test/desktop.js'
import { parquetTestingPath } from '../../test/files.js'

const overallTimeoutMs = 150_000
const sliceBytes = 700

const binary = process.argv[2]
if (!binary) throw new Error('usage: desktop_check.ts <program>')
const fixture = parquetTestingPath('data', 'alltypes_plain.parquet')
const sibling = join(dirname(fixture), 'alltypes_dictionary.parquet')

const failures: string[] = []
function check(name: string, ok: boolean, detail: unknown = ''): void {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok ? '' : ` ${JSON.stringify(detail)}`}`)
  if (!ok) failures.push(name)
}

// The page's own reader loop: open, seek, read until full or end of file, close in every case.
const readWholeFile = `
  const [path, slice] = args
  const bridge = window.__TABRIN_BRIDGE__
  const stat = await bridge.invoke('plugin:fs|stat', { path })
  const out = new Uint8Array(stat.size)
  for (let start = 0; start < stat.size; start += slice) {
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    try {
      await bridge.invoke('plugin:fs|seek', { rid, offset: start, whence: 0 })
      const wanted = Math.min(slice, stat.size - start)
      let filled = 0
      while (filled < wanted) {
        const reply = new Uint8Array(await bridge.invoke('plugin:fs|read', { rid, len: wanted - filled }))
        const count = Number(new DataView(reply.buffer).getBigUint64(reply.length - 8))
        if (count === 0) break
        out.set(reply.subarray(0, count), start + filled)
        filled += count
      }
    } finally {
      await bridge.invoke('plugin:resources|close', { rid })
    }
  }
  let binary = ''
  for (const b of out) binary += String.fromCharCode(b)
  return { keys: Object.keys(stat), base64: btoa(binary) }`

const refusalOf = `
  try {
    await window.__TABRIN_BRIDGE__.invoke(args[0], args[1])
    return 'no refusal'
  } catch (e) {
    return e.message
  }`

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

    const colours = distinctColours(await session.screenshotPng())
    check('a screenshot of the window shows the page', colours > 1, colours)
  } finally {
    await session.close()
  }
}

// Drives the GTK file chooser with xdotool: type the path into its location field, or cancel.
// Asynchronous, so the pending WebDriver call that opened the dialog keeps going.
async function answerChooser(display: string, path: string | null): Promise<void> {
  const run = promisify(execFile)
  const xdotool = (...args: string[]) =>
    run('xdotool', args, { env: { ...process.env, DISPLAY: display }, timeout: 20_000, encoding: 'utf8' })
  const pause = (ms: number) => new Promise((r) => setTimeout(r, ms))
  const found = await xdotool('search', '--sync', '--onlyvisible', '--name', 'Open File')
  const id = found.stdout.trim().split('\n')[0]
  if (!id) throw new Error('the open dialog did not show')
  await xdotool('windowfocus', '--sync', id)
  await pause(300)
  if (path === null) {
    await xdotool('key', '--window', id, 'Escape')
    return
  }
  await xdotool('key', '--window', id, 'ctrl+l')
  await pause(300)
  await xdotool('type', '--window', id, '--delay', '15', path)
  await pause(300)
  await xdotool('key', '--window', id, 'Return')
}

const pickAndStat = `
  const bridge = window.__TABRIN_BRIDGE__
  const picked = await bridge.invoke('plugin:dialog|open', {
    options: { multiple: false, filters: [{ name: 'Parquet', extensions: ['parquet'] }] },
  })
  const outcome = async (path) => {
    try {
      return (await bridge.invoke('plugin:fs|stat', { path })).size
    } catch (e) {
      return e.message
    }
  }
  return { picked, pickedStat: picked === null ? null : await outcome(picked), otherStat: await outcome(args[0]) }`

async function withDialog(): Promise<void> {
  const dir = mkdtempSync(join(tmpdir(), 'tabrin-dialog-'))
  const picked = join(dir, 'picked.parquet')
  const other = join(dir, 'other.parquet')
  writeFileSync(picked, Buffer.alloc(1234, 1))
  writeFileSync(other, Buffer.alloc(10, 2))
  const session = await startDesktop(binary, [])
  try {
    await waitForMount(session)
    type Picked = { picked: string | null; pickedStat: number | string | null; otherStat: number | string }
    const cancelled = session.run<Picked>(pickAndStat, other)
    await answerChooser(session.display, null)
    const nothing = await cancelled
    check('a cancelled dialog answers null and admits nothing', nothing.picked === null && nothing.otherStat === `forbidden path: ${other}`, nothing)

    const chosen = session.run<Picked>(pickAndStat, other)
    await answerChooser(session.display, picked)
    const result = await chosen
    check('the picked file is answered and admitted', result.picked === picked && result.pickedStat === 1234, result)
    check('another file in the same folder stays refused', result.otherStat === `forbidden path: ${other}`, result)
  } finally {
    await session.close()
    rmSync(dir, { recursive: true, force: true })
  }
}

async function withoutFile(): Promise<void> {
  const session = await startDesktop(binary, [])
  try {
    await waitForMount(session)
    const answered = await session.run<string | null>(`return await window.__TABRIN_BRIDGE__.invoke('get_cli_file_path', {})`)
    check('without arguments get_cli_file_path answers null', answered === null, answered)
    const got = await session.run<string>(refusalOf, 'plugin:fs|stat', { path: fixture })
    check('nothing is admitted without arguments', got === `forbidden path: ${fixture}`, got)
  } finally {
    await session.close()
  }
}

const watchdog = setTimeout(() => {
  console.log('FAIL the desktop test ran out of time')
  process.exit(1)
}, overallTimeoutMs)

try {
  await withFile()
  await withoutFile()
  await withDialog()
} catch (e) {
  check('the desktop session ran', false, String(e))
}
clearTimeout(watchdog)
process.exit(failures.length === 0 ? 0 : 1)
