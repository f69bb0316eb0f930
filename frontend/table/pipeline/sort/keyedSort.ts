import type { ColumnValue } from '../../access/index.js'
import { rowComparator } from './rowOrder.js'
import type { ColumnTable, SortKey } from '../pipeline.js'
import { KeyedSlices, type KeyedOrder, littleEndian } from './radixSort.js'
import { doubleKeySource, numericKeys, prepareNumericKeys } from './sortKeys.js'
import type { Comparator, SliceSorter } from './sortInSlices.js'
import { asciiCollation, compareAscii, prepareTextKeys, textKeys } from './textSortKeys.js'

interface FirstKey {
  key: SortKey
  values: ArrayLike<ColumnValue>
  /** The keys after it, which order the rows it ties. */
  rest: SortKey[]
}

function firstKey(sorts: readonly SortKey[], columns: ColumnTable): FirstKey | null {
  for (let k = 0; k < sorts.length; k++) {
    const values = columns.get(sorts[k].column)
    if (values !== undefined) return { key: sorts[k], values, rest: sorts.slice(k + 1) }
  }
  return null
}

/**
 * Views of fewer rows sort texts by the comparator alone: the first text key sort derives and
 * checks the collation (some 30 ms under V8), more than a comparator sort of that many texts takes.
 */
const textKeysMinRows = 10_000

function isAscending(rows: readonly number[]): boolean {
  for (let k = 1; k < rows.length; k++) if (rows[k] <= rows[k - 1]) return false
  return true
}

/**
 * Makes the first sort column's numeric or text keys ahead of a sliced sort, with yields, so that
 * the page is not held for the whole column (about a second for 5,000,000 texts, some hundred ms
 * for numbers) before the first slice.
 */
export async function prepareSortKeys(
  sorts: readonly SortKey[],
  columns: ColumnTable,
  view: readonly number[],
  isStale: () => boolean,
): Promise<void> {
  const first = firstKey(sorts, columns)
  if (first === null) return
  const numeric = await prepareNumericKeys(first.values, isStale)
  if (numeric !== null || view.length < textKeysMinRows) return
  await prepareTextKeys(first.values, isStale)
}

/**
 * A sorter that gives the order of `rowComparator`(sorts, columns) over the view from radix keys of
 * the first sort key's column (numeric keys, or text keys of ASCII texts with the collator for the
 * others), or null where that column has no such keys (the comparator then sorts alone). The view
 * must be ascending, as filtering leaves it.
 */
export function keyedSorter(
  sorts: readonly SortKey[],
  columns: ColumnTable,
  view: readonly number[],
): SliceSorter<number, unknown> | null {
  const first = firstKey(sorts, columns)
  if (first === null || !littleEndian || !isAscending(view)) return null
  const descending = first.key.direction !== 'asc'
  const numeric = numericKeys(first.values)
  if (numeric !== null) {
    const keys = doubleKeySource(numeric)
    const full = rowComparator(sorts, columns)
    // Equal keys are rare beyond ties of equal values; NaN and missing values tie a real infinity.
    const order: KeyedOrder = { keys, descending, full, tie: full, finiteTiesInRowOrder: first.rest.every((key) => !columns.has(key.column)) }
    return new KeyedSlices(order, view.length)
  }
  // Built on first use: text keys leave it only the rows that are not ASCII texts.
  let made: Comparator<number> | undefined
  const full: Comparator<number> = (i, j) => (made ??= rowComparator(sorts, columns))(i, j)
  const model = view.length < textKeysMinRows ? null : asciiCollation()
  const text = model === null ? null : textKeys(first.values)
  if (model === null || text === null) return null
  const { keys, complete } = text
  const values = first.values
  const rest = rowComparator(first.rest, columns)
  const sign = descending ? -1 : 1
  const order: KeyedOrder = {
    keys: {
      fill(rows, start, end, sortKeys) {
        for (let k = start; k < end; k++) sortKeys[k] = keys[rows[k]]
      },
    },
    descending,
    full,
    tie: (i, j) => {
      if (complete[i] === 1 && complete[j] === 1) return rest(i, j)
      const order = compareAscii(model, values[i] as string, values[j] as string)
      return order !== 0 ? sign * order : rest(i, j)
    },
    finiteTiesInRowOrder: false,
  }
  return new KeyedSlices(order, view.length)
}
