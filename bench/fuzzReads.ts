// The reads of one fuzz case, shared by bench/fuzzReader.ts (to replay a case) and its workers:
// the case's damaged bytes and rows, its read as rows and as whole columns, and how the two differ.
import { inspect } from 'node:util'
import type { ColumnValue } from '../frontend/parquet/columnValue.js'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import { readParquetColumns } from '../frontend/parquet/readColumns.js'
import { schemaRoot } from '../frontend/parquet/schema.js'
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import type { FileMetaData } from '../frontend/parquet/types.js'
import { caseRandom, mutate, type Seed } from './fuzzMutations.js'
import type { FuzzFailure } from './fuzzProtocol.js'

export function memorySource(bytes: Uint8Array): AsyncBuffer {
  return {
    byteLength: bytes.length,
    slice: (start, end = bytes.length) => Promise.resolve(bytes.slice(start, end).buffer as ArrayBuffer),
  }
}

export interface FuzzCase {
  seed: Seed
  bytes: Uint8Array
  description: string
  /** The seed's own metadata, when the case reads with it. */
  intact?: FileMetaData
  rowStart: number
  rowEnd: number
}

/** One case, made from its numbers alone. */
export async function fuzzCase(
  seeds: Seed[], runSeed: number, worker: number, caseNumber: number,
  intactMetadata: (index: number) => Promise<FileMetaData | undefined>,
): Promise<FuzzCase> {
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
  return { seed, bytes, description, intact, rowStart, rowEnd }
}

export type ReadOutcome = { rows: RowArray[] } | { error: unknown }

export async function rowRead(bytes: Uint8Array, metadata: FileMetaData | undefined, rowStart: number, rowEnd: number): Promise<ReadOutcome> {
  try {
    let rows: RowArray[] = []
    await readParquetRows({ file: memorySource(bytes), metadata, rowStart, rowEnd, onComplete: (read) => { rows = read } })
    return { rows }
  } catch (error) {
    return { error }
  }
}

/** The whole-column read of every top-level column, as sorts read them, over the rows of the row read. */
export async function columnRead(bytes: Uint8Array, intact: FileMetaData | undefined, rowStart: number, rowEnd: number): Promise<ReadOutcome> {
  try {
    const metadata = intact ?? await readFooterMetadata(memorySource(bytes))
    const columns = schemaRoot(metadata).children.map((child) => child.element.name ?? '')
    const lists = columns.map((): ColumnValue[] => [])
    const count = await readParquetColumns({ file: memorySource(bytes), metadata, columns, lists, rowStart, rowEnd })
    const rows: RowArray[] = new Array(count)
    for (let r = 0; r < count; r++) rows[r] = lists.map((list) => list[r])
    return { rows }
  } catch (error) {
    return { error }
  }
}

/** Where a read of rows and one of columns end apart, as a failure: one of them failed alone, or a cell differs. */
export function disagreement(byRows: ReadOutcome, byColumns: ReadOutcome): Pick<FuzzFailure, 'kind' | 'detail'> | undefined {
  if ('error' in byRows) {
    return 'error' in byColumns ? undefined : { kind: 'columns read where rows fail', detail: `rows: ${String(byRows.error)}` }
  }
  if ('error' in byColumns) return { kind: 'rows read where columns fail', detail: `columns: ${String(byColumns.error)}` }
  const [rows, columns] = [byRows.rows, byColumns.rows]
  if (rows.length !== columns.length) return { kind: 'cells differ', detail: `${rows.length} rows, ${columns.length} by columns` }
  for (let r = 0; r < rows.length; r++) {
    for (let k = 0; k < rows[r].length; k++) {
      if (!sameCell(rows[r][k], columns[r][k])) {
        return { kind: 'cells differ', detail: `row ${r}, column ${k}: ${cellText(rows[r][k])} by rows, ${cellText(columns[r][k])} by columns` }
      }
    }
  }
  return undefined
}

/** Whether two cells are the same value: an invalid date is the same as another (NaN is NaN), and records keep their field order. */
function sameCell(a: ColumnValue, b: ColumnValue): boolean {
  if (Object.is(a, b)) return true
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false
  if (a instanceof Date || b instanceof Date) return a instanceof Date && b instanceof Date && Object.is(a.getTime(), b.getTime())
  if (a instanceof Uint8Array || b instanceof Uint8Array) {
    return a instanceof Uint8Array && b instanceof Uint8Array && a.length === b.length && a.every((byte, i) => byte === b[i])
  }
  if (Array.isArray(a) || Array.isArray(b)) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((entry, i) => sameCell(entry, b[i]))
  }
  const keys = Object.keys(a)
  const otherKeys = Object.keys(b)
  return keys.length === otherKeys.length && keys.every((key, i) => key === otherKeys[i] && sameCell(a[key], b[key]))
}

const cellText = (value: ColumnValue) => inspect(value, { depth: 3, breakLength: Infinity, maxStringLength: 60, maxArrayLength: 10 })
