import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../../parquet/columnValue.js'
import { timerTicks } from '../../../../test/eventLoopTicks.js'
import { compareCells } from '../compare.js'
import { compareRows } from './rowOrder.js'
import { type NumericKeys, numericKeys, numericKeyStepRows, prepareNumericKeys } from './sortKeys.js'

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

describe('prepareNumericKeys', () => {
  // Past two steps, with missing values and NaN on both sides of a step's end.
  const column = (): ColumnValue[] => Array.from({ length: 2 * numericKeyStepRows + 7 }, (_, r) => (
    r % 1_000 === 999 ? null : r % 777 === 0 ? NaN : (r * 7_919) % 1_000_003 - 500_000
  ))

  // Compared element by element: a deep comparison of a million keys takes seconds.
  const sameKeys = (a: NumericKeys | null | undefined, b: NumericKeys | null) => !!a && !!b && a.keys.length === b.keys.length
    && a.keys.every((key, r) => Object.is(key, b.keys[r]) && a.rank[r] === b.rank[r])

  it('makes in steps the keys that numericKeys makes at once, and keeps them', async () => {
    const values = column()
    const made = await prepareNumericKeys(values, () => false)
    expect(sameKeys(made, numericKeys(column()))).toBe(true)
    expect(numericKeys(values)).toBe(made)
    expect(await prepareNumericKeys(values, () => false)).toBe(made)
  })

  it('gives none for a column whose values turn to another kind past its first step', async () => {
    const values = column()
    values[numericKeyStepRows + 3] = '12'
    expect(await prepareNumericKeys(values, () => false)).toBeNull()
    expect(numericKeys(values)).toBeNull()
  })

  it('lets timers run before the keys of a column of several steps are made', async () => {
    const ticks = timerTicks()
    await prepareNumericKeys(column(), () => false)
    expect(ticks.stop()).toBeGreaterThanOrEqual(2)
  })

  it('stops at the first step once its run is stale and keeps nothing half made', async () => {
    const values = column()
    let tests = 0
    expect(await prepareNumericKeys(values, () => ++tests > 0)).toBeUndefined()
    expect(tests).toBe(1)
    expect(sameKeys(numericKeys(values), numericKeys(column()))).toBe(true)
  })
})
