// Up to six bytes (48 bits) the sum is exact in a double, so the common narrow decimals skip big integers.
const exactNumberBytes = 6
// The largest double is below 2^1024: beyond 129 significant bytes a decimal cannot be finite.
const maxFiniteBytes = 129
// Integers up to 2^53 and powers of ten up to 10^22 are exact doubles: one division or product of
// two of them is rounded once, to the double nearest the exact result.
const maxExactInteger = 2 ** 53
const maxExactBigint = 2n ** 53n
const exactPowersOfTen = Array.from({ length: 23 }, (_, k) => Number(`1e${k}`))

/**
 * A big-endian two's-complement integer of any width, exactly: a number while it is exact in a
 * double (six significant bytes or fewer), else a big integer; an infinity past every finite double.
 */
export function unscaledFromBytes(bytes: Uint8Array): number | bigint {
  const length = bytes.length
  if (length === 0) return 0
  if (length <= exactNumberBytes) return exactNumber(bytes, 0, bytes[0] & 0x80 ? 2 ** (8 * length) : 0)
  // Past 2^1024 every value is an infinity; a hostile length must not cost quadratic big-integer work.
  const negative = (bytes[0] & 0x80) !== 0
  const extension = negative ? 0xff : 0x00
  let first = 0
  while (first < length - 1 && bytes[first] === extension) first++
  const significant = length - first
  if (significant > maxFiniteBytes) return negative ? -Infinity : Infinity
  // Leading sign-extension bytes change nothing, so a wide column of small values stays in numbers.
  if (significant <= exactNumberBytes) return exactNumber(bytes, first, negative ? 2 ** (8 * significant) : 0)
  // Fold whole 32-bit words of the rest, then its last bytes.
  let value = 0n
  let i = first
  for (; i + 4 <= length; i += 4) {
    const word = ((bytes[i] << 24) | (bytes[i + 1] << 16) | (bytes[i + 2] << 8) | bytes[i + 3]) >>> 0
    value = (value << 32n) | BigInt(word)
  }
  for (; i < length; i++) value = (value << 8n) | BigInt(bytes[i])
  if (negative) value -= 1n << BigInt(8 * significant)
  return value
}

/** The unsigned value of bytes `first` to the end, less `offset`. */
function exactNumber(bytes: Uint8Array, first: number, offset: number): number {
  let value = 0
  for (let i = first; i < bytes.length; i++) value = value * 256 + bytes[i]
  return value - offset
}

/** A big-endian two's-complement integer of any width, rounded once to the nearest double. */
export function decimalFromBytes(bytes: Uint8Array): number {
  return Number(unscaledFromBytes(bytes))
}

/**
 * The decimal's value, unscaled × 10^−scale, as the double nearest the exact value. With an exact
 * unscaled integer and power of ten one division does it (123456789 at scale 4 is 12345.6789, where
 * multiplying by the inexact 10^−4 gives 12345.678899999999); otherwise the exact digits are parsed,
 * which also rounds once (converting a wide integer to a double first would round twice).
 */
export function scaleDecimal(unscaled: number | bigint, scale: number): number {
  let value: number
  if (typeof unscaled === 'bigint') {
    if (unscaled < -maxExactBigint || unscaled > maxExactBigint) return Number(`${unscaled}e${-scale}`)
    value = Number(unscaled)
  } else {
    value = unscaled
  }
  if (Math.abs(value) <= maxExactInteger) {
    if (scale >= 0 && scale < exactPowersOfTen.length) return value / exactPowersOfTen[scale]
    if (scale < 0 && -scale < exactPowersOfTen.length) return value * exactPowersOfTen[-scale]
  }
  // Integers print as their exact digits through a big integer; anything else (no writer's) as it is.
  if (!Number.isInteger(value)) return value / 10 ** scale
  return Number(`${BigInt(value)}e${-scale}`)
}
