// Bit-packed values, least significant bit first: value i is the `width` bits starting at bit
// i × width of the packed bytes. Shared by the hybrid runs and the delta miniblocks.

/** Widths up to this unpack through a 32-bit accumulator (pending bits + a byte stay below 32). */
const accumulatorWidthLimit = 24

/**
 * Stores `count` unpacked values from `start` (a byte index of `bytes`) into `output` from
 * `position` on. Values wider than 32 bits keep their low 32 bits. The caller has checked that
 * the bytes holding those values lie in `bytes`.
 */
export function unpackBits(
  bytes: Uint8Array, start: number, width: number, output: Uint32Array, position: number, count: number,
): void {
  const end = position + count
  if (width === 0) {
    output.fill(0, position, end)
  } else if (width === 1) {
    // Levels and booleans: a whole byte's eight values at a time.
    let i = position
    let p = start
    for (; i + 8 <= end; i += 8) {
      const b = bytes[p++]
      output[i] = b & 1
      output[i + 1] = (b >>> 1) & 1
      output[i + 2] = (b >>> 2) & 1
      output[i + 3] = (b >>> 3) & 1
      output[i + 4] = (b >>> 4) & 1
      output[i + 5] = (b >>> 5) & 1
      output[i + 6] = (b >>> 6) & 1
      output[i + 7] = b >>> 7
    }
    for (let b = bytes[p], k = 0; i < end; i++, k++) output[i] = (b >>> k) & 1
  } else if (width === 8) {
    output.set(bytes.subarray(start, start + count), position)
  } else if (width <= accumulatorWidthLimit) {
    const mask = (1 << width) - 1
    let acc = 0
    let accBits = 0
    let p = start
    for (let i = position; i < end; i++) {
      while (accBits < width) {
        acc |= bytes[p++] << accBits
        accBits += 8
      }
      output[i] = acc & mask
      acc >>>= width
      accBits -= width
    }
  } else {
    unpackWords(bytes, start, 0, width, width < 32 ? width : 32, output, position, count)
  }
}

/** For widths above 32: stores bits 32 and up of each of `count` values (the high word). */
export function unpackHighBits(
  bytes: Uint8Array, start: number, width: number, output: Uint32Array, position: number, count: number,
): void {
  if (width <= 32) output.fill(0, position, position + count)
  else unpackWords(bytes, start + 4, 0, width, width < 64 ? width - 32 : 32, output, position, count)
}

/** Bytes that hold `count` packed values of `width` bits. */
export function packedByteLength(count: number, width: number): number {
  return Math.ceil((count * width) / 8)
}

/**
 * Reads `bits` (at most 32) bits every `width` bits through a five-byte window. The window may
 * reach up to four bytes past the packed values; bits read there are masked off, and reads past
 * the end of `bytes` give zero.
 */
function unpackWords(
  bytes: Uint8Array, start: number, shift: number, width: number, bits: number,
  output: Uint32Array, position: number, count: number,
): void {
  const mask = bits === 32 ? -1 : (1 << bits) - 1
  const end = position + count
  const last = bytes.length - 5
  let at = start
  let s = shift
  for (let i = position; i < end; i++) {
    let word: number
    if (at <= last) {
      word = (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> s
      if (s > 0) word |= bytes[at + 4] << (32 - s)
    } else {
      word = 0
      for (let k = 0; k < 5 && at + k < bytes.length; k++) word += bytes[at + k] * 2 ** (8 * k)
      word = Math.floor(word / 2 ** s) % 4294967296
    }
    output[i] = word & mask
    s += width
    at += s >>> 3
    s &= 7
  }
}
