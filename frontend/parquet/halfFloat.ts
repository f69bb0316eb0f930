/** An IEEE 754 binary16 value, little-endian; a missing byte counts as 0. */
export function halfFloatFromBytes(bytes: Uint8Array | undefined): number | undefined {
  if (!bytes) return undefined
  const h = ((bytes[1] ?? 0) << 8) | (bytes[0] ?? 0)
  const sign = h & 0x8000 ? -1 : 1
  const exponent = (h >> 10) & 0x1f
  const mantissa = h & 0x3ff
  if (exponent === 0) return sign * 2 ** -14 * (mantissa / 1024)
  if (exponent === 31) return mantissa ? NaN : sign * Infinity
  return sign * 2 ** (exponent - 15) * (1 + mantissa / 1024)
}
