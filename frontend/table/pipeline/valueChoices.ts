import { type ColumnValue, isMissing } from '../access/index.js'
import { leastOf } from './compare.js'
import { distinctValueLimit, distinctValues } from './group.js'
import { yieldByTimer } from '../schedule.js'
import { distinctKey, invalidDateIdentity } from './valueKey.js'

/**
 * What the value filter chooses from: the value list, every distinct value of the column where
 * they are few enough to keep, so that the filter can tell when the list shows only part of them,
 * and the column itself, which a search walks where they are not kept.
 */
export interface ValueChoices {
  /** The first `distinctValueLimit` distinct values in file order, sorted: the list shown. */
  values: ColumnValue[]
  /** Every distinct value (of each distinct key, the least) in the order first met; null past `distinctCountLimit`. */
  distinct: readonly ColumnValue[] | null
  /** The column's values, one per file row. */
  column: ArrayLike<ColumnValue>
}

/** Distinct values kept at most: their keys and values stay small beside the column whatever it holds. */
export const distinctCountLimit = 100_000
/** Rows counted between yields to the page. */
const rowsPerStep = 100_000

const missingKey = Symbol('missing')

/**
 * The key of a value when every present value of the column is of one kind: the value itself
 * (a date-time its time), which tells values apart as their distinct keys do, without making a
 * text for each row. Null for a value of another kind than `kind`.
 */
function sameKindKey(value: ColumnValue, kind: string): unknown {
  if (isMissing(value)) return missingKey
  if (value instanceof Date) {
    if (kind !== 'date') return null
    const time = value.getTime()
    return time === time ? time : invalidDateIdentity
  }
  return typeof value === kind ? value : null
}

function kindOf(value: ColumnValue): string | null {
  if (value instanceof Date) return 'date'
  const kind = typeof value
  return kind === 'object' ? null : kind
}

/**
 * The distinct values of the column by their keys, in the order first met, each the least of
 * the values that share its key (the first met where `sharedKeysAreEqual`), up to
 * `distinctCountLimit`, null past it, or undefined when `keyOf` meets a value it has no key for;
 * yields between steps of rows.
 */
async function distinctByKeys(
  values: ArrayLike<ColumnValue>,
  keyOf: (value: ColumnValue) => unknown,
  sharedKeysAreEqual: boolean,
): Promise<ColumnValue[] | null | undefined> {
  const keys = new Map<unknown, number>()
  const distinct: ColumnValue[] = []
  for (let start = 0; start < values.length; start += rowsPerStep) {
    if (start > 0) await yieldByTimer()
    const end = Math.min(values.length, start + rowsPerStep)
    for (let row = start; row < end; row++) {
      const value = values[row]
      const key = keyOf(value)
      if (key === null) return undefined
      const known = keys.get(key)
      if (known !== undefined) {
        if (!sharedKeysAreEqual) distinct[known] = leastOf(distinct[known], value)
        continue
      }
      if (keys.size === distinctCountLimit) return null
      keys.set(key, distinct.length)
      distinct.push(value)
    }
  }
  return distinct
}

async function allDistinct(values: ArrayLike<ColumnValue>): Promise<ColumnValue[] | null> {
  let kind: string | null = null
  for (let row = 0; row < values.length; row++) {
    if (isMissing(values[row])) continue
    kind = kindOf(values[row])
    break
  }
  if (kind !== null) {
    const sameKind = kind
    // Values of one kind that share a key are equal: no need to keep the least.
    const distinct = await distinctByKeys(values, (value) => sameKindKey(value, sameKind), true)
    if (distinct !== undefined) return distinct
  }
  // Kinds mixed, or nested values: a number and its text share a key, so go by the keys.
  return (await distinctByKeys(values, distinctKey, false)) ?? null
}

/** The value choices of a whole column. */
export async function collectValueChoices(values: ArrayLike<ColumnValue>): Promise<ValueChoices> {
  const list = distinctValues(values, distinctValueLimit)
  // A list short of the bound holds every value already.
  const distinct = list.length < distinctValueLimit ? list : await allDistinct(values)
  return { values: list, distinct, column: values }
}

/** Whether the list shows every distinct value of the column. */
export function listsEveryValue(choices: ValueChoices): boolean {
  return choices.distinct !== null && choices.distinct.length === choices.values.length
}
