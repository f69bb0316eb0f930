// The key reader and sort benchmarks in the engine the viewer runs on: the bodies of keyBodies.ts
// bundled and run in the page of the automation build (JavaScriptCore, under its own Xvfb), and the
// same bundle in Node (V8, a process per body), beside DuckDB with one thread or parquet-wasm's bare
// read where the Node benchmarks set them. Both engines read from the whole file in memory, loaded
// untimed first (the page through the host bridge), so the times are the decode and the sort alone.
// Prints figures; asserts nothing.
// Run: npx vite-node bench/webView.ts [rows|columns|nested|amount|unique_key|yields|collator|sort ...]
//   (after `make native bench-fixtures`)
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync } from 'node:fs'
import { loadavg } from 'node:os'
import { runInThisContext } from 'node:vm'
import { startDesktop, type DesktopSession } from '../test/desktop.js'
import { fixturePath } from '../test/files.js'
import {
  type BodyTimes, comparePairs, firstRows, keyBodies, type KeyBodyName, orderDigest, sortedRows, timeRuns, yieldCount,
} from './keyBodies.js'
import { peakMiB, resetPeak, statusMiB, webProcessOf } from './processMemory.js'
import { duckdbRows, duckdbSortedRows, parquetWasmBare } from './references.js'
import type { KeyBench } from './webViewPage.js'

const binary = 'build/native/host/tabrin-automation'
const bundle = 'build/bench-webview/webViewPage.js'
// Each poll waits in the page this long, well inside the driver's script timeout.
const pollMillis = 20_000
const jobLimitMillis = 30 * 60_000
// WebKit takes the C locale for en-US-u-va-posix, under which the text sorts' fast paths are off, where V8 takes it
// for en-US: the page then gets the English locale of a desktop session, unless TABRIN_PAGE_LANG names one.
const pageLang = process.env.TABRIN_PAGE_LANG
  ?? (/^(C|POSIX)([._]|$)/.test(process.env.LANG || 'C') ? 'en_US.UTF-8' : process.env.LANG!)

const labels: Record<KeyBodyName, string> = {
  rows: `footer + rows 0-${firstRows}, bench-5m`,
  columns: 'whole file, bench-5m (5 columns)',
  nested: 'whole file, bench-nested',
  amount: 'run: read + sort 5M by amount',
  unique_key: 'run: read + sort 5M by unique_key',
  yields: `${yieldCount} chained zero-delay yields`,
  collator: `${comparePairs.toLocaleString('en-US')} collator compares`,
  sort: `engine sort, ${sortedRows.toLocaleString('en-US')} rows by a double`,
}

/** The whole file as one buffer, read untimed, as the page holds it. */
function fileBuffer(name: string): ArrayBuffer {
  const bytes = readFileSync(fixturePath(name))
  return new Uint8Array(bytes).buffer
}

/** A body's times with the resident memory of its process before it (the file loaded) and at its peak. */
interface Measured extends BodyTimes {
  restMiB: number
  peakMiB: number
}

/** The page's bundle, run in this process: the code the page runs, whatever has changed in the tree since it was built. */
function nodeBench(): KeyBench {
  runInThisContext(readFileSync(bundle, 'utf8'))
  return (globalThis as { tabrinKeyBench?: KeyBench }).tabrinKeyBench!
}

/** Child: one body in this Node process, its figures as JSON. */
async function nodeChild(name: KeyBodyName): Promise<void> {
  const bench = nodeBench()
  bench.hold(fileBuffer(keyBodies[name].file))
  const restMiB = statusMiB(process.pid, 'VmRSS')
  resetPeak(process.pid)
  const outcome = await bench.outcome(bench.time(name))
  if (!outcome || 'thrown' in outcome) throw new Error(`in Node: ${outcome?.thrown}`)
  console.log(JSON.stringify({ ...outcome.value as BodyTimes, restMiB, peakMiB: peakMiB(process.pid) }))
}

function inNode<T>(what: string): T {
  const output = execFileSync('npx', ['vite-node', 'bench/webView.ts', 'node', what], { encoding: 'utf8', maxBuffer: 1 << 24 })
  return JSON.parse(output.trim().split('\n').at(-1)!) as T
}

/** A body in the page, with the web process's memory around it. */
async function inPage(session: DesktopSession, web: number, name: KeyBodyName): Promise<Measured | undefined> {
  const restMiB = statusMiB(web, 'VmRSS')
  resetPeak(web)
  try {
    const times = await pageJob<BodyTimes>(session, 'return tabrinKeyBench.time(args[0])', name)
    return { ...times, restMiB, peakMiB: peakMiB(web) }
  } catch (e) {
    console.log(`  ${name} in the page: ${e instanceof Error ? e.message : String(e)}`)
    return undefined
  }
}

type Outcome<T> = { value: T } | { thrown: string } | undefined

/** Starts a page job with `start` (a page body giving its id) and polls it to its end. */
async function pageJob<T>(session: DesktopSession, start: string, ...args: unknown[]): Promise<T> {
  const id = await session.run<number>(start, ...args)
  const deadline = Date.now() + jobLimitMillis
  while (Date.now() < deadline) {
    const outcome = await session.run<Outcome<T>>('return tabrinKeyBench.poll(args[0], args[1])', id, pollMillis)
    if (outcome && 'thrown' in outcome) throw new Error(`in the page: ${outcome.thrown}`)
    if (outcome) return outcome.value
  }
  throw new Error(`the page job did not end within ${jobLimitMillis / 60_000} minutes`)
}

/** The automation build with `file` on its command line, the bundle in its page and the file in page memory. */
async function startPage(file: string): Promise<DesktopSession> {
  // Another build of the program may replace it while this runs: a launch that fails is tried once more.
  const session = await startDesktop(binary, [file]).catch(() => startDesktop(binary, [file]))
  try {
    await session.run(`${readFileSync(bundle, 'utf8')}\nreturn 0`)
    const loaded = await pageJob<{ bytes: number, millis: number }>(session, 'return tabrinKeyBench.load()')
    const step = await session.run<number>('return tabrinKeyBench.clockStep()')
    const rate = loaded.bytes / 1e6 / (loaded.millis / 1000)
    console.log(`page: ${file} loaded through the bridge in ${loaded.millis.toFixed(0)} ms (${rate.toFixed(0)} MB/s), untimed;`
      + ` the page's clock steps by ${step.toFixed(3)} ms`)
    console.log(`  JSC (LANG=${pageLang}): ${await session.run<string>('return tabrinKeyBench.collationFacts()')}`)
    return session
  } catch (e) {
    await session.close()
    throw e
  }
}

/** The reference's times for a body: DuckDB or parquet-wasm in this process, warmed up and run as often as ours. */
async function referenceTimes(name: KeyBodyName): Promise<BodyTimes & { reader: string } | undefined> {
  const { file, warmups, runs } = keyBodies[name]
  const path = fixturePath(file)
  let reader: string
  let run: () => Promise<unknown>
  if (name === 'rows') {
    reader = 'DuckDB'
    run = () => duckdbRows(path, 0, firstRows)
  } else if (name === 'columns' || name === 'nested') {
    reader = 'wasm bare'
    const bytes = new Uint8Array(readFileSync(path))
    run = async () => parquetWasmBare(bytes)
  } else if (name === 'amount' || name === 'unique_key') {
    reader = 'DuckDB'
    run = async () => orderDigest(await duckdbSortedRows(path, name))
  } else {
    return undefined
  }
  return { reader, ...await timeRuns(run, warmups, runs) }
}

const median = (times: number[]) => [...times].sort((a, b) => a - b)[times.length >> 1]
const ms = (value: number) => `${value >= 100 ? value.toFixed(0) : value.toFixed(1)} ms`
const spread = (times: number[]) => `${ms(median(times)).padStart(9)} (${ms(Math.min(...times))}-${ms(Math.max(...times))})`
const ratio = (a: number, b: number) => `${(a / b).toFixed(2)}x`

interface Row { name: KeyBodyName, jsc?: Measured, v8: Measured, reference?: Awaited<ReturnType<typeof referenceTimes>> }

const memory = (figures: Measured) => `${figures.restMiB.toFixed(0)} → ${figures.peakMiB.toFixed(0)} MiB`

function printRow({ name, jsc, v8, reference }: Row): void {
  const jscMedian = jsc ? median(jsc.times) : NaN
  const v8Median = median(v8.times)
  const parts = [
    labels[name].padEnd(38),
    `JSC ${jsc ? spread(jsc.times) : 'none'.padStart(9)}`,
    `V8 ${spread(v8.times)}`,
    `JSC/V8 ${ratio(jscMedian, v8Median)}`,
  ]
  if (reference) {
    const theirs = median(reference.times)
    parts.push(`${reference.reader} ${ms(theirs)}`, `JSC ${ratio(jscMedian, theirs)}`, `V8 ${ratio(v8Median, theirs)}`)
  }
  const same = jsc && JSON.stringify(jsc.check) === JSON.stringify(v8.check)
  parts.push(same ? 'same result' : `results JSC ${JSON.stringify(jsc?.check)} V8 ${JSON.stringify(v8.check)}`)
  console.log(parts.join('  '))
  console.log(`${' '.repeat(40)}resident before → peak over its runs: JSC web process ${jsc ? memory(jsc) : 'none'}, V8 process ${memory(v8)}`)
}

async function main(wanted: KeyBodyName[]): Promise<void> {
  for (const path of [binary, ...new Set(wanted.map((name) => fixturePath(keyBodies[name].file)))]) {
    if (!existsSync(path)) {
      console.log(`missing ${path}: run \`make native bench-fixtures\` first`)
      return
    }
  }
  execFileSync('npx', ['vite', 'build', '--config', 'bench/webView.vite.config.ts'], { stdio: 'inherit' })
  console.log(`key benchmarks in the web view (JavaScriptCore, ${binary}) and in Node ${process.version} (V8);`
    + ' both over the whole file in memory, median (fastest-slowest) of each body\'s measured runs after its warm-ups')
  console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(', ')}`)
  process.env.LANG = pageLang
  console.log(`V8 (LANG=${pageLang}): ${inNode<string>('facts')}`)
  for (const file of new Set(wanted.map((name) => keyBodies[name].file))) {
    const session = await startPage(fixturePath(file))
    try {
      const host = session.programPid()
      if (host === undefined) throw new Error('no program process')
      const web = webProcessOf(host)
      for (const name of wanted.filter((n) => keyBodies[n].file === file)) {
        const jsc = await inPage(session, web, name)
        printRow({ name, jsc, v8: inNode<Measured>(name), reference: await referenceTimes(name) })
      }
    } finally {
      await session.close()
    }
  }
  console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(', ')}`)
  console.log('\nDuckDB and parquet-wasm run in Node and read the file from disk (page cache); DuckDB orders text by bytes, the run by'
    + ' the collator, so their text orders differ. The last three are the engines\' own parts'
    + ' of a sort: its zero-delay yields, the collator that orders texts without sort keys, and the stable sort of a comparator sort.')
}

const args = process.argv.slice(2)
const isBody = (name: string): name is KeyBodyName => name in keyBodies
if (args[0] === 'node' && args[1] === 'facts') {
  console.log(JSON.stringify(nodeBench().collationFacts()))
} else if (args[0] === 'node' && isBody(args[1])) {
  await nodeChild(args[1])
} else {
  const parts = args.filter(isBody)
  if (parts.length < args.length) console.log(`parts: ${Object.keys(keyBodies).join(', ')} (all when none is named)`)
  else await main(parts.length > 0 ? parts : Object.keys(keyBodies) as KeyBodyName[])
}
