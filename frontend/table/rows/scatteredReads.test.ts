import { describe, expect, it } from 'vitest'
import { countingSource, fileBytes } from '../../../test/bytes.js'
import { fixturePath } from '../../../test/files.js'
import type { AsyncBuffer } from '../../parquet/source.js'
import type { ReadFailure } from '../access/readFailures.js'
import type { RowObject, RowWindow, RowWindowOptions } from '../access/rowReads.js'
import { fetchRowsByIndex, mergeRowRanges, trimRowCache } from './scatteredReads.js'
import { yieldByTimer } from '../schedule.js'

// 10,000 rows: id, label, half.
const rowGroupsFile = fixturePath('row-groups.parquet')

describe('mergeRowRanges', () => {
  it.each([
    { rows: [10, 211], ranges: [[10, 212]] },
    { rows: [10, 212], ranges: [[10, 11], [212, 213]] },
    { rows: [5], ranges: [[5, 6]] },
    { rows: [0, 150, 300, 450, 900], ranges: [[0, 451], [900, 901]] },
    { rows: [], ranges: [] },
  ])('merges $rows into $ranges', ({ rows, ranges }) => {
    const merged = mergeRowRanges(rows)
    expect(merged.map(({ start, end }) => [start, end])).toEqual(ranges)
    expect(merged.flatMap(({ needed }) => [...needed])).toEqual(rows)
  })
})

describe('trimRowCache', () => {
  it('lets the oldest-inserted rows go', () => {
    const cache = new Map<number, RowObject>([9, 3, 7, 1].map((row) => [row, { row }]))
    trimRowCache(cache, 2)
    expect([...cache.keys()]).toEqual([7, 1])
  })
})

describe('fetchRowsByIndex', () => {
  /** Window reads that each wait until released, recorded with the most in flight at once. */
  function gatedReads(fail: (offset: number) => boolean = () => false) {
    const started: [number, number][] = []
    const gates: (() => void)[] = []
    let inFlight = 0
    let peak = 0
    const readWindow = (_source: AsyncBuffer, { offset = 0, limit = 0 }: RowWindowOptions): Promise<RowWindow> => {
      started.push([offset, limit])
      peak = Math.max(peak, ++inFlight)
      return new Promise((resolve, reject) => gates.push(() => {
        inFlight--
        if (fail(offset)) reject(new Error('read failed'))
        else resolve({ metadata: undefined as never, rows: Array.from({ length: limit }, (_, k) => ({ id: offset + k })) })
      }))
    }
    const releaseAll = async () => {
      while (gates.length > 0 || inFlight > 0) {
        gates.splice(0).forEach((release) => release())
        await yieldByTimer()
      }
    }
    return { readWindow, started, releaseAll, peak: () => peak }
  }

  const source = countingSource(new Uint8Array(0))
  const scattered = (rowCache: Map<number, RowObject>, readWindow: ReturnType<typeof gatedReads>['readWindow'], isCurrent = () => true) => ({
    source, rowCount: 10_000, groupOffsets: [], columns: () => undefined, allColumns: ['id'], rowCache, rowFailures: new Map(), isCurrent, readWindow,
  })

  it('keeps at most 4 ranges in flight, started in ascending order, and stores only the wanted rows', async () => {
    const reads = gatedReads()
    const cache = new Map<number, RowObject>([[3000, { id: -1 }]])
    const wanted = [2500, 10, 2000, 211, 1000, 1500, 3000, 500]
    const done = fetchRowsByIndex(wanted, scattered(cache, reads.readWindow))
    await reads.releaseAll()
    const stored = await done
    expect(reads.started).toEqual([[10, 202], [500, 1], [1000, 1], [1500, 1], [2000, 1], [2500, 1]])
    expect(reads.peak()).toBe(4)
    expect([...stored.rows.keys()].sort((a, b) => a - b)).toEqual([10, 211, 500, 1000, 1500, 2000, 2500])
    expect(stored.failures.size).toBe(0)
    expect(cache.get(211)).toEqual({ id: 211 })
    expect(cache.has(100)).toBe(false)
    expect(cache.get(3000)).toEqual({ id: -1 })
  })

  it('leaves the rows of a failed range missing, with their failure, and stores the others', async () => {
    const reads = gatedReads((offset) => offset === 500)
    const cache = new Map<number, RowObject>()
    const read = scattered(cache, reads.readWindow)
    const done = fetchRowsByIndex([10, 500, 1000], read)
    await reads.releaseAll()
    const stored = await done
    expect([...cache.keys()].sort((a, b) => a - b)).toEqual([10, 1000])
    const failure = { message: 'read failed', columns: null }
    expect([...stored.failures]).toEqual([[500, failure]])
    // Not cached, so kept with no failure either: it is read again when next wanted.
    expect([...read.rowFailures]).toEqual([])
    // A lone column's failure needs no second read to be named.
    expect(reads.started).toHaveLength(3)
  })

  it('reads a failed range again by columns, keeping the values of those that read', async () => {
    const started: (string[] | undefined)[] = []
    const readWindow = async (_source: AsyncBuffer, { offset = 0, limit = 0, columns }: RowWindowOptions): Promise<RowWindow> => {
      started.push(columns)
      if (columns === undefined || columns.includes('label')) throw new Error('parquet interval not supported')
      const rows = Array.from({ length: limit }, (_, k) => Object.fromEntries(columns.map((name) => [name, offset + k])))
      return { metadata: undefined as never, rows }
    }
    const cache = new Map<number, RowObject>()
    const read = { ...scattered(cache, readWindow), allColumns: ['id', 'label', 'half'] }
    const stored = await fetchRowsByIndex([10, 12], read)
    expect(started).toEqual([undefined, ['id', 'label'], ['id'], ['label'], ['half']])
    expect(cache.get(12)).toEqual({ id: 12, half: 12 })
    const failure = { message: 'parquet interval not supported', columns: new Map([['label', 'parquet interval not supported']]) }
    expect(stored.failures.get(12)).toEqual(failure)
    expect(read.rowFailures.get(10)).toEqual(failure)
  })

  it('stores nothing once it is no longer current', async () => {
    const reads = gatedReads()
    const cache = new Map<number, RowObject>()
    let current = true
    const done = fetchRowsByIndex([10, 500, 1000, 1500, 2000], scattered(cache, reads.readWindow, () => current))
    current = false
    await reads.releaseAll()
    await done
    expect(cache.size).toBe(0)
    expect(reads.started).toHaveLength(4)
  })

  it('trims the row cache to 5,000 rows after the read', async () => {
    const cache = new Map<number, RowObject>(Array.from({ length: 5000 }, (_, k) => [k, { id: k }]))
    const bytes = countingSource(fileBytes(rowGroupsFile))
    const stored = await fetchRowsByIndex([9000, 9001, 9999], {
      source: bytes, rowCount: 10_000, groupOffsets: [], columns: () => ['id'], allColumns: ['id'], rowCache: cache, rowFailures: new Map(), isCurrent: () => true,
    })
    expect(cache.size).toBe(5000)
    expect(cache.has(0)).toBe(false)
    expect(cache.get(9999)).toEqual({ id: 9999n })
    expect(stored.rows.get(9001)).toEqual({ id: 9001n })
  })

  it('trims each row\'s failure with the row, whatever fails beside it', async () => {
    const message = 'parquet damaged chunk'
    const readWindow = async (_source: AsyncBuffer, { offset = 0, limit = 0, columns }: RowWindowOptions): Promise<RowWindow> => {
      // Rows from 100 on fail in every column, those before in b only.
      if (offset + limit > 100 || columns === undefined || columns.includes('b')) throw new Error(message)
      return { metadata: undefined as never, rows: Array.from({ length: limit }, (_, k) => ({ a: offset + k })) }
    }
    const rowCache = new Map<number, RowObject>()
    const rowFailures = new Map<number, ReadFailure>()
    const read = { ...scattered(rowCache, readWindow), allColumns: ['a', 'b'], rowFailures }
    await fetchRowsByIndex([0], read)
    const marked = { message, columns: new Map([['b', message]]) }
    expect([rowCache.get(0), rowFailures.get(0)]).toEqual([{ a: 0 }, marked])
    for (let k = 0; k < 4999; k++) rowCache.set(10_000 + k, { a: -1 })
    // Rows that failed whole are neither cached nor kept failed, so row 0 keeps its failure.
    await fetchRowsByIndex(Array.from({ length: 6000 }, (_, k) => 1000 + k * 300), read)
    expect([rowCache.get(0), rowFailures.get(0)]).toEqual([{ a: 0 }, marked])
    // Row 0 goes with its failure once newer cached rows push it out.
    await fetchRowsByIndex([1, 2], read)
    expect([rowCache.has(0), rowFailures.has(0), rowFailures.get(2)]).toEqual([false, false, marked])
  })
})
