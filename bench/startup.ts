// From the program's process start with the 5,000,000-row fixture on the command line to its first
// rows painted, with the parts of that time, and the bytes read to show them beside the footer and
// the first row group's column chunks. The host's reads of the file are logged by a small preloaded
// library (bench/fileReadLog.c), so neither the program nor the page is changed for it. Prints
// figures; asserts nothing. Needs build/fixtures/bench-5m.parquet (make bench-fixtures) and the
// automation build.
// Run: npx vite-node bench/startup.ts [path of the automation build]
import { spawn, spawnSync } from 'node:child_process'
import { closeSync, existsSync, fstatSync, mkdtempSync, openSync, readFileSync, readSync, realpathSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { initialReadSize } from '../frontend/parquet/source.js'
import { startDesktop } from '../test/desktop.js'
import { fixturePath } from '../test/files.js'
import { processStartEpochMs } from './processStart.js'

const runs = 5
const binary = process.argv[2] ?? 'build/native/host/tabrin-automation'
/** The shipped build beside it, timed without WebDriver to the host's reads alone. */
const shipped = binary.replace(/-automation$/, '')
const readsWaitMs = 20_000
const path = realpathSync(fixturePath('bench-5m.parquet'))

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

interface PageTimes {
  timeOrigin: number
  mounted: number | null
  inDocument: number
  painted: number
  already: boolean
}

/** One read of the file by the host: where, how much was asked and got, and when (epoch ms). */
interface HostRead {
  at: number
  asked: number
  got: number
  start: number
  end: number
}

function hostReads(log: string): HostRead[] {
  if (!existsSync(log)) return []
  return readFileSync(log, 'utf8')
    .split('\n')
    .filter((line) => line.startsWith('read '))
    .map((line) => {
      const [, at, asked, got, start, end] = line.split(' ').map(Number)
      return { at, asked, got, start, end }
    })
}

/** Epoch times of one cold start, from the process start to the painted rows. */
interface Timeline {
  started: number
  navigation: number
  mounted: number | null
  footerRead: number
  chunksRead: number
  inDocument: number
  painted: number
  already: boolean
  reads: HostRead[]
}

function buildPreload(dir: string): string {
  const library = join(dir, 'fileReadLog.so')
  const source = fileURLToPath(new URL('./fileReadLog.c', import.meta.url))
  const built = spawnSync('cc', ['-shared', '-fPIC', '-O2', '-o', library, source, '-ldl'], { stdio: 'inherit' })
  if (built.status !== 0) throw new Error('could not build the read log library')
  return library
}

async function coldStart(log: string, footerStart: number): Promise<Timeline> {
  process.env.TABRIN_BENCH_LOG = log
  const session = await startDesktop(binary, [path])
  try {
    const pid = session.programPid()
    if (pid === undefined) throw new Error('no program process')
    const started = processStartEpochMs(pid)
    const page = await session.run<PageTimes>(firstRowsPainted)
    const reads = hostReads(log)
    const lastEnd = (list: HostRead[]) => Math.max(...list.map((r) => r.end))
    return {
      started,
      navigation: page.timeOrigin,
      mounted: page.mounted === null ? null : page.timeOrigin + page.mounted,
      footerRead: lastEnd(reads.filter((r) => r.at >= footerStart)),
      chunksRead: lastEnd(reads.filter((r) => r.at < footerStart)),
      inDocument: page.timeOrigin + page.inDocument,
      painted: page.timeOrigin + page.painted,
      already: page.already,
      reads,
    }
  } finally {
    await session.close()
  }
}

/** The first row group's column chunks as byte ranges, and the file size, from the footer read here. */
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

// The shipped program has no WebDriver hook, so only its reads are seen: started under a private
// Xvfb, it is ended once it has read the footer and the first row group.
async function shippedReads(log: string, footerStart: number): Promise<{ footer: number; chunks: number } | null> {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
  })
  try {
    const display = await new Promise<string>((resolve, reject) => {
      let text = ''
      xvfb.once('error', reject)
      xvfb.stdio[3]?.on('data', (chunk: Buffer) => {
        text += chunk.toString()
        if (text.includes('\n')) resolve(`:${text.trim()}`)
      })
    })
    const started = Date.now()
    const program = spawn(shipped, [path], { stdio: 'ignore', env: { ...process.env, DISPLAY: display, TABRIN_BENCH_LOG: log } })
    try {
      while (Date.now() - started < readsWaitMs) {
        const reads = hostReads(log)
        const footer = reads.find((r) => r.at >= footerStart)
        const chunks = reads.filter((r) => r.at < footerStart)
        if (footer && chunks.length >= 2) return { footer: footer.end - started, chunks: Math.max(...chunks.map((r) => r.end)) - started }
        await new Promise((r) => setTimeout(r, 5))
      }
      return null
    } finally {
      program.kill('SIGKILL')
    }
  } finally {
    xvfb.kill('SIGKILL')
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}

const ms = (t: number) => `${t.toFixed(0)} ms`
const kib = (n: number) => `${(n / 1024).toFixed(1)} KiB`

const dir = mkdtempSync(join(tmpdir(), 'tabrin-startup-'))
try {
  const { size, chunks } = await firstRowGroupChunks()
  const footerStart = Math.max(0, size - initialReadSize)
  process.env.LD_PRELOAD = buildPreload(dir)
  process.env.TABRIN_BENCH_WATCH = path
  const timelines: Timeline[] = []
  for (let i = 0; i < runs; i++) timelines.push(await coldStart(join(dir, `reads-${i}.log`), footerStart))
  // With the module beside the program the page reads in its own confined web process, on
  // descriptors the host hands over, and the log (which sees the host's reads) sees none.
  const hostReadsSeen = timelines.every((t) => t.reads.length > 0)
  const shippedRuns = []
  for (let i = 0; i < runs && existsSync(shipped) && hostReadsSeen; i++) shippedRuns.push(await shippedReads(join(dir, `shipped-${i}.log`), footerStart))
  delete process.env.LD_PRELOAD

  const part = (label: string, from: (t: Timeline) => number | null, to: (t: Timeline) => number | null) => {
    const spans = timelines.flatMap((t) => {
      const a = from(t)
      const b = to(t)
      return a === null || b === null ? [] : [b - a]
    })
    if (spans.length > 0) console.log(`  ${label}: ${ms(median(spans))}`)
  }
  const totals = timelines.map((t) => t.painted - t.started)
  console.log(
    `process start to the first rows painted, bench-5m.parquet on the command line: median ${ms(median(totals))} ` +
      `(goal under 800 ms; ${runs} runs: ${totals.map((t) => t.toFixed(0)).join(', ')}), made of (medians):`,
  )
  part('start-up of the host and the web engine, to the page\'s navigation start', (t) => t.started, (t) => t.navigation)
  part('the page loaded and mounted, to its first paint', (t) => t.navigation, (t) => t.mounted)
  if (hostReadsSeen) {
    part('first paint to the footer read on the host (command-line path, stat, open, seek, read)', (t) => t.mounted, (t) => t.footerRead)
    part('footer read to the first row group read on the host (footer over the bridge, metadata, table set-up, chunk reads)', (t) => t.footerRead, (t) => t.chunksRead)
    part('first row group read to its rows in the document (chunks over the bridge, decoding, rendering)', (t) => t.chunksRead, (t) => t.inDocument)
  } else {
    part('first paint to the rows in the document (the reads ran in the page\'s web process, which the read log does not see)', (t) => t.mounted, (t) => t.inDocument)
  }
  part('rows in the document to painted (the second animation frame)', (t) => t.inDocument, (t) => t.painted)
  if (timelines.some((t) => t.already)) console.log('  (some runs had their rows up before the first look: those totals are upper bounds)')

  const seen = shippedRuns.filter((r): r is { footer: number; chunks: number } => r !== null)
  if (seen.length > 0) {
    const asAutomated = (to: (t: Timeline) => number) => median(timelines.map((t) => to(t) - t.started))
    console.log(
      `the shipped build, without WebDriver (process spawn, medians of ${seen.length}): footer read at ` +
        `${ms(median(seen.map((r) => r.footer)))}, first row group read at ${ms(median(seen.map((r) => r.chunks)))} ` +
        `(the automation build: ${ms(asAutomated((t) => t.footerRead))} and ${ms(asAutomated((t) => t.chunksRead))})`,
    )
  }

  if (hostReadsSeen) {
    const reads = timelines[0].reads
    const footerReads = reads.filter((r) => r.at >= footerStart)
    const chunkReads = reads.filter((r) => r.at < footerStart)
    const got = (list: HostRead[]) => list.reduce((sum, r) => sum + r.got, 0)
    const chunkBytes = chunks.reduce((sum, [start, end]) => sum + end - start, 0)
    console.log(`bytes read to show the first rows: ${kib(got(reads))} in ${reads.length} reads`)
    console.log(`  footer: ${kib(got(footerReads))} in ${footerReads.length} reads (the footer read is the last ${kib(Math.min(size, initialReadSize))} of ${kib(size)})`)
    console.log(
      `  chunks: ${kib(got(chunkReads))} in ${chunkReads.length} reads, ` +
        chunkReads.map((r) => `[${r.at}, ${r.at + r.got})`).join(' ') +
        `; the first row group's ${chunks.length} chunks: ${kib(chunkBytes)}, ` +
        chunks.map(([start, end]) => `[${start}, ${end})`).join(' '),
    )
  }
} finally {
  rmSync(dir, { recursive: true, force: true })
}
