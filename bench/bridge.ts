// The host bridge's read throughput for a 256 MiB file read by the page in 2 MiB and 16 MiB slices,
// beside `cat` of the same file to /dev/null (page cache) in the same run; and the time from the
// program's process start to the page's first paint of its mounted root. Prints figures; asserts nothing.
// Run: npx vite-node bench/bridge.ts [path of the automation build]
import { spawnSync } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startDesktop, type DesktopSession } from '../test/desktop.js'
import { writePatternFile } from './patternFile.js'

const fileBytes = 256 * 1024 * 1024
const sliceSizes = [2 * 1024 * 1024, 16 * 1024 * 1024]
const throughputRuns = 3
const startupRuns = 5
const mebibyte = 1024 * 1024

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

// The page's own slice loop: open, seek, read until full, close; the time is taken in the page.
const readAll = `
  const [path, slice, size] = args
  const bridge = window.__TABRIN_BRIDGE__
  const start = performance.now()
  let total = 0
  for (let offset = 0; offset < size; offset += slice) {
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    try {
      await bridge.invoke('plugin:fs|seek', { rid, offset, whence: 0 })
      const wanted = Math.min(slice, size - offset)
      let filled = 0
      while (filled < wanted) {
        const reply = await bridge.invoke('plugin:fs|read', { rid, len: wanted - filled })
        const count = Number(new DataView(reply).getBigUint64(reply.byteLength - 8))
        if (count === 0) break
        filled += count
      }
      total += filled
    } finally {
      await bridge.invoke('plugin:resources|close', { rid })
    }
  }
  return { millis: performance.now() - start, total }`

function processStartEpochMs(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
  const startTicks = Number(fields[19])
  const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString().trim()) || 100
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0])
  return Date.now() - (uptimeSeconds - startTicks / ticksPerSecond) * 1000
}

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
  const catRate = fileBytes / mebibyte / (catMs / 1000)
  console.log(`cat to /dev/null: ${catMs.toFixed(1)} ms, ${catRate.toFixed(0)} MB/s`)

  const session = await startDesktop(binary, [file])
  try {
    // The page admits the command-line file the way the viewer does on mount.
    await session.run(`await window.__TABRIN_BRIDGE__.invoke('get_cli_file_path', {})`)
    for (const slice of sliceSizes) {
      const runs: number[] = []
      for (let i = 0; i < throughputRuns; i++) {
        const { millis, total } = await session.run<{ millis: number; total: number }>(readAll, file, slice, fileBytes)
        if (total !== fileBytes) throw new Error(`read ${total} of ${fileBytes} bytes`)
        runs.push(millis)
      }
      const best = Math.min(...runs)
      const rate = fileBytes / mebibyte / (best / 1000)
      console.log(
        `bridge, ${slice / mebibyte} MiB slices: ${best.toFixed(0)} ms, ${rate.toFixed(0)} MB/s, ` +
          `${(best / catMs).toFixed(2)}x the time of cat`,
      )
    }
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
