import { type ColumnValue, isMissing, plainText } from '../access/index.js'
import { compareCells } from './compare.js'
import type { ColumnTable, FilterCondition } from './pipeline.js'
import { type ValueIdentity, valueIdentity } from './valueKey.js'

type CellTest = (cell: ColumnValue) => boolean

function identities(values: readonly ColumnValue[]): Set<ValueIdentity> {
  const known = new Set<ValueIdentity>()
  for (let k = 0; k < values.length; k++) known.add(valueIdentity(values[k]))
  return known
}

const passAll: CellTest = () => true
const passNone: CellTest = () => false

/**
 * The test of one condition, with its value's texts worked out once so that a filter over a
 * whole column does not lower-case or re-read the condition for every row.
 */
function cellTest(condition: FilterCondition): CellTest {
  const value = condition.value
  switch (condition.operator) {
    case 'is_null':
      return isMissing
    case 'is_not_null':
      return (cell) => !isMissing(cell)
    case 'eq':
      // Strict: same kind and equal; objects only when they are the very same value.
      return (cell) => cell === value
    case 'neq':
      return (cell) => cell !== value
    case 'gt':
      return (cell) => compareCells(cell, value) > 0
    case 'gte':
      return (cell) => compareCells(cell, value) >= 0
    case 'lt':
      return (cell) => compareCells(cell, value) < 0
    case 'lte':
      return (cell) => compareCells(cell, value) <= 0
    case 'contains': {
      const needle = plainText(value).toLowerCase()
      return (cell) => plainText(cell).toLowerCase().includes(needle)
    }
    case 'not_contains': {
      const needle = plainText(value).toLowerCase()
      return (cell) => !plainText(cell).toLowerCase().includes(needle)
    }
    // By identity: the text "null" is no missing value, nor is a missing value's plain text one.
    case 'in': {
      if (!Array.isArray(value)) return passNone
      const known = identities(value)
      return (cell) => known.has(valueIdentity(cell))
    }
    case 'not_in': {
      if (!Array.isArray(value)) return passAll
      const known = identities(value)
      return (cell) => !known.has(valueIdentity(cell))
    }
    default:
      return passAll
  }
}

export function matchesFilter(cell: ColumnValue, condition: FilterCondition): boolean {
  return cellTest(condition)(cell)
}

/**
 * The ascending file rows that pass every filter, or undefined for an empty filter list (no
 * filtering). A filter whose column has no value list is passed over.
 */
export function filterRowIndices(
  rowCount: number,
  filters: readonly FilterCondition[],
  columns: ColumnTable,
): number[] | undefined {
  if (filters.length === 0) return undefined
  const tests: CellTest[] = []
  const lists: ArrayLike<ColumnValue>[] = []
  for (const filter of filters) {
    const values = columns.get(filter.column)
    if (values === undefined) continue
    tests.push(cellTest(filter))
    lists.push(values)
  }
  const count = tests.length
  const passed: number[] = []
  for (let row = 0; row < rowCount; row++) {
    let k = 0
    while (k < count && tests[k](lists[k][row])) k++
    if (k === count) passed.push(row)
  }
  return passed
}
