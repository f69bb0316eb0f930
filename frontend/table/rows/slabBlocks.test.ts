import { describe, expect, it } from 'vitest'
import type { ReadFailure } from '../access/index.js'
import type { RowBlock } from './blocks.js'
import { dropPart, setPart, type SlabBlock, slabBlock, storedFailure, storedRow } from './slabBlocks.js'

const columnsOf = (slab: number) => [`a${slab}`, `b${slab}`]
const blockOf = (parts: [number, RowBlock][]) => {
  const block = slabBlock(0)
  for (const [slab, part] of parts) setPart(block, slab, part)
  return new Map<number, SlabBlock>([[2, block]])
}
const whole = (message: string): ReadFailure => ({ message, columns: null })

describe('storedRow', () => {
  it('finds a position in its stored block, and nothing past the block or in an unstored one', () => {
    const blocks = blockOf([[0, { rows: [{ id: 1000 }, { id: 1001 }], loadedAt: 0 }]])
    expect(storedRow(blocks, 1001)).toEqual({ id: 1001 })
    expect(storedRow(blocks, 1002)).toBeUndefined()
    expect(storedRow(blocks, 0)).toBeUndefined()
  })

  it('joins the slabs\' values in slab order, keeps the joined record, and makes it anew when a part goes', () => {
    const blocks = blockOf([
      [1, { rows: [{ a1: 3, b1: 4 }], loadedAt: 0 }],
      [0, { rows: [{ a0: 1, b0: 2 }], loadedAt: 0 }],
    ])
    const joined = storedRow(blocks, 1000)
    expect(Object.entries(joined ?? {})).toEqual([['a0', 1], ['b0', 2], ['a1', 3], ['b1', 4]])
    expect(storedRow(blocks, 1000)).toBe(joined)
    dropPart(blocks.get(2)!, 0)
    expect(storedRow(blocks, 1000)).toEqual({ a1: 3, b1: 4 })
  })
})

describe('storedFailure', () => {
  const fine: RowBlock = { rows: [{ a0: 1, b0: 2 }], loadedAt: 0 }
  const failedWhole = (message: string): RowBlock => ({ rows: [], loadedAt: 0, failures: [whole(message)] })
  const oneColumn: RowBlock = { rows: [{ b1: 4 }], loadedAt: 0, failures: [{ message: 'm', columns: new Map([['a1', 'bad a1']]) }] }
  it.each<[string, [number, RowBlock][], ReadFailure | undefined]>([
    ['none when no part failed', [[0, fine]], undefined],
    ['a lone part\'s failure as it stands', [[1, failedWhole('m')]], whole('m')],
    ['a whole slab\'s columns beside a read one', [[0, fine], [1, failedWhole('m')]], { message: 'm', columns: new Map([['a1', 'm'], ['b1', 'm']]) }],
    ['the failed columns of a slab beside a read one', [[0, fine], [1, oneColumn]], { message: 'm', columns: new Map([['a1', 'bad a1']]) }],
    ['the whole row when every part failed alike', [[0, failedWhole('m')], [1, failedWhole('m')]], whole('m')],
    ['each slab\'s columns when parts failed differently', [[0, failedWhole('m')], [1, failedWhole('n')]],
      { message: 'm', columns: new Map([['a0', 'm'], ['b0', 'm'], ['a1', 'n'], ['b1', 'n']]) }],
  ])('gives %s', (_name, parts, failure) => {
    expect(storedFailure(blockOf(parts), 1000, columnsOf)).toEqual(failure)
  })
})
