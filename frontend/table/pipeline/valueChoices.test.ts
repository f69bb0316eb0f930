import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../parquet/columnValue.js'
import { compareCells } from './compare.js'
import { distinctValueLimit } from './group.js'
import { collectValueChoices, distinctCountLimit, listsEveryValue } from './valueChoices.js'
import { valueKey } from './valueKey.js'

const day = (n: number) => new Date(Date.UTC(2024, 0, 1 + n))

/** The first `distinctValueLimit` values of distinct value keys in file order, then ascending by cell, ties in file order. */
function firstValuesSorted(values: readonly ColumnValue[]): ColumnValue[] {
  const firsts = new Map<string, ColumnValue>()
  for (const value of values) {
    if (firsts.size === distinctValueLimit) break
    if (!firsts.has(valueKey(value))) firsts.set(valueKey(value), value)
  }
  const taken = [...firsts.values()]
  // Sorted through positions: the list's own sort would put absent values last unasked.
  return taken.map((_, k) => k).sort((x, y) => compareCells(taken[x], taken[y]) || x - y).map((k) => taken[k])
}

describe('collectValueChoices', () => {
  it.each<[string, ColumnValue[], number | null, boolean]>([
    ['997 codes over 20,000 rows', Array.from({ length: 20_000 }, (_, r) => r % 997), 997, false],
    ['eight names with nulls and absents', Array.from({ length: 1_000 }, (_, r) => (r % 9 === 0 ? (r % 2 ? null : undefined) : `name ${r % 8}`)), 9, true],
    ['exactly 500 values', Array.from({ length: 1_500 }, (_, r) => r % 500), 500, true],
    ['no rows', [], 0, true],
    ['numbers −0, 0 and NaN, of which −0 and 0 are one', Array.from({ length: 1_200 }, (_, r) => [-0, 0, NaN][r % 3]), 2, true],
    ['doubles with −0 beside 0 and NaN', Array.from({ length: 2_100 }, (_, r) => (r % 700 === 1 ? -0 : r % 700 === 2 ? NaN : r % 700)), 699, false],
    ['big integers', Array.from({ length: 3_000 }, (_, r) => BigInt(r % 600) - 300n), 600, false],
    ['date-times of 800 days', Array.from({ length: 1_600 }, (_, r) => day(r % 800)), 800, false],
    ['numbers 0 to 599 beside the texts 300 to 899, which share keys with some', Array.from({ length: 1_200 }, (_, r) => (r < 600 ? r : String(r - 300))), 900, false],
    ['structs, told apart by their JSON text', Array.from({ length: 2_000 }, (_, r) => ({ k: r % 650, tag: 'x' })), 650, false],
    ['unique texts past the count limit', Array.from({ length: distinctCountLimit + 5 }, (_, r) => `k${r}`), null, false],
    ['unique numbers at the count limit', Array.from({ length: distinctCountLimit }, (_, r) => r), distinctCountLimit, false],
  ])('counts %s and lists the first 500 sorted', async (_name, values, count, every) => {
    const choices = await collectValueChoices(values)
    expect(choices.values).toEqual(firstValuesSorted(values))
    expect(choices.column).toBe(values)
    expect(choices.distinct === null ? null : choices.distinct.length).toBe(count)
    expect(listsEveryValue(choices)).toBe(every)
  })

  it.each<[string, ColumnValue[]]>([
    ['numbers', [3, -0, 3, 0, NaN, 7, NaN, ...Array.from({ length: 600 }, (_, r) => r + 10)]],
    ['a mix of kinds', [3, '3', null, undefined, { a: 1 }, { a: 1 }, [1], ...Array.from({ length: 600 }, (_, r) => `t${r}`)]],
  ])('keeps the first value met of each key of %s, in file order', async (_name, values) => {
    const { distinct } = await collectValueChoices(values)
    const firsts = new Map<string, ColumnValue>()
    for (const value of values) if (!firsts.has(valueKey(value))) firsts.set(valueKey(value), value)
    expect(distinct).toEqual([...firsts.values()])
    expect(distinct?.every((value, k) => Object.is(value, [...firsts.values()][k]))).toBe(true)
  })

  it('lists an invalid date-time as one value of its own, after the others', async () => {
    const values = Array.from({ length: 1_000 }, (_, r) => (r === 100 || r === 700 ? new Date(NaN) : day(r)))
    const choices = await collectValueChoices(values)
    expect(choices.distinct).toHaveLength(999)
    expect(choices.values).toHaveLength(500)
    expect(choices.distinct?.filter((value) => Number.isNaN((value as Date).getTime()))).toHaveLength(1)
    const short = await collectValueChoices([day(2), new Date(NaN), day(1), new Date(NaN)])
    expect(short.values.map((value) => (value as Date).getTime())).toEqual([day(1).getTime(), day(2).getTime(), NaN])
  })

  it('keeps, of a number and its text, the number, whichever comes first', async () => {
    const values = ['3', 3, null, ...Array.from({ length: 600 }, (_, r) => `t${r}`), 't0', 3]
    const { distinct } = await collectValueChoices(values)
    expect(distinct?.slice(0, 3)).toEqual([3, null, 't0'])
    expect(distinct).toHaveLength(602)
  })
})
