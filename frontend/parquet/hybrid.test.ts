import { describe, expect, it } from 'vitest'
import { cursorOver } from './cursor.js'
import { bitsNeeded, decodeHybridRuns, fillRepeatedRun, type LevelBound, unpackBitRun } from './hybrid.js'

const decode = (bytes: number[], width: number, entries: number, byteLength?: number, bound?: LevelBound) => {
  const cursor = cursorOver(new Uint8Array(bytes))
  const output = new Uint32Array(entries)
  decodeHybridRuns(cursor, width, output, byteLength, bound)
  return { values: Array.from(output), offset: cursor.offset }
}

/** Packs values of `width` bits least significant bit first, as a bit-packed run's bytes. */
function pack(values: number[], width: number): number[] {
  const bytes = new Array<number>(Math.ceil((values.length * width) / 8)).fill(0)
  values.forEach((value, i) => {
    for (let b = 0; b < width; b++) {
      const bit = i * width + b
      if (Math.floor(value / 2 ** b) % 2) bytes[bit >> 3] |= 1 << (bit & 7)
    }
  })
  return bytes
}

describe('bitsNeeded', () => {
  it.each([[0, 0], [1, 1], [2, 2], [3, 2], [4, 3], [7, 3], [8, 4], [255, 8], [2 ** 31, 32], [2 ** 32 - 1, 32]])(
    '%d needs %d bits', (max, bits) => expect(bitsNeeded(max)).toBe(bits),
  )
})

describe('decodeHybridRuns', () => {
  it('reads a 4-byte length prefix and leaves the cursor after the stated bytes', () => {
    // prefix 10, then an RLE run of 4 × 7 (2 bytes) and a bit-packed group of 8 (4 bytes at width 4)
    const runs = [8, 7, 3, ...pack([1, 2, 3, 4, 5, 6, 7, 8], 4)]
    const { values, offset } = decode([10, 0, 0, 0, ...runs, 0, 0, 0, 0], 4, 12)
    expect(values).toEqual([7, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8])
    expect(offset).toBe(14)
  })

  it('stops an RLE run at the end of the output and moves to the end of the byte length', () => {
    const { values, offset } = decode([40, 9, 0xee, 0xee], 8, 5, 4)
    expect(values).toEqual([9, 9, 9, 9, 9])
    expect(offset).toBe(4)
  })

  it('drops the rest of a bit-packed run once the output is full', () => {
    const sixteen = Array.from({ length: 16 }, (_, i) => i)
    const { values } = decode([5, ...pack(sixteen, 4)], 4, 10, 9)
    expect(values).toEqual(sixteen.slice(0, 10))
  })

  it.each([
    ['an RLE run', [16], 8],
    ['a bit-packed run and then an RLE run', [3, 16], 16],
  ])('at bit width 0 reads no value bytes in %s', (_, bytes, entries) => {
    const { values, offset } = decode(bytes, 0, entries, bytes.length)
    expect(values).toEqual(new Array(entries).fill(0))
    expect(offset).toBe(bytes.length)
  })

  describe('with a bound on the levels', () => {
    const definition = (max: number): LevelBound => ({ max, name: 'definition level' })
    it.each<[string, number[], number, number, number[] | string]>([
      ['an RLE run at the maximum', [16, 1], 1, 1, new Array(8).fill(1)],
      ['an RLE run above it', [16, 2], 1, 1, "parquet definition level 2 exceeds the column's maximum of 1"],
      // Whole and unmasked, a run's value may exceed even its width.
      ['an RLE run above the width', [16, 9], 2, 3, "parquet definition level 9 exceeds the column's maximum of 3"],
      ['an empty RLE run above it, then one at it', [0, 7, 16, 2], 2, 2, new Array(8).fill(2)],
      ['bit-packed values up to the maximum', [3, ...pack([0, 1, 2, 2, 1, 0, 2, 1], 2)], 2, 2, [0, 1, 2, 2, 1, 0, 2, 1]],
      ['a bit-packed value above it', [3, ...pack([0, 1, 2, 3, 1, 0, 2, 1], 2)], 2, 2, "parquet definition level 3 exceeds the column's maximum of 2"],
      // Past the output's end the run's values are dropped, unread.
      ['a bit-packed value above it past the output', [3, ...pack([0, 1, 2, 2, 1, 0, 2, 3], 2)], 2, 2, [0, 1, 2, 2, 1, 0]],
      ['bit-packed values of a width the maximum fills', [3, ...pack([0, 1, 2, 3, 1, 0, 2, 3], 2)], 2, 3, [0, 1, 2, 3, 1, 0, 2, 3]],
    ])('%s', (_, bytes, width, max, expected) => {
      const entries = typeof expected === 'string' ? 8 : expected.length
      const read = () => decode(bytes, width, entries, bytes.length, definition(max)).values
      if (typeof expected === 'string') expect(read).toThrow(expected)
      else expect(read()).toEqual(expected)
    })
  })

  it('stores an RLE value whole, unmasked by the bit width', () => {
    expect(decode([4, 5], 1, 2, 2).values).toEqual([5, 5])
  })

  it.each([9, 16, 17, 24, 25, 31, 32])('round-trips bit-packed values of width %d', (width) => {
    const values = Array.from({ length: 24 }, (_, i) => Math.floor(((i * 2654435761) % 2 ** 32) / 2 ** (32 - width)))
    const run = [(3 << 1) | 1, ...pack(values, width)]
    expect(decode(run, width, 24, run.length).values).toEqual(values)
  })

  it('reads width 32 to the full unsigned range', () => {
    expect(decode([3, 255, 255, 255, 255], 32, 1, 5).values).toEqual([4_294_967_295])
    expect(decode([2, 255, 255, 255, 255], 32, 1, 5).values).toEqual([4_294_967_295])
  })

  it.each([
    ['a bit-packed run with no byte after its header', [3], 1, 8, 'parquet bitpack offset 1 out of range'],
    ['a bit-packed run cut short', [3, 0xff], 4, 8, 'parquet bitpack offset 1 out of range'],
    ['an RLE run without its value', [8], 8, 2, /out of range/],
    ['runs that end before the output is full', [2, 1], 1, 4, 'parquet hybrid runs of 2 bytes end after 1 of 4 values'],
    ['a length prefix cut short', [], 1, 1, /out of range/],
  ])('fails on %s', (_, bytes, width, entries, message) => {
    const byteLength = bytes.length === 0 ? undefined : bytes.length
    expect(() => decode(bytes, width, entries, byteLength)).toThrow(message)
  })

  // The bytes after the runs belong to what follows them (the values after the levels, another page).
  it.each([
    ['a run header', [4, 1, 4, 2], 1, 4, 2, 'parquet hybrid runs of 2 bytes end after 2 of 4 values'],
    ['an RLE value', [4, 1, 0], 9, 2, 2, 'parquet rle run value of 2 bytes at offset 1 out of range'],
    ['a bit-packed run', [3, 0xff, 0xff], 9, 8, 2, 'parquet bitpack offset 1 out of range'],
  ])('fails on %s past the byte length, though the bytes go on', (_, bytes, width, entries, byteLength, message) => {
    expect(() => decode(bytes, width, entries, byteLength)).toThrow(message)
  })

  it.each([-1, Number.NaN, 1.5])('fails a byte length of %d', (byteLength) => {
    expect(() => decode([2, 1], 1, 1, byteLength)).toThrow('parquet hybrid byte length')
  })

  it('fails a bit-packed run of no groups when nothing follows its header', () => {
    expect(() => decode([1], 3, 2, 1)).toThrow('parquet bitpack offset 1 out of range')
  })
})

describe('run members', () => {
  it('fillRepeatedRun reads ceil(width / 8) value bytes', () => {
    const cursor = cursorOver(new Uint8Array([0x34, 0x12, 0x99]))
    const output = new Uint32Array(4)
    fillRepeatedRun(cursor, 3, 13, output, 1)
    expect(Array.from(output)).toEqual([0, 0x1234, 0x1234, 0x1234])
    expect(cursor.offset).toBe(2)
  })

  it('unpackBitRun returns the new output position and skips the whole run', () => {
    const cursor = cursorOver(new Uint8Array([...pack([1, 0, 1, 1, 0, 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0], 1), 0xaa]))
    const output = new Uint32Array(12)
    expect(unpackBitRun(cursor, (2 << 1) | 1, 1, output, 2)).toBe(12)
    expect(Array.from(output)).toEqual([0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 1])
    expect(cursor.offset).toBe(2)
  })
})
