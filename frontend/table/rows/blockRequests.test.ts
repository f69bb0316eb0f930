import { describe, expect, it } from 'vitest'
import { blocksOfPositions, blocksOfRange, viewRowsOfBlock } from './blockRequests.js'

describe('blocksOfRange', () => {
  it.each([
    { start: 499, end: 501, count: 10_000, blocks: [0, 1] },
    { start: 0, end: 0, count: 10_000, blocks: [0] },
    { start: 0, end: 500, count: 10_000, blocks: [0] },
    { start: 500, end: 501, count: 10_000, blocks: [1] },
    { start: 990, end: 2010, count: 10_000, blocks: [1, 2, 3, 4] },
    { start: -10, end: 5, count: 10_000, blocks: [0] },
    { start: 900, end: 2_000_000, count: 1234, blocks: [1, 2] },
    { start: 1233, end: 1240, count: 1234, blocks: [2] },
    { start: 1234, end: 1240, count: 1234, blocks: [] },
    { start: 5000, end: 5000, count: 1234, blocks: [] },
    { start: 0, end: 0, count: 0, blocks: [] },
  ])('($start, $end) of $count positions names blocks $blocks', ({ start, end, count, blocks }) => {
    expect(blocksOfRange(start, end, count)).toEqual(blocks)
  })
})

describe('blocksOfPositions', () => {
  it('names each block once, in the order first met', () => {
    expect(blocksOfPositions([1200, 3, 1499, 499, 500, 2], 10_000)).toEqual([2, 0, 1])
    expect(blocksOfPositions([], 10_000)).toEqual([])
  })

  it('names no block for positions past the last one', () => {
    expect(blocksOfPositions([1233, 1234, 2_000_000, -1], 1234)).toEqual([2])
    expect(blocksOfPositions([0], 0)).toEqual([])
  })
})

describe('viewRowsOfBlock', () => {
  it('cuts block 2 of a 1,234-row view at positions 1,000 to 1,233', () => {
    const view = Array.from({ length: 1234 }, (_, k) => 5000 - k)
    const rows = viewRowsOfBlock(view, 2)
    expect(rows).toHaveLength(234)
    expect(rows[0]).toBe(view[1000])
    expect(rows[233]).toBe(view[1233])
    expect(viewRowsOfBlock(view, 3)).toEqual([])
  })
})
