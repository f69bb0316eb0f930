// Julian day number of 1970-01-01.
const unixEpochJulianDay = 2_440_588n
const nanosPerDay = 86_400_000_000_000n
const low64Bits = (1n << 64n) - 1n

/** An INT96 timestamp (Julian day in the high bits, nanoseconds of the day in the low 64) as nanoseconds since the epoch. */
export function int96ToNanos(value: bigint): bigint {
  const julianDay = value >> 64n
  const nanosOfDay = value & low64Bits
  return (julianDay - unixEpochJulianDay) * nanosPerDay + nanosOfDay
}
