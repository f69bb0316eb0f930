// From the program's process start with the 5,000,000-row fixture on the command line to its first
// rows painted, with the parts of that time, and the bytes read over the bridge to show them beside
// the footer and the first row group's column chunks. Prints figures; asserts nothing.
// Needs build/fixtures/bench-5m.parquet (make bench-fixtures) and the automation build.
// Run: npx vite-node bench/startup.ts [path of the automation build]
import { spawnSync } from 'node:child_process'
import { closeSync, fstatSync, openSync, readFileSync, readSync } from 'node:fs'
import { initialReadSize, readFooterMetadata } from '../frontend/parquet/index.js'
import { startDesktop, type DesktopSession } from '../test/desktop.js'
import { answerChooser, pressKeysOn } from '../test/desktopInput.js'
import { fixturePath } from '../test/files.js'

const coldRuns = 5
const binary = process.argv[2] ?? 'build/native/host/tabrin-automation'
const path = fixturePath('bench-5m.parquet')

function processStartEpochMs(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19])
  const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString().trim()) || 100
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0])
  return Date.now() - (uptimeSeconds - startTicks / ticksPerSecond) * 1000
}

// Waits in the page for the first row's cells to hold text, then for the frame that shows them; page
// times, with the first contentful paint (the mounted toolbar) and whether the rows were already there.
const firstRowsPainted = `
  const shown = () => {
    const cell = document.querySelector('[role="row"][aria-rowindex="1"] [role="gridcell"]')
    return cell !== null && cell.textContent !== ''
  }
  const already = shown()
  if (!already) {
    await new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (shown()) {
          observer.disconnect()
          resolve()
        }
      })
      observer.observe(document, { subtree: true, childList: true, characterData: true })
    })
  }
  const inDocument = performance.now()
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)))
  const paint = performance.getEntriesByName('first-contentful-paint')[0]
  return { timeOrigin: performance.timeOrigin, mounted: paint ? paint.startTime : null, inDocument, painted: performance.now(), already }`

interface BridgeCall {
  command: string
  args: Record<string, unknown>
  sent: number
  answered: number
  bytes: number
}

// Records every bridge call the page makes from now on: the bridge sends each through the page's fetch.
const recordBridgeCalls = `
  const calls = []
  window.__benchCalls = calls
  const original = window.fetch
  window.fetch = async function (input, init) {
    const url = String(input)
    const call = {
      command: decodeURIComponent(url.slice(url.lastIndexOf('/') + 1)),
      args: JSON.parse(init && init.body ? init.body : '{}'),
      sent: performance.now(),
      answered: 0,
      bytes: 0,
    }
    calls.push(call)
    const response = await original.call(this, input, init)
    const body = await response.clone().arrayBuffer()
    call.answered = performance.now()
    call.bytes = body.byteLength
    return response
  }`

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}

const ms = (t: number) => `${t.toFixed(0)} ms`
const kib = (n: number) => `${(n / 1024).toFixed(1)} KiB`

async function coldStart(): Promise<{ total: number; mount: number | null; rows: number; already: boolean }> {
  const session = await startDesktop(binary, [path])
  try {
    const pid = session.programPid()
    if (pid === undefined) throw new Error('no program process')
    const started = processStartEpochMs(pid)
    const seen = await session.run<{ timeOrigin: number; mounted: number | null; inDocument: number; painted: number; already: boolean }>(
      firstRowsPainted,
    )
    const pageStart = seen.timeOrigin - started
    return {
      total: pageStart + seen.painted,
      mount: seen.mounted === null ? null : pageStart + seen.mounted,
      rows: seen.painted - (seen.mounted ?? 0),
      already: seen.already,
    }
  } finally {
    await session.close()
  }
}

/** The first row group's column chunks as byte ranges, and the file size, from the footer read in Node. */
async function firstRowGroupChunks(): Promise<{ size: number; chunks: [number, number][] }> {
  const fd = openSync(path, 'r')
  try {
    const size = fstatSync(fd).size
    const source = {
      byteLength: size,
      slice(start: number, end = size) {
        const bytes = Buffer.alloc(end - start)
        readSync(fd, bytes, 0, bytes.length, start)
        return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length)
      },
    }
    const metadata = await readFooterMetadata(source)
    const chunks = metadata.row_groups[0].columns.map((column): [number, number] => {
      const meta = column.meta_data!
      const start = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
      return [start, start + Number(meta.total_compressed_size)]
    })
    return { size, chunks }
  } finally {
    closeSync(fd)
  }
}

// The same open through the chooser, with every bridge call recorded: where the time goes and which
// bytes are read. The program is already warm here (the file in the page cache, the page loaded).
async function recordedOpen(): Promise<{ calls: BridgeCall[]; painted: number }> {
  const session: DesktopSession = await startDesktop(binary, [])
  try {
    await session.run(recordBridgeCalls)
    await pressKeysOn(session.display, '^Tabrin$', 'ctrl+o')
    await answerChooser(session.display, path)
    const seen = await session.run<{ painted: number }>(firstRowsPainted)
    return { calls: await session.run<BridgeCall[]>('return window.__benchCalls'), painted: seen.painted }
  } finally {
    await session.close()
  }
}

const runs = []
for (let i = 0; i < coldRuns; i++) runs.push(await coldStart())
console.log(
  `process start to the first rows painted (bench-5m.parquet on the command line, ${coldRuns} runs): ` +
    `median ${ms(median(runs.map((r) => r.total)))} (goal under 800 ms; runs: ${runs.map((r) => r.total.toFixed(0)).join(', ')})`,
)
const mounts = runs.map((r) => r.mount).filter((m): m is number => m !== null)
if (mounts.length > 0) console.log(`  start-up to the mounted page's first paint: median ${ms(median(mounts))}`)
console.log(`  first paint to the first rows painted: median ${ms(median(runs.map((r) => r.rows)))}`)
if (runs.some((r) => r.already)) console.log('  (in some runs the rows were up before the first look, so those totals are upper bounds)')

const { size, chunks } = await firstRowGroupChunks()
const { calls, painted } = await recordedOpen()
const picked = calls.find((c) => c.command === 'plugin:dialog|open')
const reads = calls.filter((c) => c.command === 'plugin:fs|read')
const seekOf = new Map(calls.filter((c) => c.command === 'plugin:fs|seek').map((c) => [c.args.rid, Number(c.args.offset)]))
const footerStart = Math.max(0, size - initialReadSize)
const footerReads = reads.filter((c) => (seekOf.get(c.args.rid) ?? 0) >= footerStart)
const chunkReads = reads.filter((c) => !footerReads.includes(c))
const lastAnswer = (list: BridgeCall[]) => Math.max(...list.map((c) => c.answered))
const readBytes = (list: BridgeCall[]) => list.reduce((sum, c) => sum + Number(c.args.len), 0)
const chunkBytes = chunks.reduce((sum, [start, end]) => sum + end - start, 0)

if (!picked || footerReads.length === 0) {
  console.log('the recorded open did not read the file:', calls.map((c) => c.command).join(', '))
} else {
  const footerDone = lastAnswer(footerReads)
  const chunksDone = chunkReads.length > 0 ? lastAnswer(chunkReads) : footerDone
  console.log('the same open through the chooser, warm, from the chooser\'s answer:')
  console.log(`  stat and footer: ${ms(footerDone - picked.answered)}`)
  console.log(`  first row group over the bridge: ${ms(chunksDone - footerDone)} (${chunkReads.length} reads)`)
  console.log(`  decoding the first block and rendering it, to the painted rows: ${ms(painted - chunksDone)}`)
  console.log(`bytes read over the bridge to show the first rows: ${kib(readBytes(reads))}`)
  console.log(`  footer: ${kib(readBytes(footerReads))} in ${footerReads.length} reads (the footer read is the last ${kib(Math.min(size, initialReadSize))})`)
  console.log(
    `  chunks: ${kib(readBytes(chunkReads))} in ${chunkReads.length} reads, at ` +
      chunkReads.map((c) => `[${seekOf.get(c.args.rid)}, +${c.args.len})`).join(' ') +
      ` (the first row group's ${chunks.length} chunks: ${kib(chunkBytes)}, ` +
      chunks.map(([start, end]) => `[${start}, ${end})`).join(' ') + ')',
  )
}
