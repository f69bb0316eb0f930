import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../parquet/columnValue.js'
import { distinctValues } from './group.js'
import { collectValueChoices, listsEveryValue } from './valueChoices.js'

describe('collectValueChoices', () => {
  it.each<[string, ColumnValue[], number, boolean]>([
    ['997 codes over 20,000 rows', Array.from({ length: 20_000 }, (_, r) => r % 997), 997, false],
    ['eight names with nulls', Array.from({ length: 1_000 }, (_, r) => (r % 9 === 0 ? null : `name ${r % 8}`)), 9, true],
    ['unique texts over several steps of rows', Array.from({ length: 250_001 }, (_, r) => `k${r}`), 250_001, false],
    ['exactly 500 values', Array.from({ length: 1_500 }, (_, r) => r % 500), 500, true],
    ['no rows', [], 0, true],
  ])('gives the value list and every distinct value of %s', async (_name, values, count, every) => {
    const choices = await collectValueChoices(values)
    expect(choices.values).toEqual(distinctValues(values))
    expect(choices.distinct).toHaveLength(count)
    expect(listsEveryValue(choices)).toBe(every)
  })

  it('keeps the first value met of each key, in file order', async () => {
    const one = { a: 1 }
    const choices = await collectValueChoices([3, one, '3', { a: 1 }, null, undefined, [1], 2])
    expect(choices.distinct).toEqual([3, one, null, [1], 2])
    expect(choices.distinct[1]).toBe(one)
  })

  it('fails on an invalid date-time, as the value list does', async () => {
    await expect(collectValueChoices([new Date(0), new Date(NaN)])).rejects.toThrow()
  })
})
