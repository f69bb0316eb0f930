import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../parquet/columnValue.js'
import { compareCells, compareRows, rowComparator } from './compare.js'
import type { ColumnTable, SortKey } from './pipeline.js'
import { random } from '../../test/random.js'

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
    ['a number against a big integer, by text', 10, 9n, -1],
    ['a number against a text, by text', 2, '10', 1],
    ['a date-time against a text, by text', day(0), 'A', 1],
    ['records by their text', { a: 1 }, { b: 2 }, 0],
    ['lists by their text', [1, 2], [1, 10], 1],
  ])('%s', (_name, a, b, expected) => {
    expect(sign(compareCells(a, b))).toBe(expected)
  })

  it.each<[string, ColumnValue, ColumnValue]>([
    ['NaN against a number', NaN, 1],
    ['a number against NaN', 1, NaN],
    ['an invalid date-time', new Date(NaN), new Date(0)],
  ])('%s orders nothing', (_name, a, b) => {
    expect(compareCells(a, b)).toBeNaN()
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

  it('orders plain lower-case texts, and texts beside them that need collation, as compareRows does', () => {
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
        for (let j = 0; j < texts.length; j++) expect(sign(comparator(i, j))).toBe(sign(compareRows(sorts, table, i, j)))
      }
    }
  })
})
