import { readFileSync } from 'node:fs'
import type { AsyncBuffer } from '../frontend/parquet/source.js'

export interface CountingSource extends AsyncBuffer {
  /** Every slice call, in order, with the arguments as given. */
  calls: [number, number | undefined][]
}

/** A byte source over a buffer that records each read and answers later, like a file would. */
export function countingSource(bytes: Uint8Array, { sync = false } = {}): CountingSource {
  const calls: [number, number | undefined][] = []
  return {
    byteLength: bytes.byteLength,
    calls,
    slice(start: number, end?: number) {
      calls.push([start, end])
      const copy = bytes.slice(start, end).buffer
      return sync ? copy : Promise.resolve(copy)
    },
  }
}

export function fileBytes(path: string): Uint8Array {
  return new Uint8Array(readFileSync(path))
}
