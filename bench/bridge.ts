// The page's read throughput for a 256 MiB file in 2 MiB and 16 MiB slices, beside `cat` of the same
// file to /dev/null (page cache) and a plain C pread into fresh memory per slice (bench/freshPread.c)
// in the same run: into one buffer that the page reuses (goal: within 3x of cat), as the viewer asks
// for its slices, a new buffer each (goal: within 2x of the C pread), and through invoke's reply; the
// time of one small read (goal: under 50 µs); and the time from the program's process start to the
// page's first paint of its mounted root. Prints figures; asserts nothing.
// Run: npx vite-node bench/bridge.ts [path of the automation build]
import { spawnSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { startDesktop, type DesktopSession } from '../test/desktop.js'
import { writePatternFile } from './patternFile.js'
import { processStartEpochMs } from './processStart.js'

const fileBytes = 256 * 1024 * 1024
const sliceSizes = [2 * 1024 * 1024, 16 * 1024 * 1024]
const throughputRuns = 3
const startupRuns = 5
const smallReadCalls = 2000
const mebibyte = 1024 * 1024
const rateOf = (millis: number) => (fileBytes / mebibyte / (millis / 1000)).toFixed(0)
const intoLabels = {
  reused: 'into one reused buffer',
  viewer: 'into a new buffer each, as the viewer reads',
  invoke: "through invoke's reply",
}

const binary = process.argv[2] ?? 'build/native/host/tabrin-automation'

function catMillis(path: string): number {
  spawnSync('cat', [path], { stdio: ['ignore', 'ignore', 'inherit'] })
  const times: number[] = []
  for (let i = 0; i < throughputRuns; i++) {
    const start = performance.now()
    spawnSync('sh', ['-c', 'cat "$1" > /dev/null', 'sh', path], { stdio: 'inherit' })
    times.push(performance.now() - start)
  }
  return Math.min(...times)
}

function freshPreadMillis(path: string, slice: number, dir: string): number {
  const program = join(dir, 'freshPread')
  const source = fileURLToPath(new URL('./freshPread.c', import.meta.url))
  const built = spawnSync('cc', ['-O2', '-o', program, source], { stdio: 'inherit' })
  if (built.status !== 0) throw new Error('could not build bench/freshPread.c')
  const ran = spawnSync(program, [path, String(slice), String(throughputRuns)])
  if (ran.status !== 0) throw new Error('freshPread failed')
  return Number(ran.stdout.toString().trim())
}

// The page's own slice loop: open, seek, read until full, close; the time is taken in the page. The
// bytes land in one buffer reused for every slice ('reused'), in a new buffer per slice as the
// viewer's byte source makes them ('viewer'), or in invoke's reply, a new one per read ('invoke').
const readAll = `
  const [path, slice, size, into] = args
  const bridge = window.__TABRIN_BRIDGE__
  const reused = new Uint8Array(slice)
  const start = performance.now()
  let total = 0
  for (let offset = 0; offset < size; offset += slice) {
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    try {
      await bridge.invoke('plugin:fs|seek', { rid, offset, whence: 0 })
      const wanted = Math.min(slice, size - offset)
      const buffer = into === 'reused' ? reused.subarray(0, wanted) : into === 'viewer' ? new Uint8Array(wanted) : null
      let filled = 0
      while (filled < wanted) {
        let count
        if (buffer) {
          count = bridge.readInto(rid, buffer.subarray(filled))
          if (count === undefined) throw new Error('the read was not served in the page')
        } else {
          const reply = await bridge.invoke('plugin:fs|read', { rid, len: wanted - filled })
          count = Number(new DataView(reply).getBigUint64(reply.byteLength - 8))
        }
        if (count === 0) break
        filled += count
      }
      total += filled
    } finally {
      await bridge.invoke('plugin:resources|close', { rid })
    }
  }
  return { millis: performance.now() - start, total }`

// Per call, in the page: a 16-byte read at the start of the file after a seek, each way.
const smallRead = `
  const [path, calls] = args
  const bridge = window.__TABRIN_BRIDGE__
  const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
  const into = new Uint8Array(16)
  const time = async (read) => {
    const start = performance.now()
    for (let i = 0; i < calls; i++) {
      await bridge.invoke('plugin:fs|seek', { rid, offset: 0, whence: 0 })
      await read()
    }
    return ((performance.now() - start) * 1000) / calls
  }
  const direct = await time(() => bridge.readInto(rid, into))
  const invoked = await time(() => bridge.invoke('plugin:fs|read', { rid, len: 16 }))
  await bridge.invoke('plugin:resources|close', { rid })
  // What every slice costs besides its reads: the host's open and close, over the custom scheme.
  const start = performance.now()
  for (let i = 0; i < calls / 10; i++) {
    const opened = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    await bridge.invoke('plugin:resources|close', { rid: opened })
  }
  const openClose = ((performance.now() - start) * 1000) / (calls / 10)
  return { direct, invoked, openClose }`

async function firstPaintEpochMs(session: DesktopSession): Promise<number> {
  return session.run<number>(`
    const root = document.getElementById('root')
    while (!root || root.childElementCount === 0) await new Promise((r) => setTimeout(r, 10))
    const paint = performance.getEntriesByName('first-contentful-paint')[0]
    const nav = performance.getEntriesByType('navigation')[0]
    const at = paint ? paint.startTime : nav ? nav.domContentLoadedEventEnd : performance.now()
    return performance.timeOrigin + at`)
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}

const dir = mkdtempSync(join(tmpdir(), 'tabrin-bench-'))
const file = join(dir, 'bench.parquet')
try {
  writePatternFile(file, fileBytes)
  const catMs = catMillis(file)
  console.log(`cat to /dev/null: ${catMs.toFixed(1)} ms, ${rateOf(catMs)} MB/s`)

  const session = await startDesktop(binary, [file])
  try {
    // The page admits the command-line file the way the viewer does on mount.
    await session.run(`await window.__TABRIN_BRIDGE__.invoke('get_cli_file_path', {})`)
    for (const slice of sliceSizes) {
      const preadMs = freshPreadMillis(file, slice, dir)
      console.log(`${slice / mebibyte} MiB slices, C pread into fresh memory: ${preadMs.toFixed(0)} ms, ${rateOf(preadMs)} MB/s`)
      for (const into of ['reused', 'viewer', 'invoke'] as const) {
        const runs: number[] = []
        for (let i = 0; i < throughputRuns; i++) {
          const { millis, total } = await session.run<{ millis: number; total: number }>(readAll, file, slice, fileBytes, into)
          if (total !== fileBytes) throw new Error(`read ${total} of ${fileBytes} bytes`)
          runs.push(millis)
        }
        const best = Math.min(...runs)
        console.log(
          `${slice / mebibyte} MiB slices, ${intoLabels[into]}: ${best.toFixed(0)} ms, ${rateOf(best)} MB/s, ` +
            `${(best / catMs).toFixed(2)}x the time of cat, ${(best / preadMs).toFixed(2)}x the C pread`,
        )
      }
    }
    const small = await session.run<{ direct: number; invoked: number; openClose: number }>(smallRead, file, smallReadCalls)
    console.log(
      `a small read (16 bytes, after a seek), per call: ${small.direct.toFixed(1)} µs into the page's buffer, ` +
        `${small.invoked.toFixed(1)} µs through invoke; the host's open and close of a slice: ${small.openClose.toFixed(0)} µs`,
    )
  } finally {
    await session.close()
  }

  const startups: number[] = []
  for (let i = 0; i < startupRuns; i++) {
    const s = await startDesktop(binary, [])
    try {
      const pid = s.programPid()
      if (pid === undefined) throw new Error('no program process')
      const started = processStartEpochMs(pid)
      startups.push((await firstPaintEpochMs(s)) - started)
    } finally {
      await s.close()
    }
  }
  console.log(
    `process start to first paint of the mounted root: median ${median(startups).toFixed(0)} ms ` +
      `(runs: ${startups.map((t) => t.toFixed(0)).join(', ')}; the process start is known to 10 ms)`,
  )
} finally {
  rmSync(dir, { recursive: true, force: true })
}
