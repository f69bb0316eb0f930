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

/**
 * Orders two cell values by sign: missing values after everything else, like kinds by value
 * (NaN and invalid date-times after the others of their kind), everything else by the collation
 * of the plain texts.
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
  return collator.compare(plainText(a), plainText(b))
}
