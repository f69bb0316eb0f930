// Bit-packed values, least significant bit first: value i is the `width` bits starting at bit
// i × width of the packed bytes. Shared by the hybrid runs and the delta miniblocks.

const pow2: number[] = Array.from({ length: 65 }, (_, i) => 2 ** i)

/** Widths up to this unpack through a 32-bit accumulator (pending bits + a byte stay below 32). */
const accumulatorWidthLimit = 24

/**
 * Stores `count` unpacked values from `start` (a byte index of `bytes`) into `output` from
 * `position` on. Values wider than 32 bits keep their low 32 bits. Reads exactly the bytes that
 * hold those values; the caller has checked that they lie in `bytes`.
 */
export function unpackBits(
  bytes: Uint8Array, start: number, width: number, output: Uint32Array, position: number, count: number,
): void {
  const end = position + count
  if (width === 0) {
    output.fill(0, position, end)
    return
  }
  if (width === 8) {
    output.set(bytes.subarray(start, start + count), position)
    return
  }
  if (width <= accumulatorWidthLimit) {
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
    return
  }
  const limit = start + packedByteLength(count, width)
  const low = width < 32 ? width : 32
  for (let i = position, bit = 0; i < end; i++, bit += width) {
    output[i] = bitsAt(bytes, start, bit, low, limit)
  }
}

/** For widths above 32: stores bits 32 and up of each of `count` values (the high word). */
export function unpackHighBits(
  bytes: Uint8Array, start: number, width: number, output: Uint32Array, position: number, count: number,
): void {
  const end = position + count
  if (width <= 32) {
    output.fill(0, position, end)
    return
  }
  const limit = start + packedByteLength(count, width)
  const high = width < 64 ? width - 32 : 32
  for (let i = position, bit = 32; i < end; i++, bit += width) {
    output[i] = bitsAt(bytes, start, bit, high, limit)
  }
}

/** Bytes that hold `count` packed values of `width` bits. */
export function packedByteLength(count: number, width: number): number {
  return Math.ceil((count * width) / 8)
}

/** The `width` (at most 32) bits at bit `bit` after byte `start`, reading no byte at or past `limit`. */
function bitsAt(bytes: Uint8Array, start: number, bit: number, width: number, limit: number): number {
  const at = start + Math.floor(bit / 8)
  const shift = bit % 8
  let word = 0
  for (let k = 0; k < 5 && at + k < limit; k++) word += bytes[at + k] * pow2[8 * k]
  return Math.floor(word / pow2[shift]) % pow2[width]
}
