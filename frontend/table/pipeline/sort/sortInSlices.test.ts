import { describe, expect, it } from 'vitest'
import { compareRows } from './rowOrder.js'
import type { ColumnTable, SortKey } from '../pipeline.js'
import { mergeSorted, sortInSlices } from './sortInSlices.js'

const byFirst = (a: [number, string], b: [number, string]) => a[0] - b[0]

describe('mergeSorted', () => {
  it.each<[string, [number, string][], [number, string][], string]>([
    ['interleaves', [[1, 'a'], [3, 'a']], [[2, 'b'], [4, 'b']], 'a b a b'],
    ['takes ties from the first list', [[1, 'a'], [2, 'a']], [[1, 'b'], [2, 'b']], 'a b a b'],
    ['appends what is left of the first', [[5, 'a'], [6, 'a']], [[1, 'b']], 'b a a'],
    ['appends what is left of the second', [[1, 'a']], [[5, 'b'], [6, 'b']], 'a b b'],
    ['handles an empty list', [], [[1, 'b']], 'b'],
  ])('%s', (_name, a, b, sources) => {
    const merged = mergeSorted(a, b, byFirst)
    expect(merged.map((entry) => entry[1]).join(' ')).toBe(sources)
    expect(merged.map((entry) => entry[0])).toEqual([...a, ...b].map((entry) => entry[0]).sort((x, y) => x - y))
  })
})

describe('sortInSlices', () => {
  /** A column with many ties, so a lost stability shows, and nulls among the values. */
  function sortCase(size: number, direction: SortKey['direction']) {
    const values = Array.from({ length: size }, (_, k) => (k % 11 === 0 ? null : (k * 7919) % 13))
    const columns: ColumnTable = new Map([['v', values]])
    const sorts: SortKey[] = [{ column: 'v', direction }]
    // Rows in a scrambled order, as a filtered and re-sorted view would hold them.
    const rows = Array.from({ length: size }, (_, k) => (k * 48271) % size)
    const comparator = (i: number, j: number) => compareRows(sorts, columns, i, j)
    return { rows, comparator }
  }

  it.each([
    [0], [1], [49_999], [50_000], [50_001], [99_999], [100_000], [100_001], [250_001],
  ])('gives the order of a one-shot stable sort for %i rows', async (size) => {
    for (const direction of ['asc', 'desc'] as const) {
      const { rows, comparator } = sortCase(size, direction)
      const expected = [...rows].sort(comparator)
      expect(await sortInSlices(rows, comparator, () => false)).toEqual(expected)
    }
  })

  it('keeps equal entries in input order across slices', async () => {
    const rows = Array.from({ length: 120_000 }, (_, k) => [k % 3, String(k)] as [number, string])
    const sorted = await sortInSlices(rows, byFirst, () => false)
    expect(sorted).toEqual([...rows].sort(byFirst))
  })

  it.each([
    [100_001, 5],
    [250_001, 6 + 3],
  ])('tests for staleness before each slice and each merge pass (%i rows)', async (size, tests) => {
    const { rows, comparator } = sortCase(size, 'asc')
    let asked = 0
    await sortInSlices(rows, comparator, () => (asked++, false))
    expect(asked).toBe(tests)
  })

  it('lets queued work run between slices', async () => {
    const { rows, comparator } = sortCase(60_000, 'asc')
    let ticked = false
    setTimeout(() => { ticked = true }, 0)
    const seen: boolean[] = []
    await sortInSlices(rows, comparator, () => (seen.push(ticked), false))
    expect(seen).toEqual([false, true, true])
  })

  it.each([
    ['before the first slice', 0],
    ['after a slice', 1],
    ['before a merge pass', 3],
  ])('gives the input back unsorted when stale %s', async (_name, freshTests) => {
    const { rows, comparator } = sortCase(100_001, 'asc')
    const before = [...rows]
    let asked = 0
    const result = await sortInSlices(rows, comparator, () => asked++ >= freshTests)
    expect(result).toBe(rows)
    expect(result).toEqual(before)
    expect(asked).toBe(freshTests + 1)
  })
})
