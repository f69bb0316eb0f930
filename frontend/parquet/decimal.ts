// Up to six bytes (48 bits) the sum is exact in a double, so the common narrow decimals skip big integers.
const exactNumberBytes = 6
// The largest double is below 2^1024: beyond 129 significant bytes a decimal cannot be finite.
const maxFiniteBytes = 129

/** A big-endian two's-complement integer of any width, rounded once to the nearest double. */
export function decimalFromBytes(bytes: Uint8Array): number {
  const length = bytes.length
  if (length === 0) return 0
  if (length <= exactNumberBytes) {
    let value = 0
    for (let i = 0; i < length; i++) value = value * 256 + bytes[i]
    return bytes[0] & 0x80 ? value - 2 ** (8 * length) : value
  }
  // Past 2^1024 every value is an infinity; a hostile length must not cost quadratic big-integer work.
  const negative = (bytes[0] & 0x80) !== 0
  const extension = negative ? 0xff : 0x00
  let first = 0
  while (first < length - 1 && bytes[first] === extension) first++
  if (length - first > maxFiniteBytes) return negative ? -Infinity : Infinity
  // Leading sign-extension bytes change nothing: fold whole 32-bit words of the rest, then its last bytes.
  let value = 0n
  let i = first
  for (; i + 4 <= length; i += 4) {
    const word = ((bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3]) >>> 0
    value = (value << 32n) | BigInt(word)
  }
  for (; i < length; i++) value = (value << 8n) | BigInt(bytes[i])
  if (negative) value -= 1n << BigInt(8 * (length - first))
  return Number(value)
}

/**
 * The decimal's value: unscaled × 10^−scale. Dividing by the exact power of ten rounds once, so
 * 123456789 at scale 4 is 12345.6789, where multiplying by the inexact 10^−4 gives 12345.678899999999.
 */
export function scaleDecimal(unscaled: number, scale: number): number {
  return scale > 0 ? unscaled / 10 ** scale : unscaled * 10 ** -scale
}
