import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../../parquet/columnValue.js'
import { compareCells } from '../compare.js'
import { compareRows } from './rowOrder.js'
import { numericKeys } from './sortKeys.js'

const sign = (n: number) => (Number.isNaN(n) ? 'none' : Math.sign(n) + 0)

describe('numericKeys', () => {
  const date = (ms: number) => new Date(ms)
  it.each<[string, ColumnValue[], boolean]>([
    ['numbers with nulls and absents', [3, null, -0, 0, undefined, Infinity, -1.5, null, NaN, 3], true],
    ['big integers in the exact range', [5n, null, -(2n ** 53n - 1n), 2n ** 53n - 1n, 5n, undefined], true],
    ['booleans', [true, null, false, true, undefined], true],
    ['date-times, an invalid one included', [date(5), null, date(-3), date(NaN), date(5)], true],
    ['only missing values', [null, undefined, null], true],
    ['big integers beyond the exact range', [2n ** 53n, 2n ** 53n + 1n, null], false],
    ['numbers and big integers', [1, 2n, 10], false],
    ['texts', ['10', '9', null], false],
    ['date-times and texts', [date(0), 'x'], false],
    ['lists', [[1], [2]], false],
  ])('orders %s exactly as compareCells', (_name, values, keyed) => {
    expect(numericKeys(values) !== null).toBe(keyed)
    const columns = new Map([['v', values]])
    for (const direction of ['asc', 'desc'] as const) {
      for (let i = 0; i < values.length; i++) {
        for (let j = 0; j < values.length; j++) {
          const cells = compareCells(values[i], values[j])
          const expected = cells === 0 ? i - j : direction === 'asc' ? cells : -cells
          expect(sign(compareRows([{ column: 'v', direction }], columns, i, j))).toBe(sign(expected))
        }
      }
    }
  })

  it('keys a list again once it has grown', () => {
    const values: ColumnValue[] = [2, 1]
    expect(numericKeys(values)?.keys.length).toBe(2)
    values.push(0)
    expect(numericKeys(values)?.keys.length).toBe(3)
  })
})
