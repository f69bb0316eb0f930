import { describe, expect, it } from 'vitest'
import { compressSync } from 'snappy'
import { inflatePage, type Compressors } from './inflate.js'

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
  ])('fails on %s', (_, bytes, size, codec, compressors, message) => {
    expect(() => inflatePage(bytes, size, codec, compressors)).toThrow(message)
  })
})
