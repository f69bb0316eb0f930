import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../../parquet/columnValue.js'
import { loopTurn } from '../../../../test/loopTurn.js'
import { random } from '../../../../test/random.js'
import { rowComparator } from './rowOrder.js'
import { keyedSorter } from './keyedSort.js'
import type { ColumnTable, SortKey } from '../pipeline.js'
import { sortAtOnce, sortInSlicesBy, sortSliceSize } from './sortInSlices.js'

/** The plain comparator's stable sort: the order every sorter must give; after a turn of the loop, which a sort of a large view holds long. */
async function comparatorOrder(sorts: SortKey[], columns: ColumnTable, view: number[]): Promise<number[]> {
  await loopTurn()
  return [...view].sort(rowComparator(sorts, columns))
}

async function keyedOrders(sorts: SortKey[], columns: ColumnTable, view: number[]): Promise<number[][]> {
  const atOnce = keyedSorter(sorts, columns, view)
  const sliced = keyedSorter(sorts, columns, view)
  expect(atOnce).not.toBeNull()
  const once = sortAtOnce(view, atOnce!)
  await loopTurn()
  return [once, await sortInSlicesBy(view, sliced!, () => false)]
}

/** Both directions of a sort of every row by one column, at once and in slices, against the comparator. */
async function expectOneColumnOrders(values: ColumnValue[]): Promise<void> {
  const columns: ColumnTable = new Map([['v', values]])
  const view = Array.from({ length: values.length }, (_, r) => r)
  for (const direction of ['asc', 'desc'] as const) {
    const sorts: SortKey[] = [{ column: 'v', direction }]
    for (const order of await keyedOrders(sorts, columns, view)) expect(order).toEqual(await comparatorOrder(sorts, columns, view))
  }
}

const awkwardDoubles = [0, -0, 1, -1, 0.1, -0.1, 5e-324, -5e-324, Number.MAX_VALUE, -Number.MAX_VALUE, 2 ** 53, 1 / 3]

function doubles(count: number, seed: number, extra: ColumnValue[] = []): ColumnValue[] {
  const next = random(seed)
  return Array.from({ length: count }, (_, r) => {
    const pick = next() % 10
    if (pick === 0) return null
    if (pick === 1) return undefined
    if (pick < 5) return awkwardDoubles[next() % awkwardDoubles.length]
    if (pick < 7) return (next() % 50) - 25
    if (r < extra.length) return extra[r]
    return (next() - 2 ** 31) * 2 ** ((next() % 200) - 100)
  })
}

/** Integers without missing values, which radix sort on their offsets from the least where their range allows. */
function integers(count: number, seed: number, extra: number[]): ColumnValue[] {
  const next = random(seed)
  return Array.from({ length: count }, (_, r) => {
    if (next() % 5 === 0) return extra[next() % extra.length] ?? 0
    return (next() - 2 ** 31) * 2 ** (next() % 21) + (next() % 3)
  })
}

/**
 * Six slices: two already in order, which their merge leaves where they are, two shuffled over
 * the same values, one descending and a last one of one row, so that merges meet slices held in
 * different buffers, the shorter one first and last.
 */
function slicesInAndOutOfOrder(): ColumnValue[] {
  const next = random(11)
  return Array.from({ length: 5 * sortSliceSize + 1 }, (_, r) => {
    if (r < 2 * sortSliceSize) return r
    return r < 4 * sortSliceSize ? next() % (3 * sortSliceSize) : 5 * sortSliceSize - r
  })
}

describe('keyedSorter on numeric columns', () => {
  it.each<[string, ColumnValue[]]>([
    ['doubles with duplicates, −0, nulls and absents', doubles(3_000, 1)],
    ['doubles with one +Infinity and one −Infinity beside missing values', doubles(3_000, 2, [Infinity, -Infinity])],
    ['doubles with NaN and infinities met many times', doubles(3_000, 12, Array.from({ length: 600 }, (_, r) => [NaN, Infinity, -Infinity][r % 3]))],
    ['date-times, invalid ones among them', Array.from({ length: 2_000 }, (_, r) => (r % 13 === 0 ? null : new Date(r % 7 === 0 ? NaN : ((r * 104729) % 977) * 86_400_000)))],
    ['only missing values', Array.from({ length: 500 }, (_, r) => (r % 2 === 0 ? null : undefined))],
    ['integers spanning just under 2^53, with −0', integers(3_000, 3, [-(2 ** 52), 2 ** 52 - 1, -0, 0])],
    ['integers spanning more than 2^53', integers(3_000, 7, [-(2 ** 53), 2 ** 53, 1e20, -1e20])],
    ['integers of a narrow range', integers(3_000, 8, []).map((value) => (value as number) % 1_000)],
    ['big integers in the exact range', Array.from({ length: 2_000 }, (_, r) => (r % 9 === 0 ? null : BigInt((r * 7919) % 301) - 150n))],
    ['booleans', Array.from({ length: 2_000 }, (_, r) => (r % 7 === 0 ? null : r % 3 === 0))],
    ['slices in and out of order', slicesInAndOutOfOrder()],
    ['date-times', Array.from({ length: 2_000 }, (_, r) => (r % 11 === 0 ? null : new Date(((r * 104729) % 977) * 86_400_000 - 4e10)))],
  ])('orders %s as the comparator does', (_name, values) => expectOneColumnOrders(values))

  it('leaves a view that is not ascending to the comparator', () => {
    expect(keyedSorter([{ column: 'v', direction: 'asc' }], new Map([['v', [2, 1, 3]]]), [0, 2, 1])).toBeNull()
  })

  it('orders ties of the first key by the keys after it, over a filtered view and across slices', async () => {
    const next = random(3)
    const size = 130_000
    const columns: ColumnTable = new Map<string, ColumnValue[]>([
      ['a', Array.from({ length: size }, () => (next() % 13 === 0 ? null : (next() % 40) / 4 - 5))],
      ['b', Array.from({ length: size }, () => String.fromCharCode(97 + (next() % 5)))],
    ])
    const view = Array.from({ length: size }, (_, r) => r).filter((r) => r % 3 !== 1)
    for (const sorts of [
      [{ column: 'a', direction: 'desc' }, { column: 'b', direction: 'asc' }],
      [{ column: 'gone', direction: 'asc' }, { column: 'a', direction: 'asc' }, { column: 'b', direction: 'desc' }],
      [{ column: 'a', direction: 'asc' }],
    ] as SortKey[][]) {
      for (const order of await keyedOrders(sorts, columns, view)) expect(order).toEqual(await comparatorOrder(sorts, columns, view))
    }
  })

  it('orders a shorter column as the comparator does in the buffers a longer sort kept, full of its rows and keys', async () => {
    const longer = doubles(3 * sortSliceSize, 21)
    const longView = Array.from({ length: longer.length }, (_, r) => r)
    const longSorts: SortKey[] = [{ column: 'v', direction: 'desc' }]
    const longColumns: ColumnTable = new Map([['v', longer]])
    expect(await sortInSlicesBy(longView, keyedSorter(longSorts, longColumns, longView)!, () => false))
      .toEqual(await comparatorOrder(longSorts, longColumns, longView))
    for (const values of [doubles(sortSliceSize + 7, 22, [NaN, NaN, Infinity]), integers(2_000, 23, [])]) {
      await expectOneColumnOrders(values)
    }
  })

  it('gives the input back unsorted when stale', async () => {
    const values = Array.from({ length: 100_001 }, (_, r) => (r * 7919) % 1000)
    const view = Array.from({ length: values.length }, (_, r) => r)
    const sorter = keyedSorter([{ column: 'v', direction: 'asc' }], new Map([['v', values]]), view)!
    let asked = 0
    const result = await sortInSlicesBy(view, sorter, () => asked++ >= 2)
    expect(result).toBe(view)
    expect(view.every((row, k) => row === k)).toBe(true)
  })
})

describe('keyedSorter on text columns', () => {
  // Accents, composed and not, case, punctuation, controls, white space, non-BMP characters,
  // texts the collator finds equal though they differ, and values of other kinds.
  const awkwardTexts: ColumnValue[] = [
    'é', 'e\u0301', 'É', 'e', 'E', 'ß', 'ss', 'a\u0001b', 'ab', 'a\u007fb', 'a\tb', 'a b', 'a-b', 'a_b', 'A-B',
    '😀', '𝒜', 'a😀', '\ud800', '', ' ', '-', '10', '9', '1e3', 'Zebra', 'zebra', 'ZEBRA', 'co-op', 'coop',
    7, -0, 2n, true, new Date(0), null, undefined,
  ]

  function textColumn(count: number, seed: number, prefix: string): ColumnValue[] {
    const next = random(seed)
    const alphabet = 'aAbBzZ09 -_.\'\t\u0001\u007f'
    return Array.from({ length: count }, () => {
      if (next() % 6 === 0) return awkwardTexts[next() % awkwardTexts.length]
      let text = next() % 3 === 0 ? '' : prefix
      for (let n = next() % 12; n > 0; n--) text += alphabet[next() % alphabet.length]
      return text
    })
  }

  it.each<[string, ColumnValue[]]>([
    ['short texts with a shared prefix and awkward values', textColumn(12_000, 4, 'user-')],
    ['such texts over three slices', textColumn(120_000, 10, 'user-')],
    ['texts whose shared prefix is longer than a key', textColumn(12_000, 5, 'x'.repeat(70))],
    ['texts of few distinct values', Array.from({ length: 12_000 }, (_, r) => ['alpha', 'Alpha', 'alpha ', null, 'é'][r % 5])],
    ['unique texts', Array.from({ length: 60_000 }, (_, r) => `user-${((r * 2654435761) >>> 0).toString(16)}-${r}`)],
  ])('orders %s as the comparator does', (_name, values) => expectOneColumnOrders(values))

  it('orders ties of texts by the keys after them across slices', async () => {
    const size = 110_000
    const next = random(9)
    const columns: ColumnTable = new Map<string, ColumnValue[]>([
      ['t', Array.from({ length: size }, () => ['b', 'B', 'a\u0001', 'a', null, 'ab'.repeat(9), 'Ab'.repeat(9)][next() % 7])],
      ['n', Array.from({ length: size }, () => next() % 50)],
    ])
    const view = Array.from({ length: size }, (_, r) => r).filter((r) => r % 4 !== 0)
    for (const direction of ['asc', 'desc'] as const) {
      const sorts: SortKey[] = [{ column: 't', direction }, { column: 'n', direction: 'desc' }]
      for (const order of await keyedOrders(sorts, columns, view)) expect(order).toEqual(await comparatorOrder(sorts, columns, view))
    }
  })

  it('sorts a text column holding NaN numbers, whose place is not fixed, giving every row once', async () => {
    const values = textColumn(12_000, 6, '').map((value, r) => (r % 97 === 0 ? NaN : value))
    const view = Array.from({ length: values.length }, (_, r) => r)
    for (const order of await keyedOrders([{ column: 't', direction: 'desc' }], new Map([['t', values]]), view)) {
      expect([...order].sort((a, b) => a - b)).toEqual(view)
    }
  })

  it.each<[string, ColumnValue[]]>([
    ['no ASCII texts', Array.from({ length: 12_000 }, (_, r) => (r % 2 === 0 ? 'é' : null))],
    ['fewer rows than keys pay for', ['b', 'a']],
  ])('leaves a view with %s to the comparator', (_name, values) => {
    const view = Array.from({ length: values.length }, (_, r) => r)
    expect(keyedSorter([{ column: 't', direction: 'asc' }], new Map([['t', values]]), view)).toBeNull()
  })
})
