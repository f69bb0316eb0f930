import {
  type ColumnValue,
  distinctCountLimit,
  distinctValueLimit,
  distinctKey,
  type FilterCondition,
  identityText,
  invalidDateIdentity,
  invalidDateKey,
  isMissing,
  leastOf,
  listsEveryValue,
  sortedValues,
  type ValueChoices,
  type ValueIdentity,
  valueIdentity,
  valueOfIdentity,
  yieldByTimer,
} from '../index.js'
import { boundedText, cellText, cellTextLimit } from './cellText.js'

/** The value list's label of a missing value. */
const nullLabel = '(null)'

/**
 * A value's label: its identity text, date-times as their cells show them (an invalid one by the
 * label its group bears), cut to the cells' bound; a nested value's JSON text stops soon past the
 * bound, as a cell's does.
 */
export function valueLabel(value: ColumnValue): string {
  if (isMissing(value)) return nullLabel
  if (valueIdentity(value) === invalidDateIdentity) return invalidDateKey
  if (typeof value === 'object' && !(value instanceof Uint8Array)) return boundedText(cellText(value, cellTextLimit))
  return boundedText(identityText(value))
}

/**
 * The ticks of the value filter: every value but `identities` ("except"), or only them ("only").
 * Held as the exceptions, so that unticking a value of a list that shows only part of the
 * column's values leaves the values it does not show ticked.
 */
export interface Ticks {
  mode: 'except' | 'only'
  /** Identities of the values that are the exceptions. */
  identities: ReadonlySet<ValueIdentity>
}

export const allTicked: Ticks = { mode: 'except', identities: new Set() }
export const noneTicked: Ticks = { mode: 'only', identities: new Set() }

export function isTicked(ticks: Ticks, identity: ValueIdentity): boolean {
  return ticks.identities.has(identity) !== (ticks.mode === 'except')
}

export function withTick(ticks: Ticks, identity: ValueIdentity, ticked: boolean): Ticks {
  const identities = new Set(ticks.identities)
  if (ticked === (ticks.mode === 'only')) identities.add(identity)
  else identities.delete(identity)
  return { mode: ticks.mode, identities }
}

/** The ticks a menu starts with: those of the column's value filter, else every value. */
export function initialTicks(activeFilter: FilterCondition | undefined): Ticks {
  if (activeFilter !== undefined && Array.isArray(activeFilter.value)) {
    const identities = new Set(activeFilter.value.map(valueIdentity))
    if (activeFilter.operator === 'in') return { mode: 'only', identities }
    if (activeFilter.operator === 'not_in') return { mode: 'except', identities }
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
  // Rows repeat values: those walked are told apart by their keys, each to the place of its value.
  private readonly seen: Map<ValueIdentity, number> | null
  private readonly needle: string
  more = false

  constructor(search: string, repeats: boolean) {
    this.needle = search.toLowerCase()
    this.seen = repeats ? new Map() : null
  }

  /** Takes the values from..to of the list; false once the bound is passed. */
  take(values: ArrayLike<ColumnValue>, from: number, to: number): boolean {
    for (let k = from; k < to; k++) {
      const value = values[k]
      if (!identityText(value).toLowerCase().includes(this.needle)) continue
      const key = this.seen === null ? null : distinctKey(value)
      const known = key === null ? undefined : this.seen?.get(key)
      if (known !== undefined) {
        this.found[known] = leastOf(this.found[known], value)
        continue
      }
      if (this.found.length === distinctValueLimit) {
        this.more = true
        return false
      }
      if (key !== null) this.seen?.set(key, this.found.length)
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
 * filter; over a list of every value that is judged by identities, not by counting, since two
 * values can share one (date-times within one second). Such a list keeps the "in" filter of the
 * ticked values; a list of part of the column drops the unticked values with "not_in", which
 * keeps the rows of the values it does not show. The filter lists texts, and a missing value or
 * an invalid date-time as such a value itself, which no text matches.
 */
export function filterFromTicks(column: string, choices: ValueChoices, ticks: Ticks): FilterCondition | undefined {
  if (ticks.mode === 'except' && ticks.identities.size === 0) return undefined
  const every = listsEveryValue(choices)
  if (every && choices.values.every((value) => isTicked(ticks, valueIdentity(value)))) return undefined
  if (ticks.mode === 'only') return { column, operator: 'in', value: [...ticks.identities].map(valueOfIdentity) }
  if (!every) return { column, operator: 'not_in', value: [...ticks.identities].map(valueOfIdentity) }
  const ticked = new Set<ValueIdentity>()
  for (const value of choices.values) {
    const identity = valueIdentity(value)
    if (isTicked(ticks, identity)) ticked.add(identity)
  }
  return { column, operator: 'in', value: [...ticked].map(valueOfIdentity) }
}
