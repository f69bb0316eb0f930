// One worker of bench/fuzzReader.ts: reads damaged copies of the seeds one after another, as rows
// and as whole columns, and reports each case's start and outcome through shared memory, and each
// failure as a message.
import { readFileSync } from 'node:fs'
import { parentPort, workerData } from 'node:worker_threads'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { parquetMagic } from '../frontend/parquet/metadata.js'
import type { FileMetaData } from '../frontend/parquet/types.js'
import { seedOf } from './fuzzMutations.js'
import { slot, type FuzzFailure, type FuzzMessage, type WorkerSetup } from './fuzzProtocol.js'
import { columnRead, disagreement, fuzzCase, memorySource, rowRead } from './fuzzReads.js'

const { paths, worker, runSeed, firstCase, status } = workerData as WorkerSetup
const cells = new Float64Array(status)
const base = worker * slot.width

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
  const { seed, bytes, description, intact, rowStart, rowEnd } = await fuzzCase(seeds, runSeed, worker, caseNumber, intactMetadata)
  const failures: Pick<FuzzFailure, 'kind' | 'detail'>[] = []
  const byRows = await rowRead(bytes, intact, rowStart, rowEnd)
  const byColumns = await columnRead(bytes, intact, rowStart, rowEnd)
  const apart = disagreement(byRows, byColumns)
  if (apart) failures.push(apart)
  if ('rows' in byRows) {
    cells[base + slot.rows]++
    if (!intact && !hasTrailingMagic(bytes)) failures.push({ kind: 'rows without magic', detail: `${byRows.rows.length} rows` })
  } else {
    const { error } = byRows
    if (error instanceof Error) {
      cells[base + slot.errors]++
      const key = `${error.constructor.name}: ${error.message.replace(/\d+/g, '#').slice(0, 120)}`
      const seen = messages.get(key) ?? 0
      messages.set(key, seen + 1)
      if (seen === 0 && engineError(error)) failures.push({ kind: 'engine error', detail: `${error.name}: ${error.message}` })
    } else {
      failures.push({ kind: 'non-Error throw', detail: String(error) })
    }
  }
  if ('error' in byColumns && !(byColumns.error instanceof Error)) {
    failures.push({ kind: 'non-Error throw', detail: `columns: ${String(byColumns.error)}` })
  }
  cells[base + slot.startedAt] = 0
  cells[base + slot.done]++
  for (const { kind, detail } of failures) {
    send({ type: 'failure', failure: { kind, worker, caseNumber, detail: `${seed.name}: ${description}: ${detail}` } })
  }
  if (cells[base + slot.done] % messageBatch === 0) {
    send({ type: 'messages', counts: [...messages] })
    messages = new Map()
  }
}
