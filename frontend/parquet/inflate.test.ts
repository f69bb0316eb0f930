import { describe, expect, it } from 'vitest'
import { compressSync } from 'snappy'
import { inflatePage, inflatePageInSlices, type Compressors } from './inflate.js'

type FailureCase = [string, Uint8Array, number, string | undefined, Compressors, string]

describe('inflatePage', () => {
  it('passes an UNCOMPRESSED page through as the same view', () => {
    const chunk = new Uint8Array(200)
    const page = chunk.subarray(50, 150)
    expect(inflatePage(page, 100, 'UNCOMPRESSED')).toBe(page)
  })

  it('decodes a SNAPPY page into a new buffer of the expected size', () => {
    const original = new TextEncoder().encode('a page of values, a page of values, a page of values')
    const stored = new Uint8Array(compressSync(Buffer.from(original)))
    const result = inflatePage(stored, original.length, 'SNAPPY')
    expect(Array.from(result)).toEqual(Array.from(original))
    expect(result.buffer).not.toBe(stored.buffer)
  })

  it('asks a given decompressor after the UNCOMPRESSED test and before Snappy', () => {
    const calls: [number, number][] = []
    const compressors = { SNAPPY: (input: Uint8Array, size: number) => { calls.push([input.length, size]); return new Uint8Array(size) } }
    expect(inflatePage(new Uint8Array(3), 3, 'UNCOMPRESSED', compressors).length).toBe(3)
    expect(inflatePage(new Uint8Array(2), 9, 'SNAPPY', compressors).length).toBe(9)
    expect(calls).toEqual([[2, 9]])
  })

  it.each<FailureCase>([
    ['an UNCOMPRESSED page of the wrong length', new Uint8Array(90), 100, 'UNCOMPRESSED', {}, 'parquet decompressed page length 90 does not match header 100'],
    ['a decompressor giving the wrong length', new Uint8Array(4), 8, 'ZSTD', { ZSTD: () => new Uint8Array(7) }, 'parquet decompressed page length 7 does not match header 8'],
    ['a negative SNAPPY size', new Uint8Array([0]), -1, 'SNAPPY', {}, 'parquet decompressed page length 0 does not match header -1'],
    ...['GZIP', 'LZO', 'BROTLI', 'LZ4', 'ZSTD', 'LZ4_RAW'].map((codec) =>
      [`codec ${codec}`, new Uint8Array(4), 4, codec, {}, `parquet unsupported compression codec: ${codec}`] as FailureCase),
    ['a codec without a name', new Uint8Array(4), 4, undefined, {}, 'parquet unsupported compression codec: undefined'],
  ])('fails on %s', async (_, bytes, size, codec, compressors, message) => {
    expect(() => inflatePage(bytes, size, codec, compressors)).toThrow(message)
    await expect(inflatePageInSlices(bytes, size, codec, compressors, 16, async () => {})).rejects.toThrow(message)
  })
})

describe('inflatePageInSlices', () => {
  const original = new TextEncoder().encode('a page of values, '.repeat(100))
  const stored = new Uint8Array(compressSync(Buffer.from(original)))

  it.each([
    ['a slice of one byte', 1, original.length - 1],
    ['slices that end inside elements', 7, Math.ceil(original.length / 7) - 1],
    ['slices of an exact share of the page', original.length / 4, 3],
    ['one slice as long as the page', original.length, 0],
    ['one slice longer than the page', 1 << 20, 0],
  ])('decodes a SNAPPY page in %s, pausing between them', async (_, slice, pauses) => {
    let paused = 0
    const result = await inflatePageInSlices(stored, original.length, 'SNAPPY', undefined, slice, async () => { paused++ })
    expect(Buffer.compare(result, original)).toBe(0)
    expect(paused).toBeLessThanOrEqual(pauses)
    expect(paused).toBeGreaterThanOrEqual(Math.min(pauses, 1))
  })

  it('passes an UNCOMPRESSED page and a given decompressor\'s through as inflatePage does, at once', async () => {
    let paused = 0
    const pause = async () => { paused++ }
    const page = new Uint8Array(10)
    expect(await inflatePageInSlices(page, 10, 'UNCOMPRESSED', undefined, 1, pause)).toBe(page)
    const made = new Uint8Array(9)
    expect(await inflatePageInSlices(page, 9, 'SNAPPY', { SNAPPY: () => made }, 1, pause)).toBe(made)
    expect(paused).toBe(0)
  })

  it.each([
    ['cut short', stored.subarray(0, stored.length >> 1), original.length],
    ['with a byte gone at its end', stored.subarray(0, stored.length - 1), original.length],
    ['claiming a size it cannot reach', stored, 2_000_000_000],
    ['claiming more than it holds', stored, original.length + 1],
  ])('fails on a SNAPPY page %s with inflatePage\'s message', async (_, input, size) => {
    const message = (() => {
      try {
        inflatePage(input, size, 'SNAPPY')
      } catch (error) {
        return (error as Error).message
      }
      throw new Error('the page decoded')
    })()
    for (const slice of [1, 100, size]) {
      await expect(inflatePageInSlices(input, size, 'SNAPPY', undefined, slice, async () => {})).rejects.toThrow(message)
    }
  })
})
