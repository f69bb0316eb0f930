import { type ColumnValue, type FilterCondition, isMissing, plainText } from '../index.js'

/** The value list's label of a missing value. */
const nullLabel = '(null)'

export function valueLabel(value: ColumnValue): string {
  return isMissing(value) ? nullLabel : plainText(value)
}

/** The values whose plain text contains the search text, ignoring case; all of them for "". */
export function matchingValues(values: readonly ColumnValue[], search: string): ColumnValue[] {
  const needle = search.toLowerCase()
  return values.filter((value) => plainText(value).toLowerCase().includes(needle))
}

/** The ticks a freshly loaded list starts with: those of the column's "in" filter, else every value. */
export function initialSelection(values: readonly ColumnValue[], activeFilter: FilterCondition | undefined): Set<string> {
  if (activeFilter?.operator === 'in' && Array.isArray(activeFilter.value)) {
    return new Set(activeFilter.value.map(plainText))
  }
  return new Set(values.map(plainText))
}

/**
 * The filter that applying the ticks sets, or undefined for none. Every value ticked means no
 * filter. That is judged by texts, not by counting: two values can share a plain text (date-times
 * within one second), and a list with every value ticked must still clear the filter.
 */
export function filterFromSelection(
  column: string,
  values: readonly ColumnValue[],
  selection: ReadonlySet<string>,
): FilterCondition | undefined {
  if (values.every((value) => selection.has(plainText(value)))) return undefined
  return { column, operator: 'in', value: [...selection] }
}
