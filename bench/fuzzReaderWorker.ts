// One worker of bench/fuzzReader.ts: reads damaged copies of the seeds one after another and
// reports each case's start and outcome through shared memory, and each failure as a message.
import { readFileSync } from 'node:fs'
import { parentPort, workerData } from 'node:worker_threads'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { parquetMagic } from '../frontend/parquet/metadata.js'
import { readParquetRows } from '../frontend/parquet/read.js'
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import type { FileMetaData } from '../frontend/parquet/types.js'
import { caseRandom, mutate, seedOf } from './fuzzMutations.js'
import { slot, type FuzzFailure, type FuzzMessage, type WorkerSetup } from './fuzzProtocol.js'

const { paths, worker, runSeed, firstCase, status } = workerData as WorkerSetup
const cells = new Float64Array(status)
const base = worker * slot.width

function memorySource(bytes: Uint8Array): AsyncBuffer {
  return {
    byteLength: bytes.length,
    slice: (start, end = bytes.length) => Promise.resolve(bytes.slice(start, end).buffer as ArrayBuffer),
  }
}

const seeds = paths.map((path) => seedOf(path, new Uint8Array(readFileSync(path))))
const metadataOf = new Map<number, FileMetaData | undefined>()

async function intactMetadata(index: number): Promise<FileMetaData | undefined> {
  if (!metadataOf.has(index)) {
    metadataOf.set(index, await readFooterMetadata(memorySource(seeds[index].bytes)).catch(() => undefined))
  }
  return metadataOf.get(index)
}

function send(message: FuzzMessage): void {
  parentPort!.postMessage(message)
}

const hasTrailingMagic = (bytes: Uint8Array) =>
  bytes.length >= 4 && new DataView(bytes.buffer, bytes.byteOffset + bytes.length - 4, 4).getUint32(0, true) === parquetMagic

const engineError = (error: Error) => error instanceof TypeError || error instanceof RangeError || error instanceof ReferenceError

// Messages of the Errors met, with numbers folded, sent now and then and counted by the main thread.
let messages = new Map<string, number>()
const messageBatch = 500

process.on('unhandledRejection', (reason) => {
  send({ type: 'failure', failure: { kind: 'unhandled rejection', worker, caseNumber: cells[base + slot.caseNumber], detail: String(reason) } })
})

for (let caseNumber = firstCase; ; caseNumber++) {
  cells[base + slot.caseNumber] = caseNumber
  cells[base + slot.startedAt] = Date.now()
  const next = caseRandom(runSeed, worker, caseNumber)
  const seedIndex = Math.floor(next() * seeds.length)
  const seed = seeds[seedIndex]
  const { bytes, description } = mutate(seed, next)
  // Half the reads take the intact footer, so the damage lands in the pages; a quarter read a window.
  const intact = next() < 0.5 ? await intactMetadata(seedIndex) : undefined
  const rows = Number(intact?.num_rows ?? 1000)
  const windowed = next() < 0.25
  const rowStart = windowed ? Math.floor(next() * Math.max(1, rows)) : 0
  const rowEnd = windowed ? rowStart + 1 + Math.floor(next() * 600) : Infinity
  let failure: FuzzFailure | undefined
  try {
    let delivered = 0
    await readParquetRows({ file: memorySource(bytes), metadata: intact, rowStart, rowEnd, onComplete: (read) => { delivered = read.length } })
    cells[base + slot.rows]++
    if (!intact && !hasTrailingMagic(bytes)) {
      failure = { kind: 'rows without magic', worker, caseNumber, detail: `${delivered} rows` }
    }
  } catch (error) {
    if (error instanceof Error) {
      cells[base + slot.errors]++
      const key = `${error.constructor.name}: ${error.message.replace(/\d+/g, '#').slice(0, 120)}`
      const seen = messages.get(key) ?? 0
      messages.set(key, seen + 1)
      if (seen === 0 && engineError(error)) failure = { kind: 'engine error', worker, caseNumber, detail: `${error.name}: ${error.message}` }
    } else {
      failure = { kind: 'non-Error throw', worker, caseNumber, detail: String(error) }
    }
  }
  cells[base + slot.startedAt] = 0
  cells[base + slot.done]++
  if (failure) send({ type: 'failure', failure: { ...failure, detail: `${seed.name}: ${description}: ${failure.detail}` } })
  if (cells[base + slot.done] % messageBatch === 0) {
    send({ type: 'messages', counts: [...messages] })
    messages = new Map()
  }
}
