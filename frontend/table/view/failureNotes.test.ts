import { describe, expect, it } from 'vitest'
import type { ReadFailure } from '../index.js'
import { failureNotes, positionsIn } from './failureNotes.js'

const codec: ReadFailure = { message: 'parquet unsupported compression codec: ZSTD', columns: null }
const span: ReadFailure = { message: 'parquet interval not supported', columns: new Map([['span', 'parquet interval not supported']]) }
const twoColumns: ReadFailure = {
  message: 'parquet interval not supported',
  columns: new Map([['span', 'parquet interval not supported'], ['doc', 'parquet bson not supported']]),
}

/** Block 0 (positions 0 to 499) failed as `first`, block 1 as `second`. */
const byBlock = (first?: ReadFailure, second?: ReadFailure) => (position: number) => (position < 500 ? first : second)

describe('failureNotes', () => {
  it.each([
    { case: 'no failure', runError: null, positions: [0, 1], failures: byBlock(), notes: [] },
    { case: 'a failed block once for all its rows', runError: null, positions: [0, 1, 2], failures: byBlock(codec), notes: [codec.message] },
    {
      case: 'the run first, then each failed column once',
      runError: 'parquet damaged page',
      positions: [498, 499, 500],
      failures: byBlock(span, twoColumns),
      notes: ['parquet damaged page', 'span: parquet interval not supported', 'doc: parquet bson not supported'],
    },
    { case: 'only the rows asked about', runError: null, positions: [500, 501], failures: byBlock(codec), notes: [] },
  ])('tells $case', ({ runError, positions, failures, notes }) => {
    expect(failureNotes(runError, positions, failures)).toEqual(notes)
  })

  it('looks at the rows of a range, end excluded', () => {
    expect([...positionsIn(3, 6)]).toEqual([3, 4, 5])
    expect(failureNotes(null, positionsIn(495, 500), byBlock(undefined, codec))).toEqual([])
    expect(failureNotes(null, positionsIn(495, 501), byBlock(undefined, codec))).toEqual([codec.message])
  })
})
