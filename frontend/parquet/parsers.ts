import type { ColumnValue } from './columnValue.js'
import { cursorOver } from './cursor.js'
import { readWkbGeometry } from './wkb.js'

/** The conversion hooks that turn raw numbers and bytes into date-times, text and geometry. */
export interface ValueParsers {
  timestampFromMilliseconds(millis: bigint | number): ColumnValue
  timestampFromMicroseconds(micros: bigint): ColumnValue
  timestampFromNanoseconds(nanos: bigint): ColumnValue
  dateFromDays(days: number): ColumnValue
  stringFromBytes(bytes: Uint8Array | undefined): ColumnValue
  geometryFromBytes(bytes: Uint8Array | undefined): ColumnValue
  geographyFromBytes(bytes: Uint8Array | undefined): ColumnValue
}

const millisPerDay = 86_400_000
// The date-time range: beyond it a count gives an invalid date-time.
const maxMillis = 8_640_000_000_000_000

// Not fatal: malformed sequences become U+FFFD. A leading U+FEFF is part of the stored text and is
// kept: a cell shows every character of its string.
const utf8 = new TextDecoder('utf-8', { ignoreBOM: true })

/** The date-time at a whole millisecond count, invalid beyond the range a date-time can hold. */
function dateTimeAt(millis: number): Date {
  return new Date(Math.abs(millis) > maxMillis ? NaN : millis)
}

/**
 * Count ÷ per, rounded down: an instant before 1970 falls in the millisecond that begins at or
 * before it, as it does after 1970 (−1 µs is in the last millisecond of 1969, not in the first of 1970).
 */
function floorDivide(count: bigint, per: bigint): bigint {
  const quotient = count / per
  return count % per < 0n ? quotient - 1n : quotient
}

function geometryFrom(bytes: Uint8Array | undefined): ColumnValue {
  return bytes === undefined ? undefined : readWkbGeometry(cursorOver(bytes))
}

export const builtInParsers: ValueParsers = {
  timestampFromMilliseconds(millis) {
    // Date truncates a fractional count toward zero itself.
    return dateTimeAt(Number(millis))
  },
  timestampFromMicroseconds(micros) {
    // Divided on the big integer before the one rounding to a double.
    return dateTimeAt(Number(floorDivide(micros, 1000n)))
  },
  timestampFromNanoseconds(nanos) {
    return dateTimeAt(Number(floorDivide(nanos, 1_000_000n)))
  },
  dateFromDays(days) {
    return dateTimeAt(days * millisPerDay)
  },
  stringFromBytes(bytes) {
    return bytes === undefined ? undefined : utf8.decode(bytes)
  },
  geometryFromBytes: geometryFrom,
  geographyFromBytes: geometryFrom,
}

/** The built-in hooks with each hook the caller names put in place of the built-in one. */
export function parsersInForce(parsers?: Partial<ValueParsers>): ValueParsers {
  if (!parsers) return builtInParsers
  const merged: ValueParsers = { ...builtInParsers }
  for (const name of Object.keys(builtInParsers) as (keyof ValueParsers)[]) {
    const hook = parsers[name]
    if (typeof hook === 'function') (merged as unknown as Record<string, unknown>)[name] = hook
  }
  return merged
}
