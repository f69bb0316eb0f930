import type { ReadFailure, RowObject } from '../access/index.js'

/** One loaded block of display rows. */
export interface RowBlock {
  /** The block's rows by place; a row none of whose columns could be read has none. */
  rows: readonly (RowObject | undefined)[]
  /** When the block was stored, in milliseconds since the Unix epoch. */
  loadedAt: number
  /** Per row of the block, why its values (or some of them) could not be read; absent when all were. */
  failures?: readonly (ReadFailure | undefined)[]
}

/** The row-block cache keeps the blocks stored last, at most this many. */
export const maxCachedBlocks = 10

/**
 * Trims the block table to the `maxCachedBlocks` blocks stored last. Ties in `loadedAt` keep the
 * table's insertion order; reading a block does not refresh it.
 */
export function evictOldBlocks<B extends { loadedAt: number }>(blocks: Map<number, B>): void {
  const excess = blocks.size - maxCachedBlocks
  if (excess <= 0) return
  const entries = [...blocks]
  entries.sort((x, y) => x[1].loadedAt - y[1].loadedAt)
  for (let k = 0; k < excess; k++) blocks.delete(entries[k][0])
}
