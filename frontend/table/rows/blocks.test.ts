import { describe, expect, it } from 'vitest'
import { evictOldBlocks } from './blocks.js'
import type { RowBlock } from './blocks.js'

const tableOf = (times: number[], numbers = times.map((_, k) => k)) =>
  new Map<number, RowBlock>(numbers.map((n, k) => [n, { rows: [], loadedAt: times[k] }]))

describe('evictOldBlocks', () => {
  it.each<[string, Map<number, RowBlock>, number[]]>([
    ['keeps ten blocks', tableOf([5, 4, 3, 2, 1, 0, 9, 8, 7, 6]), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
    ['removes the oldest of eleven', tableOf([5, 4, 3, 2, 1, 0.5, 9, 8, 7, 6, 10]), [0, 1, 2, 3, 4, 6, 7, 8, 9, 10]],
    ['removes the first stored of equal times', tableOf(Array(12).fill(100), [7, 3, 9, 0, 1, 2, 4, 5, 6, 8, 10, 11]), [0, 1, 2, 4, 5, 6, 8, 9, 10, 11]],
    ['trims many at once by time, not by block number', tableOf([20, 1, 19, 2, 18, 3, 17, 4, 16, 5, 15, 6, 14]), [0, 2, 4, 6, 7, 8, 9, 10, 11, 12]],
  ])('%s', (_name, blocks, kept) => {
    evictOldBlocks(blocks)
    expect([...blocks.keys()].sort((a, b) => a - b)).toEqual(kept)
  })
})
