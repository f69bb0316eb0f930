import type { ColumnValue } from '../../access/index.js'
import { runInSteps } from '../../schedule.js'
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

/** The keys already made for a list as it is now, or undefined where it has none or has grown since. */
function knownNumericKeys(values: ArrayLike<ColumnValue>): NumericKeys | null | undefined {
  let known = (values as KeyedList)[keysSlot]
  if (known === undefined) known = keysOfFrozenList.get(values)
  return known !== undefined && (known === null || known.keys.length === values.length) ? known : undefined
}

function keepNumericKeys(values: ArrayLike<ColumnValue>, made: NumericKeys | null): void {
  if (Object.isExtensible(values)) {
    Object.defineProperty(values, keysSlot, { value: made, writable: true, configurable: true })
  } else {
    keysOfFrozenList.set(values, made)
  }
}

/** The numeric keys of a value list, or null when its values need the general comparison. */
export function numericKeys(values: ArrayLike<ColumnValue>): NumericKeys | null {
  const known = knownNumericKeys(values)
  if (known !== undefined) return known
  const steps = numericKeySteps(values)
  let step = steps.next()
  while (!step.done) step = steps.next()
  keepNumericKeys(values, step.value)
  return step.value
}

/**
 * Rows keyed between two yields to the page while keys are made ahead of a sort: a few ms each,
 * where the whole 5,000,000-row column at once held the page for some hundred ms.
 */
export const numericKeyStepRows = 500_000

/**
 * Makes the numeric keys of a column ahead of its sort, yielding to the page between steps so that
 * input runs and a superseded run stops within one step; only finished keys are kept. Gives the
 * keys (null where the column has none), or undefined when the run went stale first.
 */
export async function prepareNumericKeys(
  values: ArrayLike<ColumnValue>, isStale: () => boolean,
): Promise<NumericKeys | null | undefined> {
  const known = knownNumericKeys(values)
  if (known !== undefined) return known
  const made = await runInSteps(numericKeySteps(values), isStale)
  if (made !== undefined) keepNumericKeys(values, made)
  return made
}

// What `keyRows` gives once a value needs the general comparison.
const kindMixed = -1

/** Makes the keys in one pass over the rows, pausing (a bare `yield`) after every `numericKeyStepRows` rows. */
function* numericKeySteps(values: ArrayLike<ColumnValue>): Generator<void, NumericKeys | null> {
  const n = values.length
  // A column of texts, the kind most columns without keys hold, is told by its first value,
  // before 9 bytes a row are taken for keys that would be garbage at once.
  for (let r = 0; r < Math.min(n, numericKeyStepRows); r++) {
    const value = values[r]
    if (value === null || value === undefined) continue
    if (!hasNumericKind(value)) return null
    break
  }
  const keys = new Float64Array(n)
  const rank = new Uint8Array(n)
  let kind = kindNone
  for (let start = 0; start < n; start += numericKeyStepRows) {
    if (start > 0) yield
    kind = keyRows(values, keys, rank, start, Math.min(n, start + numericKeyStepRows), kind)
    if (kind === kindMixed) return null
  }
  return { keys, rank }
}

function hasNumericKind(value: NonNullable<ColumnValue>): boolean {
  const kind = typeof value
  return kind === 'number' || kind === 'bigint' || kind === 'boolean' || value instanceof Date
}

/** Keys rows start..end − 1 after rows of `kind`: the kind of all of them, or `kindMixed`. */
function keyRows(values: ArrayLike<ColumnValue>, keys: Float64Array, rank: Uint8Array, start: number, end: number, kind: number): number {
  for (let r = start; r < end; r++) {
    const value = values[r]
    if (value === null || value === undefined) {
      rank[r] = rankMissing
      continue
    }
    switch (typeof value) {
      case 'number':
        if (kind !== kindNumber && kind !== kindNone) return kindMixed
        kind = kindNumber
        keys[r] = value
        break
      case 'bigint':
        if (kind !== kindBigint && kind !== kindNone) return kindMixed
        if (value > maxExact || value < minExact) return kindMixed
        kind = kindBigint
        keys[r] = Number(value)
        break
      case 'boolean':
        if (kind !== kindBoolean && kind !== kindNone) return kindMixed
        kind = kindBoolean
        keys[r] = value ? 1 : 0
        break
      default:
        if (!(value instanceof Date) || (kind !== kindDate && kind !== kindNone)) return kindMixed
        kind = kindDate
        keys[r] = value.getTime()
    }
    if (keys[r] !== keys[r]) rank[r] = rankNaN
  }
  return kind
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
