import type { ColumnValue } from '../../access/index.js'
import type { RowKeySource } from './radixSort.js'

/**
 * A value list recast as doubles that order the rows exactly as `compareCells` orders the values:
 * possible when every present value is a number, every one a big integer of at most 53 bits,
 * every one a boolean or every one a date-time. Each row has a rank, and only rows of rank
 * `rankNumber` compare by key: NaN and invalid date-times come after every number, as one value,
 * and missing values after those.
 */
export interface NumericKeys {
  keys: Float64Array
  rank: Uint8Array
}

export const rankNumber = 0
export const rankNaN = 1
export const rankMissing = 2

/** The order of rows i and j by their numeric keys, as `compareCells` orders their values. */
export function keyOrder(numeric: NumericKeys, i: number, j: number): number {
  const { rank, keys } = numeric
  const a = rank[i]
  const b = rank[j]
  if (a !== b) return a - b
  if (a !== rankNumber) return 0
  const x = keys[i]
  const y = keys[j]
  return x < y ? -1 : x > y ? 1 : 0
}

// Lists are whole-column reads, never changed once read; a list that has grown is keyed again.
// The keys ride on the list itself, where a sort finds them faster than in a table and where they
// go when the list goes; a list that takes no property keeps them in a weak table instead.
const keysSlot = Symbol('numericKeys')
const keysOfFrozenList = new WeakMap<ArrayLike<ColumnValue>, NumericKeys | null>()

interface KeyedList {
  [keysSlot]?: NumericKeys | null
}

const kindNone = 0
const kindNumber = 1
const kindBigint = 2
const kindBoolean = 3
const kindDate = 4

/** The numeric keys of a value list, or null when its values need the general comparison. */
export function numericKeys(values: ArrayLike<ColumnValue>): NumericKeys | null {
  let known = (values as KeyedList)[keysSlot]
  if (known === undefined) known = keysOfFrozenList.get(values)
  if (known !== undefined && (known === null || known.keys.length === values.length)) return known
  const made = makeNumericKeys(values)
  if (Object.isExtensible(values)) {
    Object.defineProperty(values, keysSlot, { value: made, writable: true, configurable: true })
  } else {
    keysOfFrozenList.set(values, made)
  }
  return made
}

function makeNumericKeys(values: ArrayLike<ColumnValue>): NumericKeys | null {
  const n = values.length
  const keys = new Float64Array(n)
  const rank = new Uint8Array(n)
  let kind = kindNone
  for (let r = 0; r < n; r++) {
    const value = values[r]
    if (value === null || value === undefined) {
      rank[r] = rankMissing
      continue
    }
    switch (typeof value) {
      case 'number':
        if (kind !== kindNumber && kind !== kindNone) return null
        kind = kindNumber
        keys[r] = value
        break
      case 'bigint':
        if (kind !== kindBigint && kind !== kindNone) return null
        if (value > maxExact || value < minExact) return null
        kind = kindBigint
        keys[r] = Number(value)
        break
      case 'boolean':
        if (kind !== kindBoolean && kind !== kindNone) return null
        kind = kindBoolean
        keys[r] = value ? 1 : 0
        break
      default:
        if (!(value instanceof Date) || (kind !== kindDate && kind !== kindNone)) return null
        kind = kindDate
        keys[r] = value.getTime()
    }
    if (keys[r] !== keys[r]) rank[r] = rankNaN
  }
  return { keys, rank }
}

const maxExact = BigInt(Number.MAX_SAFE_INTEGER)
const minExact = -maxExact

/**
 * Radix keys of numeric keys: the values themselves, −0 read as 0, NaN and missing values as
 * +Infinity (ties of infinite keys go to the comparator, which tells them apart by rank).
 */
export function doubleKeySource(numeric: NumericKeys): RowKeySource {
  const { keys, rank } = numeric
  return {
    fill(rows, start, end, sortKeys) {
      for (let k = start; k < end; k++) {
        const r = rows[k]
        sortKeys[k] = rank[r] !== rankNumber ? Infinity : keys[r] + 0
      }
    },
  }
}
