import type { ByteCursor } from './cursor.js'

/**
 * The list a page's value decoding yields, before conversion. Fixed-width numbers are typed
 * arrays (views over the page's bytes where aligned); byte values are views of the bytes they
 * were read from; index lists hold dictionary indices, levels or RLE values.
 */
export type DecodedValues =
  | Int32Array
  | BigInt64Array
  | Float32Array
  | Float64Array
  | boolean[]
  | bigint[]
  | Uint8Array[]
  | Uint32Array

/** Fails unless `length` more bytes lie inside the cursor's bytes at `offset`. */
export function requireBytes(cursor: ByteCursor, offset: number, length: number, what: string): void {
  // Written to fail on NaN too, so a corrupt length or offset never passes as in range.
  if (!(length >= 0 && offset >= 0 && offset + length <= cursor.view.byteLength)) {
    throw new Error(`parquet ${what} of ${length} bytes at offset ${offset} out of range`)
  }
}

/** Fails on a count that is not a non-negative integer (a corrupt page header). */
export function requireCount(count: number): void {
  if (!Number.isInteger(count) || count < 0) throw new Error(`parquet value count ${count} out of range`)
}

/** The cursor's bytes as a byte array over the same memory (no copy). */
export function cursorBytes(cursor: ByteCursor): Uint8Array {
  const { view } = cursor
  return new Uint8Array(view.buffer, view.byteOffset, view.byteLength)
}
