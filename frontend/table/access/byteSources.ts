import type { AsyncBuffer } from '../../parquet/index.js'

/**
 * A source over a file dropped on the page. Slicing follows the page's own rules: positions are
 * clamped to the file and an omitted end means its end.
 */
export function blobByteSource(file: Blob): AsyncBuffer {
  return {
    byteLength: file.size,
    slice: (start, end) => file.slice(start, end).arrayBuffer(),
  }
}

/** A source over bytes in memory; every slice is a copy, given at once. */
export function bufferByteSource(buffer: ArrayBuffer): AsyncBuffer {
  return {
    byteLength: buffer.byteLength,
    slice: (start, end) => buffer.slice(start, end),
  }
}
