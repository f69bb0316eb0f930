import type { ColumnValue } from '../parquet/columnValue.js'
import { distinctValueLimit, sortedValues } from './group.js'
import { yieldToEventLoop } from './schedule.js'
import { valueKey } from './valueKey.js'

/**
 * What the value filter chooses from: the value list, and every distinct value of the column, so
 * that the filter can tell when the list shows only part of them and a search can reach the rest.
 */
export interface ValueChoices {
  /** The first `distinctValueLimit` distinct values in file order, sorted: the list shown. */
  values: ColumnValue[]
  /** Every distinct value (the first met of each value key), in file order. */
  distinct: readonly ColumnValue[]
}

/** Rows keyed between yields: a column of a million distinct values takes a second or more. */
const rowsPerStep = 100_000

/** The value choices of a whole column, yielding to the page between steps of rows. */
export async function collectValueChoices(values: ArrayLike<ColumnValue>): Promise<ValueChoices> {
  const seen = new Set<string>()
  const distinct: ColumnValue[] = []
  for (let start = 0; start < values.length; start += rowsPerStep) {
    if (start > 0) await yieldToEventLoop()
    const end = Math.min(values.length, start + rowsPerStep)
    for (let row = start; row < end; row++) {
      const value = values[row]
      const key = valueKey(value)
      if (seen.has(key)) continue
      seen.add(key)
      distinct.push(value)
    }
  }
  return { values: sortedValues(distinct.slice(0, distinctValueLimit)), distinct }
}

/** Whether the list shows every distinct value of the column. */
export function listsEveryValue(choices: ValueChoices): boolean {
  return choices.values.length === choices.distinct.length
}
