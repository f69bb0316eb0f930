import {
  type ColumnValue,
  distinctCountLimit,
  distinctValueLimit,
  type FilterCondition,
  identityText,
  isMissing,
  listsEveryValue,
  sortedValues,
  type ValueChoices,
  valueKey,
  yieldByTimer,
} from '../index.js'
import { boundedText, cellText, cellTextLimit } from './cellText.js'

/** The value list's label of a missing value. */
const nullLabel = '(null)'

/**
 * A value's label: its identity text, date-times as their cells show them, cut to the cells'
 * bound; a nested value's JSON text stops soon past the bound, as a cell's does.
 */
export function valueLabel(value: ColumnValue): string {
  if (isMissing(value)) return nullLabel
  if (typeof value === 'object' && !(value instanceof Uint8Array)) return boundedText(cellText(value, cellTextLimit))
  return boundedText(identityText(value))
}

/**
 * The ticks of the value filter: every value but `texts` ("except"), or only `texts` ("only").
 * Held as the exceptions, so that unticking a value of a list that shows only part of the
 * column's values leaves the values it does not show ticked.
 */
export interface Ticks {
  mode: 'except' | 'only'
  /** Identity texts of the values that are the exceptions. */
  texts: ReadonlySet<string>
}

export const allTicked: Ticks = { mode: 'except', texts: new Set() }
export const noneTicked: Ticks = { mode: 'only', texts: new Set() }

export function isTicked(ticks: Ticks, text: string): boolean {
  return ticks.texts.has(text) !== (ticks.mode === 'except')
}

export function withTick(ticks: Ticks, text: string, ticked: boolean): Ticks {
  const texts = new Set(ticks.texts)
  if (ticked === (ticks.mode === 'only')) texts.add(text)
  else texts.delete(text)
  return { mode: ticks.mode, texts }
}

/** The ticks a menu starts with: those of the column's value filter, else every value. */
export function initialTicks(activeFilter: FilterCondition | undefined): Ticks {
  if (activeFilter !== undefined && Array.isArray(activeFilter.value)) {
    const texts = new Set(activeFilter.value.map(identityText))
    if (activeFilter.operator === 'in') return { mode: 'only', texts }
    if (activeFilter.operator === 'not_in') return { mode: 'except', texts }
  }
  return allTicked
}

/** What the list shows for a search, and whether the column holds more matches than it shows. */
export interface ShownValues {
  values: ColumnValue[]
  more: boolean
}

/** Collects the first distinct matches in the order met, up to the list's bound, then sorts them. */
class Matches {
  private readonly found: ColumnValue[] = []
  // Rows repeat values: those walked are told apart by their keys.
  private readonly seen: Set<string> | null
  private readonly needle: string
  more = false

  constructor(search: string, repeats: boolean) {
    this.needle = search.toLowerCase()
    this.seen = repeats ? new Set() : null
  }

  /** Takes the values from..to of the list; false once the bound is passed. */
  take(values: ArrayLike<ColumnValue>, from: number, to: number): boolean {
    for (let k = from; k < to; k++) {
      const value = values[k]
      if (!identityText(value).toLowerCase().includes(this.needle)) continue
      if (this.seen !== null) {
        const key = valueKey(value)
        if (this.seen.has(key)) continue
        this.seen.add(key)
      }
      if (this.found.length === distinctValueLimit) {
        this.more = true
        return false
      }
      this.found.push(value)
    }
    return true
  }

  shown(): ShownValues {
    return { values: sortedValues(this.found), more: this.more }
  }
}

/**
 * The values whose identity text contains the search text, ignoring case: all listed values for
 * "". A list that shows only part of the column is searched through every distinct value: the
 * first matches in file order, up to the list's bound, sorted as the list is. Null where the
 * distinct values are too many to keep, and `searchRows` walks the column instead.
 */
export function shownValues(choices: ValueChoices, search: string): ShownValues | null {
  if (search === '') return { values: choices.values, more: false }
  if (listsEveryValue(choices)) {
    const needle = search.toLowerCase()
    return { values: choices.values.filter((value) => identityText(value).toLowerCase().includes(needle)), more: false }
  }
  if (choices.distinct === null) return null
  const matches = new Matches(search, false)
  matches.take(choices.distinct, 0, choices.distinct.length)
  return matches.shown()
}

/** Rows a search walks between yields: a column of millions of rows takes a second or more. */
const searchRowsPerStep = 200_000

/**
 * `shownValues` through the column's rows, yielding to the page between steps so that typing goes
 * on; undefined once the stale test says a newer search has begun.
 */
export async function searchRows(choices: ValueChoices, search: string, isStale: () => boolean): Promise<ShownValues | undefined> {
  const matches = new Matches(search, true)
  const { column } = choices
  for (let start = 0; start < column.length; start += searchRowsPerStep) {
    if (start > 0) await yieldByTimer()
    if (isStale()) return undefined
    if (!matches.take(column, start, Math.min(column.length, start + searchRowsPerStep))) break
  }
  return matches.shown()
}

const count = (n: number) => n.toLocaleString('en-US')

/** The note over a list that shows only part of what it could, or null. */
export function partialNote(choices: ValueChoices, search: string, shown: ShownValues): string | null {
  if (search !== '') return shown.more ? `Showing the first ${count(shown.values.length)} matching values` : null
  if (listsEveryValue(choices)) return null
  const of = choices.distinct === null ? `more than ${count(distinctCountLimit)}` : count(choices.distinct.length)
  return `Showing ${count(choices.values.length)} of ${of} values`
}

/**
 * The filter that applying the ticks sets, or undefined for none. Every value ticked means no
 * filter; over a list of every value that is judged by texts, not by counting, since two values
 * can share a text (date-times within one second). Such a list keeps the "in" filter of the ticked
 * texts; a list of part of the column drops the unticked values with "not_in", which keeps the
 * rows of the values it does not show.
 */
export function filterFromTicks(column: string, choices: ValueChoices, ticks: Ticks): FilterCondition | undefined {
  if (ticks.mode === 'except' && ticks.texts.size === 0) return undefined
  const every = listsEveryValue(choices)
  if (every && choices.values.every((value) => isTicked(ticks, identityText(value)))) return undefined
  if (ticks.mode === 'only') return { column, operator: 'in', value: [...ticks.texts] }
  if (!every) return { column, operator: 'not_in', value: [...ticks.texts] }
  const ticked = new Set<string>()
  for (const value of choices.values) {
    const text = identityText(value)
    if (isTicked(ticks, text)) ticked.add(text)
  }
  return { column, operator: 'in', value: [...ticked] }
}
