import type { ByteCursor } from './cursor.js'
import { cursorBytes, requireBytes, requireCount, type DecodedValues } from './encodings.js'

/**
 * PLAIN values of a physical type; a count of 0 is an empty list whatever the type. `lent`: the
 * numbers are read out of the list before the next page is decoded, so a copy that aligns them may
 * go into a buffer lent to every page in turn.
 */
export function decodePlainValues(
  cursor: ByteCursor, type: string | undefined, count: number, typeLength: number | undefined, lent = false,
): DecodedValues {
  requireCount(count)
  if (count === 0) return []
  switch (type) {
    case 'BOOLEAN': return plainBooleans(cursor, count)
    case 'INT32': return plainInt32s(cursor, count, lent)
    case 'INT64': return plainInt64s(cursor, count, lent)
    case 'INT96': return plainInt96s(cursor, count)
    case 'FLOAT': return plainFloats(cursor, count, lent)
    case 'DOUBLE': return plainDoubles(cursor, count, lent)
    case 'BYTE_ARRAY': return plainByteArrays(cursor, count)
    case 'FIXED_LEN_BYTE_ARRAY':
      if (!typeLength) throw new Error('parquet missing fixed length')
      return plainFixedArrays(cursor, count, typeLength)
    default:
      throw new Error(`parquet unhandled type: ${type}`)
  }
}

/** One bit per value, the least significant bit of each byte first. */
export function plainBooleans(cursor: ByteCursor, count: number): boolean[] {
  requireCount(count)
  const { offset } = cursor
  const size = Math.ceil(count / 8)
  requireBytes(cursor, offset, size, 'plain booleans')
  const bytes = cursorBytes(cursor)
  const values: boolean[] = new Array(count)
  let i = 0
  for (let p = offset; i + 8 <= count; i += 8) {
    const b = bytes[p++]
    values[i] = (b & 1) !== 0
    values[i + 1] = (b & 2) !== 0
    values[i + 2] = (b & 4) !== 0
    values[i + 3] = (b & 8) !== 0
    values[i + 4] = (b & 16) !== 0
    values[i + 5] = (b & 32) !== 0
    values[i + 6] = (b & 64) !== 0
    values[i + 7] = (b & 128) !== 0
  }
  for (; i < count; i++) values[i] = ((bytes[offset + (i >>> 3)] >>> (i & 7)) & 1) === 1
  cursor.offset = offset + size
  return values
}

export function plainInt32s(cursor: ByteCursor, count: number, lent = false): Int32Array {
  return new Int32Array(...alignedValues(cursor, count, 4, lent))
}

export function plainInt64s(cursor: ByteCursor, count: number, lent = false): BigInt64Array {
  return new BigInt64Array(...alignedValues(cursor, count, 8, lent))
}

export function plainFloats(cursor: ByteCursor, count: number, lent = false): Float32Array {
  return new Float32Array(...alignedValues(cursor, count, 4, lent))
}

export function plainDoubles(cursor: ByteCursor, count: number, lent = false): Float64Array {
  return new Float64Array(...alignedValues(cursor, count, 8, lent))
}

/** Each value: the Julian day (bytes 8 to 11, signed) × 2^64 + the nanoseconds of the day (bytes 0 to 7). */
export function plainInt96s(cursor: ByteCursor, count: number): bigint[] {
  requireCount(count)
  const { view, offset } = cursor
  requireBytes(cursor, offset, count * 12, 'plain INT96 values')
  const values: bigint[] = new Array(count)
  for (let i = 0, at = offset; i < count; i++, at += 12) {
    values[i] = (BigInt(view.getInt32(at + 8, true)) << 64n) + view.getBigUint64(at, true)
  }
  cursor.offset = offset + count * 12
  return values
}

/** Each value: an unsigned 32-bit length, then that many bytes, given as a view of them. */
export function plainByteArrays(cursor: ByteCursor, count: number): Uint8Array[] {
  requireCount(count)
  const { view } = cursor
  let offset = cursor.offset
  // Every value takes at least its length prefix, so a count the bytes cannot hold fails before
  // the list is made.
  requireBytes(cursor, offset, count * 4, 'plain byte array lengths')
  const end = view.byteLength
  const values: Uint8Array[] = new Array(count)
  for (let i = 0; i < count; i++) {
    if (offset + 4 > end) requireBytes(cursor, offset, 4, 'plain byte array length')
    const length = view.getUint32(offset, true)
    offset += 4
    if (offset + length > end) requireBytes(cursor, offset, length, 'plain byte array value')
    values[i] = new Uint8Array(view.buffer, view.byteOffset + offset, length)
    offset += length
  }
  cursor.offset = offset
  return values
}

/** Each value: a view of `width` bytes. */
export function plainFixedArrays(cursor: ByteCursor, count: number, width: number): Uint8Array[] {
  requireCount(count)
  const { view, offset } = cursor
  requireBytes(cursor, offset, count * width, 'plain fixed length values')
  const start = view.byteOffset + offset
  const values: Uint8Array[] = new Array(count)
  for (let i = 0; i < count; i++) values[i] = new Uint8Array(view.buffer, start + i * width, width)
  cursor.offset = offset + count * width
  return values
}

/** A new buffer holding a copy of `length` bytes of `buffer` from `start`. */
export function copyToAlignedBuffer(buffer: ArrayBufferLike, start: number, length: number): ArrayBuffer {
  const copy = new Uint8Array(length)
  copy.set(new Uint8Array(buffer, start, length))
  return copy.buffer
}

// The buffer that `lent` copies align values in: fresh memory costs more than the copy. Larger copies get their own.
const maxLentAlignedBytes = 1 << 24
let lentAligned = new Uint8Array(0)

/** Where `count` values of `width` bytes can be viewed: in place when aligned, else in a copy. */
function alignedValues(cursor: ByteCursor, count: number, width: number, lent: boolean): [ArrayBufferLike, number, number] {
  requireCount(count)
  const { view, offset } = cursor
  const size = count * width
  requireBytes(cursor, offset, size, 'plain values')
  cursor.offset = offset + size
  const start = view.byteOffset + offset
  if (start % width === 0) return [view.buffer, start, count]
  if (!lent || size > maxLentAlignedBytes) return [copyToAlignedBuffer(view.buffer, start, size), 0, count]
  if (lentAligned.length < size) lentAligned = new Uint8Array(size)
  lentAligned.set(new Uint8Array(view.buffer, start, size))
  return [lentAligned.buffer, 0, count]
}
