// The reader on damaged files: copies of the test files (parquet-testing, build/fixtures,
// build/damaged and files Arrow's writer makes here through parquet-wasm) damaged by
// bench/fuzzMutations.ts, each read as rows and as whole columns (every top-level one, over the
// same rows) in a worker with a 1 GiB heap and a 5 s deadline. Prints the cases run, the Errors
// met, and every failure by kind: a hang, a crash or exhausted heap, a thrown non-Error, an
// unhandled rejection, rows from a file without its trailing magic, and the two reads ending apart
// (one fails alone, or a cell differs).
//   npx vite-node bench/fuzzReader.ts [--minutes 30] [--cases 1000000] [--workers 5] [--seed N]
//   npx vite-node bench/fuzzReader.ts --replay SEED:WORKER:CASE   one case again, in this process, both ways
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { Worker } from 'node:worker_threads'
import * as arrow from 'apache-arrow'
import { build } from 'esbuild'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { fixtureDir, parquetFilesUnder, parquetTestingPath } from '../test/files.js'
import { caseRandom, mutate, seedOf, type Seed } from './fuzzMutations.js'
import { slot, type FailureKind, type FuzzFailure, type FuzzMessage, type WorkerSetup } from './fuzzProtocol.js'
import { columnRead, disagreement, fuzzCase, memorySource, rowRead } from './fuzzReads.js'

const deadlineMillis = 5000
const heapMegabytes = 1024
// Larger seeds cost more per case than they add: their damage is of the same kinds.
const maxSeedBytes = 1 << 20
const pollMillis = 200
const progressMillis = 60_000
// Engine errors printed as they come; later ones are only counted.
const maxNotes = 40

const fuzzDir = fileURLToPath(new URL('../build/fuzz/', import.meta.url))
const damagedDir = join(fixtureDir, '..', 'damaged')

function option(name: string, fallback: number): number {
  const at = process.argv.indexOf(`--${name}`)
  return at < 0 ? fallback : Number(process.argv[at + 1])
}

/** Small files from Arrow's Rust writer: flat and nested columns, v1 and v2 pages, dictionaries, Snappy. */
function writeArrowSeeds(): string[] {
  const pw = createRequire(import.meta.url)('parquet-wasm/node')
  const rows = 3000
  const column = <T extends arrow.DataType>(type: T, valueAt: (i: number) => unknown) =>
    arrow.vectorFromArray(Array.from({ length: rows }, (_, i) => valueAt(i)), type)
  const table = new arrow.Table({
    id: column(new arrow.Int32(), (i) => (i * 7919) % 100_000),
    big: column(new arrow.Int64(), (i) => BigInt(i) * 1_000_003n),
    ratio: column(new arrow.Float64(), (i) => i / 8),
    label: column(new arrow.Utf8(), (i) => (i % 11 === 3 ? null : `label-${i % 37}`)),
    flag: column(new arrow.Bool(), (i) => (i % 13 === 0 ? null : i % 3 === 0)),
    items: column(new arrow.List(new arrow.Field('item', new arrow.Int32(), true)),
      (i) => (i % 9 === 4 ? null : Array.from({ length: i % 4 }, (_, k) => i + k))),
    point: column(new arrow.Struct([new arrow.Field('x', new arrow.Float64(), true), new arrow.Field('name', new arrow.Utf8(), true)]),
      (i) => (i % 10 === 6 ? null : { x: i / 2, name: `p${i % 5}` })),
  })
  const ipc = arrow.tableToIPC(table, 'stream')
  const variants: [string, string, string, boolean][] = [
    ['arrow-v1-plain.parquet', 'V1', 'UNCOMPRESSED', false],
    ['arrow-v1-dictionary-snappy.parquet', 'V1', 'SNAPPY', true],
    ['arrow-v2-plain-snappy.parquet', 'V2', 'SNAPPY', false],
    ['arrow-v2-dictionary.parquet', 'V2', 'UNCOMPRESSED', true],
  ]
  const dir = join(fuzzDir, 'seeds')
  mkdirSync(dir, { recursive: true })
  return variants.map(([name, version, codec, dictionary]) => {
    const properties = new pw.WriterPropertiesBuilder()
      .setWriterVersion(pw.WriterVersion[version])
      .setCompression(pw.Compression[codec])
      .setDictionaryEnabled(dictionary)
      .setDataPageSizeLimit(2048)
      .setWriteBatchSize(200)
      .setMaxRowGroupSize(1000)
      .build()
    const path = join(dir, name)
    writeFileSync(path, pw.writeParquet(pw.Table.fromIPCStream(ipc), properties))
    return path
  })
}

function seedPaths(): string[] {
  const candidates = [
    ...parquetFilesUnder(parquetTestingPath('data')), ...parquetFilesUnder(parquetTestingPath('bad_data')),
    ...parquetFilesUnder(fixtureDir), ...parquetFilesUnder(damagedDir), ...writeArrowSeeds(),
  ]
  return candidates.filter((path) => !path.includes('/bench-') && statSync(path).size <= maxSeedBytes)
}

/** The damage of one case, made again from its numbers as the worker made it. */
function describeCase(seeds: Seed[], runSeed: number, worker: number, caseNumber: number): string {
  const next = caseRandom(runSeed, worker, caseNumber)
  const seed = seeds[Math.floor(next() * seeds.length)]
  return `${seed.name}: ${mutate(seed, next).description}`
}

/** One case again, as its worker read it: as rows and as whole columns, with the seed's metadata where it took it. */
async function replay(paths: string[], id: string): Promise<void> {
  const [runSeed, worker, caseNumber] = id.split(':').map(Number)
  const seeds = paths.map((path) => seedOf(path, new Uint8Array(readFileSync(path))))
  const intactMetadata = (index: number) => readFooterMetadata(memorySource(seeds[index].bytes)).catch(() => undefined)
  const { seed, bytes, description, intact, rowStart, rowEnd } = await fuzzCase(seeds, runSeed, worker, caseNumber, intactMetadata)
  const out = join(fuzzDir, `case-${runSeed}-${worker}-${caseNumber}.parquet`)
  writeFileSync(out, bytes)
  console.log(`${seed.name}: ${description}\nwritten to ${out}; rows ${rowStart} to ${rowEnd}, ${intact ? "the seed's" : 'its own'} footer`)
  const started = Date.now()
  const byRows = await rowRead(bytes, intact, rowStart, rowEnd)
  console.log(`${Date.now() - started} ms, rows:`, 'rows' in byRows ? `${byRows.rows.length} rows` : byRows.error)
  const byColumns = await columnRead(bytes, intact, rowStart, rowEnd)
  console.log('columns:', 'rows' in byColumns ? `${byColumns.rows.length} rows` : byColumns.error)
  const apart = disagreement(byRows, byColumns)
  if (apart) console.log(`${apart.kind}: ${apart.detail}`)
}

async function main(): Promise<void> {
  mkdirSync(fuzzDir, { recursive: true })
  const paths = seedPaths()
  const replayAt = process.argv.indexOf('--replay')
  if (replayAt >= 0) return replay(paths, process.argv[replayAt + 1])

  const minutes = option('minutes', 30)
  const targetCases = option('cases', 1_000_000)
  const workerCount = Math.min(option('workers', 5), 5)
  const runSeed = option('seed', Date.now() % 2 ** 31)
  const workerFile = join(fuzzDir, 'worker.mjs')
  await build({
    entryPoints: [fileURLToPath(new URL('fuzzReaderWorker.ts', import.meta.url))],
    bundle: true, platform: 'node', format: 'esm', target: 'node20', outfile: workerFile, logLevel: 'error',
  })
  const seeds = paths.map((path) => seedOf(path, new Uint8Array(readFileSync(path))))
  console.log(`fuzz: seed ${runSeed}, ${paths.length} seed files, ${workerCount} workers, ${deadlineMillis} ms and ${heapMegabytes} MiB a case; `
    + `until ${minutes} min and ${targetCases} cases`)

  const status = new SharedArrayBuffer(workerCount * slot.width * 8)
  const cells = new Float64Array(status)
  const failures: FuzzFailure[] = []
  const messages = new Map<string, number>()
  // Counts of workers that ended, whose cells their successors start again from zero.
  const ended = { done: 0, rows: 0, errors: 0 }
  const workers: (Worker | undefined)[] = new Array(workerCount)
  const stopping = new Set<Worker>()
  const started = Date.now()

  const notes: FuzzFailure[] = []
  const record = (failure: FuzzFailure) => {
    const note = failure.kind === 'engine error'
    ;(note ? notes : failures).push(failure)
    if (note && notes.length > maxNotes) return
    console.log(`fuzz: ${note ? 'note' : 'FAILURE'} ${failure.kind}, case ${runSeed}:${failure.worker}:${failure.caseNumber}: ${failure.detail}`)
  }

  const spawn = (index: number, firstCase: number) => {
    const base = index * slot.width
    ended.done += cells[base + slot.done]
    ended.rows += cells[base + slot.rows]
    ended.errors += cells[base + slot.errors]
    cells.fill(0, base, base + slot.width)
    const setup: WorkerSetup = { paths, worker: index, runSeed, firstCase, status }
    const worker = new Worker(workerFile, { workerData: setup, resourceLimits: { maxOldGenerationSizeMb: heapMegabytes } })
    workers[index] = worker
    worker.on('message', (message: FuzzMessage) => {
      if (message.type === 'failure') record(message.failure)
      else for (const [key, count] of message.counts) messages.set(key, (messages.get(key) ?? 0) + count)
    })
    const lost = (what: string) => {
      if (stopping.has(worker) || workers[index] !== worker) return
      const caseNumber = cells[base + slot.caseNumber]
      record({ kind: 'crash or out of memory', worker: index, caseNumber, detail: `${describeCase(seeds, runSeed, index, caseNumber)}: ${what}` })
      workers[index] = undefined
      spawn(index, caseNumber + 1)
    }
    worker.on('error', (error) => lost(`${error.name}: ${error.message}`))
    worker.on('exit', (code) => lost(`exit ${code}`))
  }
  for (let i = 0; i < workerCount; i++) spawn(i, 0)

  const totals = () => {
    let done = ended.done
    let rows = ended.rows
    let errors = ended.errors
    for (let i = 0; i < workerCount; i++) {
      done += cells[i * slot.width + slot.done]
      rows += cells[i * slot.width + slot.rows]
      errors += cells[i * slot.width + slot.errors]
    }
    return { done, rows, errors }
  }
  const byKind = () => {
    const counts: Partial<Record<FailureKind, number>> = {}
    for (const { kind } of failures) counts[kind] = (counts[kind] ?? 0) + 1
    return counts
  }
  const progress = () => {
    const { done, rows, errors } = totals()
    const seconds = (Date.now() - started) / 1000
    console.log(`fuzz: ${(seconds / 60).toFixed(1)} min, ${done} cases (${Math.round(done / seconds)}/s): ${rows} read, ${errors} Errors; `
      + `failures ${JSON.stringify(byKind())}`)
  }

  let lastProgress = Date.now()
  for (;;) {
    await new Promise((resolve) => setTimeout(resolve, pollMillis))
    const now = Date.now()
    for (let i = 0; i < workerCount; i++) {
      const worker = workers[i]
      const begun = cells[i * slot.width + slot.startedAt]
      if (!worker || begun === 0 || now - begun <= deadlineMillis) continue
      const caseNumber = cells[i * slot.width + slot.caseNumber]
      stopping.add(worker)
      void worker.terminate()
      record({ kind: 'hang', worker: i, caseNumber, detail: `${describeCase(seeds, runSeed, i, caseNumber)}: over ${deadlineMillis} ms` })
      spawn(i, caseNumber + 1)
    }
    if (now - lastProgress >= progressMillis) {
      progress()
      lastProgress = now
    }
    if (now - started >= minutes * 60_000 && totals().done >= targetCases) break
  }
  for (const worker of workers) {
    if (!worker) continue
    stopping.add(worker)
    await worker.terminate()
  }
  progress()
  const { done, rows, errors } = totals()
  console.log(`fuzz: done: ${done} cases in ${((Date.now() - started) / 60_000).toFixed(1)} min, ${rows} read whole or in a window, ${errors} ended in an Error`)
  const kinds: FailureKind[] = [
    'hang', 'crash or out of memory', 'non-Error throw', 'unhandled rejection', 'rows without magic',
    'columns read where rows fail', 'rows read where columns fail', 'cells differ',
  ]
  for (const kind of kinds) console.log(`fuzz: ${kind}: ${failures.filter((failure) => failure.kind === kind).length}`)
  // The engine's own errors (a TypeError deep in a decoder, say) are Errors too, but not the reader's words.
  const sorted = [...messages].sort((a, b) => b[1] - a[1])
  const engine = sorted.filter(([key]) => /^(TypeError|RangeError|ReferenceError)/.test(key))
  console.log(`fuzz: ${sorted.length} kinds of Error message; the most common, then every engine error:`)
  for (const [key, count] of sorted.slice(0, 25)) console.log(`  ${count}  ${key}`)
  for (const [key, count] of engine) console.log(`  engine ${count}  ${key}`)
}

await main()
