import { int96ToNanos } from './int96.js'

function int96(julianDay: bigint, nanos: bigint): bigint {
  return (julianDay << 64n) | nanos
}

describe('int96ToNanos', () => {
  it.each([
    [2_440_588n, 0n, 0n],
    [2_440_589n, 1_000_000n, 86_400_001_000_000n],
    [2_440_587n, 86_399_999_999_999n, -1n],
    // The largest nanosecond count fits exactly: no rounding through a double.
    [2_440_588n, (1n << 64n) - 1n, (1n << 64n) - 1n],
  ])('Julian day %d with %d ns gives %d', (day, nanos, expected) => {
    expect(int96ToNanos(int96(day, nanos))).toBe(expected)
  })

  it('takes a negative high word as a day before the Julian epoch', () => {
    expect(int96ToNanos(-1n << 64n)).toBe((-1n - 2_440_588n) * 86_400_000_000_000n)
  })
})
