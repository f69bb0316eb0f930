import type { ByteCursor } from './cursor.js'
import { cursorBytes, requireBytes, requireCount } from './encodings.js'
import { packedByteLength, unpackBits, unpackHighBits } from './bitpack.js'
import { readSignedVarint64, readUnsignedVarint32 } from './thrift.js'

/** Values unpacked per step into the scratch words; a multiple of 8, so each step starts on a byte. */
const unpackChunk = 1024

// The 64-bit output is written as pairs of 32-bit words over the same memory.
const lowWord = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1 ? 0 : 1
const highWord = 1 - lowWord

/**
 * DELTA_BINARY_PACKED: fills the first `count` entries of `output`, wrapping exactly modulo 2^32
 * or 2^64 by the output's width. Leaves the cursor after the last miniblock that held a value.
 */
export function decodeDeltaIntegers(cursor: ByteCursor, count: number, output: Int32Array | BigInt64Array): void {
  requireCount(count)
  const blockSize = readUnsignedVarint32(cursor) >>> 0
  const miniblocks = readUnsignedVarint32(cursor) >>> 0
  readUnsignedVarint32(cursor) // the stored total: the caller's count governs
  const first = readSignedVarint64(cursor)
  if (count === 0) return
  const perMiniblock = blockSize / miniblocks
  if (count > 1 && !(Number.isInteger(perMiniblock) && perMiniblock > 0)) {
    throw new Error(`parquet delta block of ${blockSize} values in ${miniblocks} miniblocks is invalid`)
  }
  if (output instanceof Int32Array) decodeInto32(cursor, count, output, first, miniblocks, perMiniblock)
  else decodeInto64(cursor, count, output, first, miniblocks, perMiniblock)
}

function decodeInto32(
  cursor: ByteCursor, count: number, output: Int32Array, first: bigint, miniblocks: number, perMiniblock: number,
): void {
  const bytes = cursorBytes(cursor)
  const scratch = new Uint32Array(Math.min(unpackChunk, perMiniblock, count))
  let value = Number(BigInt.asIntN(32, first))
  output[0] = value
  let produced = 1
  while (produced < count) {
    const minDelta = Number(BigInt.asIntN(32, readSignedVarint64(cursor)))
    const widthsAt = cursor.offset
    requireBytes(cursor, widthsAt, miniblocks, 'delta miniblock widths')
    let offset = widthsAt + miniblocks
    for (let m = 0; m < miniblocks && produced < count; m++) {
      const width = bytes[widthsAt + m]
      const take = Math.min(perMiniblock, count - produced)
      requireBytes(cursor, offset, packedByteLength(take, width), 'delta miniblock')
      for (let done = 0; done < take; done += unpackChunk) {
        const n = Math.min(unpackChunk, take - done)
        unpackBits(bytes, offset + (done / 8) * width, width, scratch, 0, n)
        for (let i = 0; i < n; i++) {
          value = (value + minDelta + scratch[i]) | 0
          output[produced++] = value
        }
      }
      offset += packedByteLength(perMiniblock, width)
    }
    cursor.offset = offset
  }
}

function decodeInto64(
  cursor: ByteCursor, count: number, output: BigInt64Array, first: bigint, miniblocks: number, perMiniblock: number,
): void {
  const bytes = cursorBytes(cursor)
  const words = new Int32Array(output.buffer, output.byteOffset, output.length * 2)
  const size = Math.min(unpackChunk, perMiniblock, count)
  const low = new Uint32Array(size)
  const high = new Uint32Array(size)
  let lo = Number(BigInt.asUintN(32, first))
  let hi = Number(BigInt.asIntN(32, first >> 32n))
  words[lowWord] = lo
  words[highWord] = hi
  let produced = 1
  while (produced < count) {
    const minDelta = readSignedVarint64(cursor)
    const minLo = Number(BigInt.asUintN(32, minDelta))
    const minHi = Number(BigInt.asIntN(32, minDelta >> 32n))
    const widthsAt = cursor.offset
    requireBytes(cursor, widthsAt, miniblocks, 'delta miniblock widths')
    let offset = widthsAt + miniblocks
    for (let m = 0; m < miniblocks && produced < count; m++) {
      const width = bytes[widthsAt + m]
      const take = Math.min(perMiniblock, count - produced)
      requireBytes(cursor, offset, packedByteLength(take, width), 'delta miniblock')
      for (let done = 0; done < take; done += unpackChunk) {
        const n = Math.min(unpackChunk, take - done)
        const at = offset + (done / 8) * width
        unpackBits(bytes, at, width, low, 0, n)
        unpackHighBits(bytes, at, width, high, 0, n)
        for (let i = 0; i < n; i++) {
          const sum = lo + minLo + low[i]
          lo = sum >>> 0
          hi = (hi + minHi + high[i] + (sum - lo) / 4294967296) | 0
          const w = 2 * produced++
          words[w + lowWord] = lo
          words[w + highWord] = hi
        }
      }
      offset += packedByteLength(perMiniblock, width)
    }
    cursor.offset = offset
  }
}

/** DELTA_LENGTH_BYTE_ARRAY: `count` lengths, then the values' bytes back to back, as views. */
export function decodeDeltaLengthBytes(cursor: ByteCursor, count: number, output: Uint8Array[]): void {
  requireCount(count)
  const lengths = new Int32Array(count)
  decodeDeltaIntegers(cursor, count, lengths)
  const { view } = cursor
  let offset = cursor.offset
  for (let i = 0; i < count; i++) {
    const length = lengths[i]
    requireBytes(cursor, offset, length, 'delta length byte array value')
    output[i] = new Uint8Array(view.buffer, view.byteOffset + offset, length)
    offset += length
  }
  cursor.offset = offset
}

/**
 * DELTA_BYTE_ARRAY: each value is the first prefix-length bytes of the previous value, then its
 * suffix. A value without a prefix is a view of its suffix; values with one share a new buffer.
 */
export function decodeDeltaPrefixBytes(cursor: ByteCursor, count: number, output: Uint8Array[]): void {
  requireCount(count)
  const prefixes = new Int32Array(count)
  decodeDeltaIntegers(cursor, count, prefixes)
  const suffixes = new Int32Array(count)
  decodeDeltaIntegers(cursor, count, suffixes)
  if (count > 0 && prefixes[0] !== 0) {
    throw new Error(`parquet delta byte array first value has prefix length ${prefixes[0]}`)
  }
  // Every length is settled before anything is allocated. A prefix longer than the previous value
  // is padded with zero bytes; those are limited in total to the page's own size, so no value can
  // be made larger than what the page could describe.
  const { view } = cursor
  let suffixBytes = 0
  let ownedBytes = 0
  let padding = 0
  let previous = 0
  for (let i = 0; i < count; i++) {
    const prefix = prefixes[i]
    const suffix = suffixes[i]
    if (prefix < 0 || suffix < 0) throw new Error(`parquet delta byte array length ${prefix < 0 ? prefix : suffix} out of range`)
    suffixBytes += suffix
    if (prefix > 0) ownedBytes += prefix + suffix
    if (prefix > previous) padding += prefix - previous
    previous = prefix + suffix
  }
  requireBytes(cursor, cursor.offset, suffixBytes, 'delta byte array suffixes')
  if (padding > view.byteLength) throw new Error(`parquet delta byte array prefixes of ${padding} missing bytes out of range`)

  const bytes = cursorBytes(cursor)
  const owned = new Uint8Array(ownedBytes)
  let at = 0
  let offset = cursor.offset
  let last = bytes.subarray(0, 0)
  for (let i = 0; i < count; i++) {
    const prefix = prefixes[i]
    const suffix = suffixes[i]
    let value: Uint8Array
    if (prefix === 0) {
      value = new Uint8Array(view.buffer, view.byteOffset + offset, suffix)
    } else {
      value = owned.subarray(at, at + prefix + suffix)
      const kept = prefix < last.length ? prefix : last.length
      for (let k = 0; k < kept; k++) value[k] = last[k]
      for (let k = 0; k < suffix; k++) value[prefix + k] = bytes[offset + k]
      at += prefix + suffix
    }
    offset += suffix
    output[i] = value
    last = value
  }
  cursor.offset = offset
}
