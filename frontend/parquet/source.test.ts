import { describe, expect, it } from 'vitest'
import { countingSource } from '../../test/bytes.js'
import {
  appendInSlices, cachingSource, flattenChunks, initialReadSize, prefetchingSource, rangeKey, type AsyncBuffer,
} from './source.js'

function numbered(length: number): Uint8Array {
  const bytes = new Uint8Array(length)
  for (let i = 0; i < length; i++) bytes[i] = i & 0xff
  return bytes
}

async function bytesOf(answer: ReturnType<AsyncBuffer['slice']>): Promise<number[]> {
  return [...new Uint8Array(await answer)]
}

/** A source whose reads all fail later, counting them. */
function failingSource(byteLength: number) {
  const calls: [number, number | undefined][] = []
  const source: AsyncBuffer = {
    byteLength,
    slice(start, end) {
      calls.push([start, end])
      return Promise.reject(new Error(`read ${start} failed`))
    },
  }
  return { source, calls }
}

describe('rangeKey', () => {
  it.each([
    [100, undefined, 1000, '100,1000'],
    [100, 1000, 1000, '100,1000'],
    [-8, undefined, 1000, '992,1000'],
    [-8, undefined, undefined, '-8,'],
    [5, undefined, undefined, '5,'],
    [5, 5, 1000, '5,5'],
  ])('(%d, %s, %s) is "%s"', (start, end, size, key) => {
    expect(rangeKey(start, end, size)).toBe(key)
  })

  it.each([
    [9, 3, 'invalid empty range [9, 3]'],
    [-8, 4, 'invalid suffix range [-8, 4]'],
  ])('(%d, %d) fails with "%s"', (start, end, message) => {
    expect(() => rangeKey(start, end, 1000)).toThrow(message)
  })
})

describe('cachingSource in whole-file mode', () => {
  it('reads a source just under the threshold once, at creation', async () => {
    const inner = countingSource(numbered(initialReadSize - 1))
    const cached = cachingSource(inner)
    expect(inner.calls).toEqual([[0, initialReadSize - 1]])
    expect(await bytesOf(cached.slice(10, 13))).toEqual([10, 11, 12])
    expect(await bytesOf(cached.slice(-2))).toEqual([0xfd, 0xfe])
    expect(inner.calls).toHaveLength(1)
  })

  it('reads a source of the threshold size only when asked', () => {
    const inner = countingSource(numbered(initialReadSize))
    cachingSource(inner)
    expect(inner.calls).toEqual([])
  })

  it('answers later, with fresh copies cut by the buffer slice rules', async () => {
    const cached = cachingSource(countingSource(numbered(20), { sync: true }))
    const answer = cached.slice(0, 4)
    expect(answer).toBeInstanceOf(Promise)
    const first = await answer
    expect(await cached.slice(0, 4)).not.toBe(first)
    expect(await bytesOf(cached.slice(9, 3))).toEqual([])
    expect(await bytesOf(cached.slice(-8))).toEqual([12, 13, 14, 15, 16, 17, 18, 19])
    expect(await bytesOf(cached.slice(18, 99))).toEqual([18, 19])
  })

  it('reads an empty source once and yields empty buffers', async () => {
    const inner = countingSource(new Uint8Array(0))
    const cached = cachingSource(inner)
    expect(inner.calls).toEqual([[0, 0]])
    expect(await bytesOf(cached.slice(0))).toEqual([])
  })

  it('keeps a failed whole-file read for its whole life', async () => {
    const { source, calls } = failingSource(10)
    const cached = cachingSource(source)
    await expect(cached.slice(0, 2)).rejects.toThrow('read 0 failed')
    await expect(cached.slice(3)).rejects.toThrow('read 0 failed')
    expect(calls).toHaveLength(1)
  })

  it('holds a failure the source threw at once as the one answer', async () => {
    let reads = 0
    const cached = cachingSource({ byteLength: 4, slice() { reads++; throw new Error('gone') } })
    await expect(cached.slice(0)).rejects.toThrow('gone')
    await expect(cached.slice(1)).rejects.toThrow('gone')
    expect(reads).toBe(1)
  })
})

describe('cachingSource in range mode', () => {
  const size = 1000
  const options = { minSize: 10 }

  it.each([
    ['slice(100) then slice(100, size)', [100, undefined], [100, size], [100, undefined]],
    ['slice(-8) then slice(size - 8)', [-8, undefined], [size - 8, undefined], [-8, undefined]],
  ] as const)('%s share one read in the first form', async (_, first, second, seen) => {
    const inner = countingSource(numbered(size))
    const cached = cachingSource(inner, options)
    const a = cached.slice(first[0], first[1])
    const b = cached.slice(second[0], second[1])
    expect(b).toBe(a)
    expect(inner.calls).toEqual([seen])
    expect(await b).toBe(await a)
  })

  it('returns the wrapped buffer itself once the read is done', async () => {
    const inner = countingSource(numbered(size), { sync: true })
    const cached = cachingSource(inner, options)
    const buffer = cached.slice(5, 9)
    expect(cached.slice(5, 9)).toBe(buffer)
    expect(await bytesOf(cached.slice(5, 5))).toEqual([])
    expect(inner.calls).toEqual([[5, 9], [5, 5]])
  })

  it.each([
    [9, 3, 'invalid empty range [9, 3]'],
    [-8, 4, 'invalid suffix range [-8, 4]'],
  ])('slice(%d, %d) fails at once with "%s" and reads nothing', (start, end, message) => {
    const inner = countingSource(numbered(size))
    const cached = cachingSource(inner, options)
    expect(() => cached.slice(start, end)).toThrow(message)
    expect(inner.calls).toEqual([])
  })

  it('keeps a failed read and never retries it', async () => {
    const { source, calls } = failingSource(size)
    const cached = cachingSource(source, options)
    const first = cached.slice(0, 10)
    await expect(first).rejects.toThrow('read 0 failed')
    expect(cached.slice(0, 10)).toBe(first)
    await expect(cached.slice(0, 10)).rejects.toThrow('read 0 failed')
    expect(calls).toHaveLength(1)
  })

  it('stores nothing when the source throws at once, so the next request reads again', () => {
    let reads = 0
    const cached = cachingSource({ byteLength: size, slice() { reads++; throw new Error('busy') } }, options)
    expect(() => cached.slice(0, 4)).toThrow('busy')
    expect(() => cached.slice(0, 4)).toThrow('busy')
    expect(reads).toBe(2)
  })
})

describe('prefetchingSource', () => {
  const plan = { fetches: [{ startByte: 0, endByte: 100 }, { startByte: 100, endByte: 300 }] }

  it('starts every fetch at creation, in plan order', () => {
    const inner = countingSource(numbered(1000))
    prefetchingSource(inner, plan)
    expect(inner.calls).toEqual([[0, 100], [100, 300]])
  })

  it.each([
    ['a sub-range of one fetch', 120, 180, [], 120],
    ['a range across two fetches', 90, 110, [[90, 110]], 90],
    ['an omitted end past every fetch', 250, undefined, [[250, 1000]], 250],
  ] as const)('answers %s', async (_, start, end, passedOn, firstByte) => {
    const inner = countingSource(numbered(1000))
    const source = prefetchingSource(inner, plan)
    const bytes = await bytesOf(source.slice(start, end))
    expect(inner.calls.slice(2)).toEqual(passedOn)
    expect(bytes[0]).toBe(firstByte)
    expect(bytes).toHaveLength((end ?? 1000) - start)
  })

  it('returns the fetch answer itself for an exact range, and copies sub-ranges', async () => {
    const inner = countingSource(numbered(300), { sync: true })
    const source = prefetchingSource(inner, plan)
    const whole = source.slice(100, 300)
    expect(source.slice(100, 300)).toBe(whole)
    const tail = source.slice(250)
    expect(tail).not.toBe(whole)
    expect(new Uint8Array(tail as ArrayBuffer)[0]).toBe(250)
    expect(inner.calls).toHaveLength(2)
    const part = source.slice(120, 180)
    expect(part).not.toBeInstanceOf(Promise)
    expect([...new Uint8Array(part as ArrayBuffer)].slice(0, 2)).toEqual([120, 121])
  })

  it('passes a failed fetch on to every request it serves', async () => {
    const { source, calls } = failingSource(1000)
    const prefetched = prefetchingSource(source, plan)
    await expect(prefetched.slice(120, 180)).rejects.toThrow('read 100 failed')
    await expect(prefetched.slice(0, 100)).rejects.toThrow('read 0 failed')
    expect(calls).toHaveLength(2)
  })
})

describe('appendInSlices and flattenChunks', () => {
  it('appends in order, across slice boundaries', () => {
    const target = [-1]
    const values = Array.from({ length: 25_000 }, (_, i) => i)
    appendInSlices(target, values)
    expect(target).toHaveLength(25_001)
    expect(target[0]).toBe(-1)
    expect(target[10_001]).toBe(10_000)
    expect(target[25_000]).toBe(24_999)
  })

  it.each([
    ['an absent list', undefined],
    ['an empty list', []],
  ])('flattens %s to a new empty list', (_, chunks) => {
    expect(flattenChunks(chunks)).toEqual([])
  })

  it('returns a lone chunk itself, keeping its kind', () => {
    const chunk = new Float64Array([1, 2])
    expect(flattenChunks([chunk])).toBe(chunk)
  })

  it('joins several chunks in order', () => {
    const big = Array.from({ length: 25_000 }, (_, i) => i)
    const flat = flattenChunks([big, [-1, -2, -3]])
    expect(flat).toHaveLength(25_003)
    expect(flat.slice(24_999)).toEqual([24_999, -1, -2, -3])
  })
})
