import { closeSync, fstatSync, openSync, readSync } from 'node:fs'
import type { AsyncBuffer } from '../frontend/parquet/source.js'

/** A byte source over a file on disk that reads only the ranges asked for. */
export function fileSource(path: string): AsyncBuffer {
  const fd = openSync(path, 'r')
  let byteLength: number
  try {
    byteLength = fstatSync(fd).size
  } finally {
    closeSync(fd)
  }
  return {
    byteLength,
    slice(start: number, end = byteLength) {
      const from = start < 0 ? Math.max(0, byteLength + start) : Math.min(start, byteLength)
      const to = Math.max(from, Math.min(end, byteLength))
      const bytes = new Uint8Array(to - from)
      const handle = openSync(path, 'r')
      try {
        let done = 0
        while (done < bytes.length) {
          const read = readSync(handle, bytes, done, bytes.length - done, from + done)
          if (read === 0) break
          done += read
        }
      } finally {
        closeSync(handle)
      }
      return Promise.resolve(bytes.buffer)
    },
  }
}
