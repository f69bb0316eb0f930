import {
  type ColumnValue,
  distinctValueLimit,
  type FilterCondition,
  identityText,
  isMissing,
  listsEveryValue,
  sortedValues,
  type ValueChoices,
} from '../index.js'
import { boundedText, cellText } from './cellText.js'

/** The value list's label of a missing value. */
const nullLabel = '(null)'

/** A value's label: its identity text, date-times as their cells show them, cut to the cells' bound. */
export function valueLabel(value: ColumnValue): string {
  if (isMissing(value)) return nullLabel
  return boundedText(value instanceof Date ? cellText(value) : identityText(value))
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

/**
 * The values whose identity text contains the search text, ignoring case: all listed values for
 * "". A list that shows only part of the column is searched through every distinct value, the
 * first matches in file order up to the list's bound, sorted as the list is.
 */
export function shownValues(choices: ValueChoices, search: string): ShownValues {
  if (search === '') return { values: choices.values, more: false }
  const needle = search.toLowerCase()
  const matches = (value: ColumnValue) => identityText(value).toLowerCase().includes(needle)
  if (listsEveryValue(choices)) return { values: choices.values.filter(matches), more: false }
  const found: ColumnValue[] = []
  const { distinct } = choices
  for (let k = 0; k < distinct.length; k++) {
    if (!matches(distinct[k])) continue
    if (found.length === distinctValueLimit) return { values: sortedValues(found), more: true }
    found.push(distinct[k])
  }
  return { values: sortedValues(found), more: false }
}

const count = (n: number) => n.toLocaleString('en-US')

/** The note over a list that shows only part of what it could, or null. */
export function partialNote(choices: ValueChoices, search: string, shown: ShownValues): string | null {
  if (search === '') {
    return listsEveryValue(choices) ? null : `Showing ${count(choices.values.length)} of ${count(choices.distinct.length)} values`
  }
  return shown.more ? `Showing the first ${count(shown.values.length)} matching values` : null
}

/**
 * The filter that applying the ticks sets, or undefined for none. Every value ticked means no
 * filter; that is judged by texts, not by counting, since two values can share a text (date-times
 * within one second). A list of every value keeps the "in" filter of the ticked texts; a list of
 * part of them drops the unticked ones with "not_in", which keeps the rows of values not listed.
 */
export function filterFromTicks(column: string, choices: ValueChoices, ticks: Ticks): FilterCondition | undefined {
  if (choices.distinct.every((value) => isTicked(ticks, identityText(value)))) return undefined
  if (ticks.mode === 'only') return { column, operator: 'in', value: [...ticks.texts] }
  if (!listsEveryValue(choices)) return { column, operator: 'not_in', value: [...ticks.texts] }
  const ticked = new Set<string>()
  for (const value of choices.values) {
    const text = identityText(value)
    if (isTicked(ticks, text)) ticked.add(text)
  }
  return { column, operator: 'in', value: [...ticked] }
}
