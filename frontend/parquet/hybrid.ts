import type { ByteCursor } from './cursor.js'
import { cursorBytes, requireBytes } from './encodings.js'
import { packedByteLength, unpackBits } from './bitpack.js'
import { readUnsignedVarint32 } from './thrift.js'

/** Bit width of values up to `maxValue`: 0 for 0, 1 for 1, 2 for 2 and 3, 3 for 4 to 7, … */
export function bitsNeeded(maxValue: number): number {
  return 32 - Math.clz32(maxValue)
}

/** The largest value that hybrid-coded levels may hold, and what to call them when one is larger. */
export interface LevelBound {
  max: number
  name: string
}

/**
 * Decodes RLE/bit-packed hybrid runs until `output` is full, then leaves the cursor at the end of
 * the encoded bytes: `byteLength` after the runs' start, or the 4-byte length prefix's value when
 * no length is given. The runs must fill the output inside those bytes: a run that reaches past
 * them, or bytes that end first, fail, so a corrupt count never reads on into what follows. With a
 * `bound`, a value above its maximum fails too.
 */
export function decodeHybridRuns(
  cursor: ByteCursor, bitWidth: number, output: Uint32Array, byteLength?: number, bound?: LevelBound,
): void {
  let length = byteLength
  if (length === undefined) {
    requireBytes(cursor, cursor.offset, 4, 'hybrid length prefix')
    length = cursor.view.getUint32(cursor.offset, true)
    cursor.offset += 4
  } else if (!(Number.isInteger(length) && length >= 0)) {
    throw new Error(`parquet hybrid byte length ${length} out of range`)
  }
  const start = cursor.offset
  const limit = Math.min(start + length, cursor.view.byteLength)
  const total = output.length
  const bytes = cursorBytes(cursor)
  const max = bound === undefined ? Infinity : bound.max
  // Bit-packed values fit their width: only a maximum below the width's own is looked for in them.
  const packedMayExceed = max < 2 ** bitWidth - 1
  let position = 0
  while (position < total) {
    if (cursor.offset >= limit) {
      throw new Error(`parquet hybrid runs of ${length} bytes end after ${position} of ${total} values`)
    }
    const header = readUnsignedVarint32(cursor) >>> 0
    if ((header & 1) === 0) {
      const count = header >>> 1
      fillRepeatedRun(cursor, count, bitWidth, output, position, limit)
      if (count > 0 && position < total && output[position] > max) throw levelAboveBound(bound!, output[position])
      position += count
    } else {
      const from = position
      position = bitRun(cursor, bytes, header, bitWidth, output, position, limit)
      if (packedMayExceed) requireAtMost(output, from, position, bound!)
    }
  }
  cursor.offset = start + length
}

function requireAtMost(output: Uint32Array, from: number, to: number, bound: LevelBound): void {
  const { max } = bound
  for (let i = from; i < to; i++) if (output[i] > max) throw levelAboveBound(bound, output[i])
}

function levelAboveBound({ max, name }: LevelBound, value: number): Error {
  return new Error(`parquet ${name} ${value} exceeds the column's maximum of ${max}`)
}

/**
 * One RLE run: its value, in whole bytes and not masked, stored `count` times (never past the
 * end). The value's bytes must end by `limit` (the cursor's end when not given).
 */
export function fillRepeatedRun(
  cursor: ByteCursor, count: number, bitWidth: number, output: Uint32Array, position: number,
  limit = cursor.view.byteLength,
): void {
  const width = (bitWidth + 7) >>> 3
  const { view, offset } = cursor
  if (offset + width > limit) throw new Error(`parquet rle run value of ${width} bytes at offset ${offset} out of range`)
  // Only the low four bytes reach a 32-bit entry; a wider (invalid) width still consumes its bytes.
  let value = 0
  for (let i = 0, n = width < 4 ? width : 4; i < n; i++) value += view.getUint8(offset + i) * 2 ** (8 * i)
  cursor.offset = offset + width
  const end = Math.min(position + count, output.length)
  if (end > position) output.fill(value, position, end)
}

/** One bit-packed run of (header >> 1) groups of 8 values; returns the new output position. */
export function unpackBitRun(
  cursor: ByteCursor, header: number, bitWidth: number, output: Uint32Array, position: number,
): number {
  return bitRun(cursor, cursorBytes(cursor), header, bitWidth, output, position)
}

function bitRun(
  cursor: ByteCursor, bytes: Uint8Array, header: number, bitWidth: number, output: Uint32Array, position: number,
  limit = cursor.view.byteLength,
): number {
  const groups = header >>> 1
  const { offset } = cursor
  const available = limit - offset
  if (bitWidth > 0 && available <= 0) throw new Error(`parquet bitpack offset ${offset} out of range`)
  const values = Math.min(groups * 8, output.length - position)
  if (values <= 0) {
    cursor.offset = offset + groups * bitWidth
    return position
  }
  if (packedByteLength(values, bitWidth) > available) throw new Error(`parquet bitpack offset ${offset} out of range`)
  unpackBits(bytes, offset, bitWidth, output, position, values)
  cursor.offset = offset + groups * bitWidth
  return position + values
}
