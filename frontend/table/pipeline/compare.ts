import { type ColumnValue, plainText } from '../access/index.js'

// Made once: a collator is costly to build and the fallback runs inside sorts.
export const collator = new Intl.Collator()

/**
 * Orders two doubles by sign, NaN after every number as one value: a difference would answer
 * NaN, which orders nothing and leaves a sort's result around it unfixed.
 */
function compareNumbers(a: number, b: number): number {
  if (a < b) return -1
  if (a > b) return 1
  if (a === b) return 0
  return a === a ? -1 : b === b ? 1 : 0
}

/** A number against a big integer, exactly by value; NaN after both. */
function compareNumeric(a: number | bigint, b: number | bigint): number {
  if (a !== a) return b !== b ? 0 : 1
  if (b !== b) return -1
  return a < b ? -1 : a > b ? 1 : 0
}

// The ranks of the kinds, in the order kinds go in a column that mixes them (a JSON or Variant
// column): numbers and big integers share one, as they compare by value.
const rankBoolean = 0
const rankNumber = 1
const rankDate = 2
const rankText = 3
const rankBytes = 4
const rankList = 5
const rankRecord = 6

function kindRank(value: NonNullable<ColumnValue>): number {
  switch (typeof value) {
    case 'boolean': return rankBoolean
    case 'number':
    case 'bigint': return rankNumber
    case 'string': return rankText
  }
  if (value instanceof Date) return rankDate
  if (value instanceof Uint8Array) return rankBytes
  return Array.isArray(value) ? rankList : rankRecord
}

/**
 * Orders two cell values by sign, one total order over every kind: missing values after
 * everything else; values of different kinds by the rank of their kind (booleans, numbers,
 * date-times, texts, bytes, lists, records), since their plain texts would order 10 before
 * "5" before 9 before 10; like kinds by value (NaN and invalid date-times after the others of
 * their kind), texts and the nested kinds by the collation of their plain texts.
 */
export function compareCells(a: ColumnValue, b: ColumnValue): number {
  if (a === null || a === undefined) return b === null || b === undefined ? 0 : 1
  if (b === null || b === undefined) return -1
  const kind = typeof a
  if (kind === typeof b) {
    if (kind === 'number') return compareNumbers(a as number, b as number)
    if (kind === 'string') return a === b ? 0 : collator.compare(a as string, b as string)
    if (kind === 'bigint') return a < b ? -1 : a > b ? 1 : 0
    if (kind === 'boolean') return Number(a) - Number(b)
    if (a instanceof Date && b instanceof Date) return compareNumbers(a.getTime(), b.getTime())
  }
  const rank = kindRank(a)
  const other = kindRank(b)
  if (rank !== other) return rank - other
  if (rank === rankNumber) return compareNumeric(a as number | bigint, b as number | bigint)
  return collator.compare(plainText(a), plainText(b))
}

/**
 * Of two values that share a value key (the number 10 and the text 10), the one that orders
 * first: the one a group or a value list keeps for them, so that where it stands does not hang
 * on which of them the rows bring first.
 */
export function leastOf(kept: ColumnValue, value: ColumnValue): ColumnValue {
  // Values of one scalar kind, or two date-times, that share a key are equal.
  if (typeof value === typeof kept && (typeof value !== 'object' || value === null)) return kept
  if (value instanceof Date && kept instanceof Date) return kept
  return compareCells(value, kept) < 0 ? value : kept
}
