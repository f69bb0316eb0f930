// The host's reads under load: 100 reads of 1 MiB at once, and one 256 MiB read, each with its time
// and the peak resident memory of the program and of its web process; beside them the bridge's rate
// for 16 MiB slices in the same run (what a large reply should take) and the machine's load average.
// Prints figures; asserts nothing. Run: npx vite-node bench/hostReads.ts [path of the automation build]
import { mkdtempSync, rmSync } from 'node:fs'
import { loadavg, tmpdir } from 'node:os'
import { join } from 'node:path'
import { startDesktop, type DesktopSession } from '../test/desktop.js'
import { writePatternFile } from './patternFile.js'
import { peakMiB, resetPeak, statusMiB, webProcessOf } from './processMemory.js'

const mebibyte = 1024 * 1024
const fileBytes = 256 * mebibyte
const parallelReads = 100
const parallelReadBytes = mebibyte
const sliceBytes = 16 * mebibyte
const runs = 3

const binary = process.argv[2] ?? 'build/native/host/tabrin-automation'

// Opens `count` files at offsets one `len` apart and reads them all at once; the time is the page's.
const readAtOnce = `
  const [path, count, len] = args
  const bridge = window.__TABRIN_BRIDGE__
  const rids = []
  for (let i = 0; i < count; i++) {
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    await bridge.invoke('plugin:fs|seek', { rid, offset: i * len, whence: 0 })
    rids.push(rid)
  }
  const start = performance.now()
  const replies = await Promise.all(rids.map((rid) => bridge.invoke('plugin:fs|read', { rid, len })))
  const millis = performance.now() - start
  let total = 0
  for (const reply of replies) total += Number(new DataView(reply).getBigUint64(reply.byteLength - 8))
  for (const rid of rids) await bridge.invoke('plugin:resources|close', { rid })
  return { millis, total }`

async function measure(
  session: DesktopSession,
  host: number,
  web: number,
  count: number,
  len: number,
): Promise<{ millis: number; hostMiB: number; webMiB: number }> {
  resetPeak(host)
  resetPeak(web)
  const { millis, total } = await session.run<{ millis: number; total: number }>(readAtOnce, file, count, len)
  if (total !== count * len) throw new Error(`read ${total} of ${count * len} bytes`)
  return { millis, hostMiB: peakMiB(host), webMiB: peakMiB(web) }
}

function best(results: { millis: number; hostMiB: number; webMiB: number }[]): string {
  const fastest = Math.min(...results.map((r) => r.millis))
  const host = Math.max(...results.map((r) => r.hostMiB))
  const web = Math.max(...results.map((r) => r.webMiB))
  return `${fastest.toFixed(0)} ms (best of ${results.length}); peak RSS program ${host.toFixed(0)} MiB, web process ${web.toFixed(0)} MiB`
}

const dir = mkdtempSync(join(tmpdir(), 'tabrin-bench-'))
const file = join(dir, 'bench.parquet')
try {
  writePatternFile(file, fileBytes)
  console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(', ')}`)
  const session = await startDesktop(binary, [file])
  try {
    await session.run(`await window.__TABRIN_BRIDGE__.invoke('get_cli_file_path', {})`)
    const host = session.programPid()
    if (host === undefined) throw new Error('no program process')
    const web = webProcessOf(host)
    console.log(`resident at rest: program ${statusMiB(host, 'VmRSS').toFixed(0)} MiB, web process ${statusMiB(web, 'VmRSS').toFixed(0)} MiB`)

    const slices: number[] = []
    for (let i = 0; i < runs; i++) slices.push((await measure(session, host, web, 1, sliceBytes)).millis)
    const rate = sliceBytes / mebibyte / (Math.min(...slices) / 1000)
    console.log(`bridge, one 16 MiB read: ${Math.min(...slices).toFixed(0)} ms, ${rate.toFixed(0)} MB/s`)

    const parallel = []
    for (let i = 0; i < runs; i++) parallel.push(await measure(session, host, web, parallelReads, parallelReadBytes))
    console.log(`${parallelReads} reads of 1 MiB at once: ${best(parallel)}`)

    const large = []
    for (let i = 0; i < runs; i++) large.push(await measure(session, host, web, 1, fileBytes))
    const predicted = (fileBytes / mebibyte / rate) * 1000
    console.log(`one 256 MiB read: ${best(large)}; the 16 MiB rate predicts ${predicted.toFixed(0)} ms`)
  } finally {
    await session.close()
  }
  console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(', ')}`)
} finally {
  rmSync(dir, { recursive: true, force: true })
}
