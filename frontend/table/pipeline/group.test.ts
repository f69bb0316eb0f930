import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../parquet/columnValue.js'
import { compareRows } from './sort/rowOrder.js'
import { distinctValues, groupRowIndices } from './group.js'
import type { ColumnTable } from './pipeline.js'

const table = (values: ColumnValue[]): ColumnTable => new Map([['g', values]])
const summary = (entries: ReturnType<typeof groupRowIndices>) =>
  entries.map(({ label, count, rowIndices }) => [label, count, rowIndices])

describe('groupRowIndices', () => {
  it('orders groups by value, null group last, rows in view order', () => {
    const columns = table(['b', null, 'a', 'b', undefined, 'a'])
    const entries = groupRowIndices([0, 1, 2, 3, 4, 5], [{ column: 'g' }], columns)
    expect(summary(entries)).toEqual([
      ['a', 2, [2, 5]],
      ['b', 2, [0, 3]],
      ['(null)', 2, [1, 4]],
    ])
    expect(entries[2].key).toBeNull()
    expect(entries.every((entry) => entry.expanded === false)).toBe(true)
  })

  it('lists groups ascending over a view sorted descending, rows in that order', () => {
    const columns = table([1, 2, 1, null, 2])
    const view = [0, 1, 2, 3, 4].sort((i, j) => compareRows([{ column: 'g', direction: 'desc' }], columns, i, j))
    expect(view).toEqual([3, 1, 4, 0, 2])
    const entries = groupRowIndices(view, [{ column: 'g' }], columns)
    expect(summary(entries)).toEqual([
      ['1', 2, [3, 4]],
      ['2', 2, [1, 2]],
      ['(null)', 1, [0]],
    ])
    expect(entries.map((entry) => entry.rowIndices.map((p) => view[p]))).toEqual([[0, 2], [1, 4], [3]])
  })

  it.each([[['1', 1, 'a']], [[1, '1', 'a']], [['a', '1', 1]]])(
    'puts a number and its text in one group, keyed by the number and ordered as numbers are, whichever comes first: %j',
    (values) => {
      const entries = groupRowIndices([0, 1, 2], [{ column: 'g' }], table(values))
      expect(entries.map((entry) => [entry.key, entry.label, entry.count])).toEqual([[1, '1', 2], ['a', 'a', 1]])
    },
  )

  it('keeps a missing value apart from the texts "null" and "(null)"', () => {
    const entries = groupRowIndices([0, 1, 2, 3, 4], [{ column: 'g' }], table(['null', null, '(null)', undefined, 'null']))
    expect(entries.map((entry) => [entry.key, entry.label, entry.rowIndices])).toEqual([
      ['(null)', '(null)', [2]],
      ['null', 'null', [0, 4]],
      [null, '(null)', [1, 3]],
    ])
  })

  it.each<[string, ColumnValue[], [string, number, number[]][]]>([
    ['structs', [{ a: 1 }, null, { b: 2 }, { a: 1 }], [['{"a":1}', 2, [0, 3]], ['{"b":2}', 1, [2]], ['(null)', 1, [1]]]],
    ['lists', [[null, 103], [], [103], [null, 103]], [['[]', 1, [1]], ['[null,103]', 2, [0, 3]], ['[103]', 1, [2]]]],
  ])('groups distinct %s apart, labelled by their JSON text', (_name, values, expected) => {
    expect(summary(groupRowIndices(values.map((_, r) => r), [{ column: 'g' }], table(values)))).toEqual(expected)
  })

  it('groups by the first group column only', () => {
    const columns: ColumnTable = new Map<string, ColumnValue[]>([
      ['g', ['x', 'y']],
      ['h', [1, 1]],
    ])
    expect(groupRowIndices([0, 1], [{ column: 'g' }, { column: 'h' }], columns)).toHaveLength(2)
  })

  it.each<[string, { column: string }[]]>([
    ['no group columns', []],
    ['a group column without a list', [{ column: 'gone' }]],
  ])('gives no groups for %s', (_name, groups) => {
    expect(groupRowIndices([0], groups, table([1]))).toEqual([])
  })

  it('groups invalid date-times as one value of their own, after the other date-times, labelled "Invalid Date"', () => {
    const values = [new Date(NaN), new Date(86_400_000), null, new Date(NaN), 'Invalid Date', new Date(0)]
    const entries = groupRowIndices(values.map((_, r) => r), [{ column: 'g' }], table(values))
    expect(summary(entries)).toEqual([
      ['1970-01-01T00:00:00.000Z', 1, [5]],
      ['1970-01-02T00:00:00.000Z', 1, [1]],
      ['Invalid Date', 2, [0, 3]],
      ['Invalid Date', 1, [4]],
      ['(null)', 1, [2]],
    ])
    expect(entries[3].key).toBe('Invalid Date')
  })
})

describe('distinctValues', () => {
  it('takes the first 500 distinct values met, not the smallest, sorted', () => {
    const values = Array.from({ length: 600 }, (_, k) => 599 - k)
    const distinct = distinctValues(values)
    expect(distinct).toHaveLength(500)
    expect(distinct[0]).toBe(100)
    expect(distinct[499]).toBe(599)
  })

  it('stops at the limit, keeping the first value of each key', () => {
    expect(distinctValues(['b', 1, '1', null, undefined, 'a', 'c'], 4)).toEqual([1, 'a', 'b', null])
  })

  it.each([
    [['a\u0000', 'a']],
    [['a', 'a\u0000']],
  ])('keeps file order among values that collate equal: %j', (values) => {
    expect(distinctValues(values)).toEqual(values)
  })

  it('sorts nulls last', () => {
    const one = { a: 1 }
    const two = { a: 2 }
    // Records come after numbers, and among themselves order by their plain text, "[object Object]".
    const distinct = distinctValues([undefined, 3, one, two, 1, { a: 1 }])
    expect(distinct).toEqual([1, 3, one, two, undefined])
    expect(distinct[2]).toBe(one)
  })

  it('keeps null apart from the text "null", and takes of a number and its text the number', () => {
    expect(distinctValues(['null', null, '7', 7, undefined, 'null'])).toEqual([7, 'null', null])
  })

  it('keeps 21 distinct structs apart', () => {
    const structs = Array.from({ length: 2_000 }, (_, r) => ({ k: r % 21, tag: `t${r % 3 === 0 ? 0 : r % 21}` }))
    expect(distinctValues(structs)).toHaveLength(21)
  })

  it('lists invalid date-times as one value after the other date-times', () => {
    const distinct = distinctValues([new Date(NaN), new Date(5), new Date(NaN), new Date(1)])
    expect(distinct.map((value) => (value as Date).getTime())).toEqual([1, 5, NaN])
  })
})
