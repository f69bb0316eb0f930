import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../parquet/columnValue.js'
import { compareCells } from './compare.js'
import { distinctValues, groupRowIndices } from './group.js'
import { keyedSorter } from './sort/keyedSort.js'
import type { ColumnTable, SortKey } from './pipeline.js'
import { compareRows, rowComparator } from './sort/rowOrder.js'
import { sortAtOnce, sortInSlices, sortInSlicesBy } from './sort/sortInSlices.js'
import { loopTurnDue } from '../../../test/loopTurn.js'
import { random } from '../../../test/random.js'

const sign = (n: number) => Math.sign(n) + 0

describe('compareCells', () => {
  const day = (ms: number) => new Date(ms)
  it.each<[string, ColumnValue, ColumnValue, number]>([
    ['null against absent', null, undefined, 0],
    ['absent against null', undefined, null, 0],
    ['null against a number', null, 0, 1],
    ['a text against absent', 'a', undefined, -1],
    ['numbers', 2, 10, -1],
    ['negative zero against zero', -0, 0, 0],
    ['infinity against a number', Infinity, 1e308, 1],
    ['big integers beyond doubles', 9007199254740993n, 9007199254740992n, 1],
    ['equal big integers', -5n, -5n, 0],
    ['booleans', false, true, -1],
    ['date-times', day(1000), day(999), 1],
    ['texts by characters, not numbers', '10', '9', -1],
    ['texts with case', 'a', 'B', -1],
    ['accented texts', 'é', 'f', -1],
    ['equal texts', 'same', 'same', 0],
    ['a number against a big integer, by value', 10, 9n, 1],
    ['a big integer against a number, by value', 9007199254740993n, 9007199254740992, 1],
    ['a number against a text, numbers first', 2, '10', -1],
    ['a text against a number, numbers first', '1', 100, 1],
    ['a date-time against a text, date-times first', day(0), 'A', -1],
    ['a boolean against a number, booleans first', true, -1, -1],
    ['a text against bytes, texts first', 'z', new Uint8Array([1]), -1],
    ['a list against a record, lists first', [1], { a: 1 }, -1],
    ['records by their text', { a: 1 }, { b: 2 }, 0],
    ['lists by their text', [1, 2], [1, 10], 1],
  ])('%s', (_name, a, b, expected) => {
    expect(sign(compareCells(a, b))).toBe(expected)
  })

  it.each<[string, ColumnValue, ColumnValue, number]>([
    ['NaN against a number', NaN, 1, 1],
    ['a number against NaN', 1, NaN, -1],
    ['NaN against +Infinity', NaN, Infinity, 1],
    ['NaN against NaN', NaN, NaN, 0],
    ['NaN against null', NaN, null, -1],
    ['+Infinity against +Infinity', Infinity, Infinity, 0],
    ['−Infinity against −Infinity', -Infinity, -Infinity, 0],
    ['an invalid date-time against a date-time', new Date(NaN), new Date(0), 1],
    ['two invalid date-times', new Date(NaN), new Date(NaN), 0],
  ])('orders %s as one value after every number', (_name, a, b, expected) => {
    expect(sign(compareCells(a, b))).toBe(expected)
  })
})

describe('values of mixed kinds', () => {
  const mixed: ColumnValue[] = [
    10, '5', 9, '10', 2.5, 'a', -1, '-1', 100, '9', 5n, -3n, NaN, true, false, new Date(0), new Date(NaN), '',
    'B', 'é', new Uint8Array([2]), new Uint8Array([1, 0]), [1, 2], [], { a: 1 }, { type: 'Point', coordinates: [1, 2] },
    null, undefined,
  ]

  it('compare in one total order: antisymmetric and transitive over every pair and triple', () => {
    const order = (a: ColumnValue, b: ColumnValue) => sign(compareCells(a, b))
    for (const a of mixed) {
      for (const b of mixed) {
        expect(order(a, b)).toBe(0 - order(b, a) + 0)
        for (const c of mixed) {
          if (order(a, b) <= 0 && order(b, c) <= 0) expect(order(a, c)).toBeLessThanOrEqual(0)
          if (order(a, b) === 0 && order(b, c) === 0) expect(order(a, c)).toBe(0)
        }
      }
    }
  })

  // A JSON column whose numbers and texts would order 10 < "5" < 9 < 10 by their plain texts.
  const json: ColumnValue[] = [10, '5', 9, '10', 2.5, 'a', -1, '-1', 100, '9']
  const ascending: ColumnValue[] = [-1, 2.5, 9, 10, 100, '-1', '10', '5', '9', 'a']
  const rowsOf = (values: readonly ColumnValue[]) => Array.from({ length: values.length }, (_, r) => r)
  const next = random(33)
  const shuffled = (values: readonly ColumnValue[]) => {
    const copy = [...values]
    for (let k = copy.length - 1; k > 0; k--) {
      const j = next() % (k + 1)
      ;[copy[k], copy[j]] = [copy[j], copy[k]]
    }
    return copy
  }
  /** Each value once, in the order first met. */
  const distinctInOrder = (values: readonly ColumnValue[]) => values.filter((value, k) => k === 0 || value !== values[k - 1])
  const sortsAsc: SortKey[] = [{ column: 'v', direction: 'asc' }]
  const byRows = (values: ColumnValue[], rows: readonly number[]) => rows.map((r) => values[r])
  type Path = (values: ColumnValue[]) => Promise<ColumnValue[]>
  const paths: [string, number, Path][] = [
    ['compareCells in a stable sort', 1, async (values) => [...values].sort(compareCells)],
    ['rowComparator', 1, async (values) => byRows(values, rowsOf(values).sort(rowComparator(sortsAsc, new Map([['v', values]]))))],
    // Enough rows for the text keys, which leave the numbers to the comparator.
    ['the keyed sort at once', 1_200, async (values) =>
      byRows(values, sortAtOnce(rowsOf(values), keyedSorter(sortsAsc, new Map([['v', values]]), rowsOf(values))!))],
    ['the keyed sort in slices', 12_000, async (values) =>
      byRows(values, await sortInSlicesBy(rowsOf(values), keyedSorter(sortsAsc, new Map([['v', values]]), rowsOf(values))!, () => false))],
    ['the group order', 1, async (values) =>
      groupRowIndices(rowsOf(values), [{ column: 'v' }], new Map([['v', values]])).map((group) => group.key)],
    ['the value list', 1, async (values) => distinctValues(values, values.length)],
  ]

  // The number 10 and the text 10 share a value key, and so one group and one entry of the value
  // list, which stands where the value of the lower kind goes, whichever of them comes first.
  const keyed: ColumnValue[] = [-1, 2.5, 9, 10, 100, '5', 'a']
  it.each(paths)('sort alike whatever the row order, each kind in a rank of its own: %s', async (name, repeats, path) => {
    const base = Array.from({ length: repeats }, () => json).flat()
    for (const rows of [base, [...base].reverse(), shuffled(base), shuffled(base)]) {
      expect(distinctInOrder(await path(rows))).toEqual(name.startsWith('the group') || name.startsWith('the value') ? keyed : ascending)
    }
  })
})

describe('NaN in every ordering path', () => {
  /** Doubles with every 11th value NaN, every 13th null, an infinity of each sign and many ties. */
  const column = (size: number): ColumnValue[] => Array.from({ length: size }, (_, r) => {
    if (r % 11 === 0) return NaN
    if (r % 13 === 0) return null
    if (r === 5) return Infinity
    if (r === 7) return -Infinity
    return ((r * 7919) % 1000) / 8 - 50
  })
  type Path = (values: ColumnValue[], direction: 'asc' | 'desc') => Promise<ColumnValue[]>
  const rowsOf = (values: ColumnValue[]) => Array.from({ length: values.length }, (_, r) => r)
  const viaRows = (values: ColumnValue[], rows: number[]) => rows.map((r) => values[r])
  const sortsOf = (direction: 'asc' | 'desc'): SortKey[] => [{ column: 'v', direction }]
  const paths: [string, number, Path][] = [
    ['compareCells in a stable sort', 5_000, async (values, direction) =>
      [...values].sort((a, b) => (direction === 'asc' ? 1 : -1) * compareCells(a, b))],
    ['compareRows', 5_000, async (values, direction) =>
      viaRows(values, rowsOf(values).sort((i, j) => compareRows(sortsOf(direction), new Map([['v', values]]), i, j)))],
    ['rowComparator', 5_000, async (values, direction) =>
      viaRows(values, rowsOf(values).sort(rowComparator(sortsOf(direction), new Map([['v', values]]))))],
    ['the keyed sort at once', 5_000, async (values, direction) => {
      const sorter = keyedSorter(sortsOf(direction), new Map([['v', values]]), rowsOf(values))
      return viaRows(values, sortAtOnce(rowsOf(values), sorter!))
    }],
    ['the keyed sort in slices', 120_001, async (values, direction) => {
      const sorter = keyedSorter(sortsOf(direction), new Map([['v', values]]), rowsOf(values))
      return viaRows(values, await sortInSlicesBy(rowsOf(values), sorter!, () => false))
    }],
    ['sortInSlices by the comparator', 120_001, async (values, direction) =>
      viaRows(values, await sortInSlices(rowsOf(values), rowComparator(sortsOf(direction), new Map([['v', values]])), () => false))],
    ['the group order', 5_000, async (values, direction) => {
      const groups = groupRowIndices(rowsOf(values), [{ column: 'v' }], new Map([['v', values]])).map((group) => group.key)
      return direction === 'asc' ? groups : groups.reverse()
    }],
    ['the value list', 5_000, async (values, direction) => {
      const list = distinctValues(values, values.length)
      return direction === 'asc' ? list : list.reverse()
    }],
  ]

  it.each(paths)('puts NaN after every number, before nulls, with no descent among the numbers: %s', async (_name, size, path) => {
    const values = column(size)
    for (const direction of ['asc', 'desc'] as const) {
      const sorted = await path(values, direction)
      const ascending = direction === 'asc' ? sorted : [...sorted].reverse()
      // Numbers, then NaN, then nulls: each kind in one run, in that order.
      const kinds = ascending.map((value) => (value === null ? 'null' : Number.isNaN(value) ? 'NaN' : 'number'))
      expect(kinds.filter((kind, k) => k === 0 || kind !== kinds[k - 1])).toEqual(['number', 'NaN', 'null'])
      const numbers = ascending.filter((value): value is number => typeof value === 'number' && !Number.isNaN(value))
      expect(numbers.filter((value, k) => k > 0 && value < numbers[k - 1])).toEqual([])
      expect([numbers[0], numbers[numbers.length - 1]]).toEqual([-Infinity, Infinity])
    }
  })
})

describe('compareRows', () => {
  const columns: ColumnTable = new Map<string, ColumnValue[]>([
    ['n', [2, null, 1, 2]],
    ['t', ['b', 'a', 'a', 'a']],
  ])
  const order = (sorts: SortKey[], rows = [0, 1, 2, 3]) =>
    [...rows].sort((i, j) => compareRows(sorts, columns, i, j))

  it.each<[string, SortKey[], number[]]>([
    ['ascending, nulls last', [{ column: 'n', direction: 'asc' }], [2, 0, 3, 1]],
    ['descending, nulls first, ties in file order', [{ column: 'n', direction: 'desc' }], [1, 0, 3, 2]],
    [
      'by two keys',
      [{ column: 'n', direction: 'desc' }, { column: 't', direction: 'asc' }],
      [1, 3, 0, 2],
    ],
    [
      'a key of a column without a list is passed over',
      [{ column: 'missing', direction: 'desc' }, { column: 't', direction: 'desc' }],
      [0, 1, 2, 3],
    ],
    ['no keys keep file order', [], [0, 1, 2, 3]],
  ])('%s', (_name, sorts, expected) => {
    expect(order(sorts, [3, 2, 1, 0])).toEqual(expected)
  })

  it('treats any direction but "asc" as descending', () => {
    const sorts = [{ column: 'n', direction: 'down' as SortKey['direction'] }]
    expect(order(sorts)).toEqual([1, 0, 3, 2])
  })

  it.each<['asc' | 'desc']>([['asc'], ['desc']])('keeps file order for equal values (%s)', (direction) => {
    const same: ColumnTable = new Map([['v', [7, 7, 7]]])
    expect([2, 0, 1].sort((i, j) => compareRows([{ column: 'v', direction }], same, i, j))).toEqual([0, 1, 2])
  })
})

describe('rowComparator', () => {
  const columns: ColumnTable = new Map<string, ColumnValue[]>([
    ['n', [2, null, 1, 2, NaN, undefined, -0, 0]],
    ['t', ['b', 'a', null, 'a', 'B', 'b', 'a', 'b']],
    ['mixed', [1, '1', 2n, null, true, 10, '9', 1]],
    ['big', [3n, 3n, null, -1n, 3n, 0n, 9n, undefined]],
  ])
  const cases: SortKey[][] = [
    [],
    [{ column: 'n', direction: 'asc' }],
    [{ column: 'n', direction: 'desc' }],
    [{ column: 't', direction: 'desc' }],
    [{ column: 'big', direction: 'desc' }, { column: 'n', direction: 'asc' }],
    [{ column: 'mixed', direction: 'asc' }, { column: 'gone', direction: 'asc' }, { column: 't', direction: 'desc' }],
    [{ column: 'gone', direction: 'asc' }, { column: 'big', direction: 'asc' }],
  ]
  it.each(cases.map((sorts) => [sorts.map((key) => `${key.column} ${key.direction}`).join(', ') || 'no keys', sorts]))(
    'orders every pair as compareRows does (%s)',
    (_name, sorts) => {
      const comparator = rowComparator(sorts as SortKey[], columns)
      for (let i = 0; i < 8; i++) {
        for (let j = 0; j < 8; j++) {
          const expected = compareRows(sorts as SortKey[], columns, i, j)
          const got = comparator(i, j)
          expect(Number.isNaN(got) ? 'none' : sign(got)).toBe(Number.isNaN(expected) ? 'none' : sign(expected))
        }
      }
    },
  )

  it('orders plain lower-case texts, and texts beside them that need collation, as compareRows does', async () => {
    const next = random(7)
    const alphabet = ' -0123456789abcdefghijklmnopqrstuvwxyz'
    const special = ['A', 'é', '_', '.', 'Z', 'ß']
    const texts: ColumnValue[] = Array.from({ length: 400 }, (_, r) => {
      let text = ''
      for (let n = next() % 7; n > 0; n--) text += alphabet[next() % alphabet.length]
      if (r % 5 === 0) text += special[next() % special.length]
      return r % 37 === 0 ? null : text
    })
    const table: ColumnTable = new Map([['t', texts]])
    for (const direction of ['asc', 'desc'] as const) {
      const sorts: SortKey[] = [{ column: 't', direction }]
      const comparator = rowComparator(sorts, table)
      for (let i = 0; i < texts.length; i++) {
        await loopTurnDue()
        for (let j = 0; j < texts.length; j++) expect(sign(comparator(i, j))).toBe(sign(compareRows(sorts, table, i, j)))
      }
    }
  })
})
