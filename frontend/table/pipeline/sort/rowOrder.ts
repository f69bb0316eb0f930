import type { ColumnValue } from '../../access/index.js'
import { collator, compareCells } from '../compare.js'
import type { ColumnTable, SortKey } from '../pipeline.js'
import { keyOrder, type NumericKeys, numericKeys } from './sortKeys.js'

// Under the root collation, which English keeps, texts made only of spaces, hyphens, digits and
// lower-case ASCII letters differ at the primary level alone, in code-unit order; so they do under
// the POSIX variant, which orders all of ASCII by code unit (WebKit's reading of a C locale). Sorts
// compare such pairs directly, several times faster than the collator; other locales always collate.
export const codeUnitOrderHolds = (() => {
  const options = collator.resolvedOptions()
  return /^(en|und)(-|$)/.test(options.locale) && !/-u-(?!va-posix$)/.test(options.locale)
    && options.collation === 'default'
    && options.sensitivity === 'variant' && !options.ignorePunctuation && !options.numeric
})()

function isCodeUnitOrdered(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i)
    if (!((c >= 0x61 && c <= 0x7a) || (c >= 0x30 && c <= 0x39) || c === 0x2d || c === 0x20)) return false
  }
  return true
}

/** Per row, 1 where the value is a text whose collation is its code-unit order; null when none is. */
function codeUnitOrderFlags(values: ArrayLike<ColumnValue>): Uint8Array | null {
  if (!codeUnitOrderHolds) return null
  const flags = new Uint8Array(values.length)
  let any = false
  for (let r = 0; r < values.length; r++) {
    const value = values[r]
    if (typeof value === 'string' && isCodeUnitOrdered(value)) {
      flags[r] = 1
      any = true
    }
  }
  return any ? flags : null
}

/** Orders file rows i and j by the sort keys in priority order; ties fall back to file order. */
export function compareRows(
  sorts: readonly SortKey[],
  columns: ColumnTable,
  i: number,
  j: number,
): number {
  for (let k = 0; k < sorts.length; k++) {
    const key = sorts[k]
    const values = columns.get(key.column)
    if (values === undefined) continue
    // Sorts call this for every comparison: lists of one numeric kind compare as doubles.
    const numeric = numericKeys(values)
    const order = numeric === null ? compareCells(values[i], values[j]) : keyOrder(numeric, i, j)
    if (order !== 0) return key.direction === 'asc' ? order : -order
  }
  return i - j
}

/**
 * `compareRows` over fixed sort keys and columns, with the lists and their numeric keys looked
 * up once rather than on every comparison of a sort.
 */
export function rowComparator(sorts: readonly SortKey[], columns: ColumnTable): (i: number, j: number) => number {
  const lists: ArrayLike<ColumnValue>[] = []
  const keyed: (NumericKeys | null)[] = []
  const plain: (Uint8Array | null)[] = []
  const signs: number[] = []
  for (const key of sorts) {
    const values = columns.get(key.column)
    if (values === undefined) continue
    const numeric = numericKeys(values)
    lists.push(values)
    keyed.push(numeric)
    plain.push(numeric === null ? codeUnitOrderFlags(values) : null)
    signs.push(key.direction === 'asc' ? 1 : -1)
  }
  const count = lists.length
  if (count === 1 && keyed[0] !== null) {
    const numeric = keyed[0]
    const sign = signs[0]
    return (i, j) => {
      const order = keyOrder(numeric, i, j)
      return order !== 0 ? sign * order : i - j
    }
  }
  return (i, j) => {
    for (let k = 0; k < count; k++) {
      const numeric = keyed[k]
      let order: number
      if (numeric === null) {
        const flags = plain[k]
        const a = lists[k][i]
        const b = lists[k][j]
        order = flags !== null && flags[i] === 1 && flags[j] === 1
          ? (a === b ? 0 : (a as string) < (b as string) ? -1 : 1)
          : compareCells(a, b)
      } else {
        order = keyOrder(numeric, i, j)
      }
      if (order !== 0) return signs[k] * order
    }
    return i - j
  }
}
