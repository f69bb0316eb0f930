import { describe, expect, it } from 'vitest'
import { compressSync } from 'snappy'
import * as snappyjs from 'snappyjs'
import {
  copyForward, inflateSnappy, inflateSnappyBlock, snappyInPieces, snappyLengthMasks, snappyOnward, type SnappyPrefix, snappyPrefix,
  snappyThrough,
} from './snappy.js'
import { loopTurnDue } from '../../test/loopTurn.js'
import { concat } from '../../test/pageBytes.js'
import { random } from '../../test/random.js'

const snappyMessages = new RegExp(
  '^(invalid snappy length header|missing eof marker|snappy error literal pos \\+ 3 >= inputLength|' +
  'snappy error literal exceeds input length|snappy error end of input|invalid offset \\d+ pos \\d+ inputLength \\d+|' +
  'cannot copy from before start of buffer|premature end of input)$',
)

const inflate = (block: number[], size: number) => Array.from(inflateSnappy(new Uint8Array(block), size))


function sample(kind: string, size: number, seed: number): Uint8Array {
  const next = random(seed)
  const bytes = new Uint8Array(size)
  switch (kind) {
    case 'random':
      for (let i = 0; i < size; i++) bytes[i] = next() & 255
      break
    case 'text': {
      const words = ['parquet ', 'column ', 'page ', 'value ', 'row group ', 'snappy ', '42 ', '\n']
      for (let i = 0; i < size;) for (const c of words[next() % words.length]) if (i < size) bytes[i++] = c.charCodeAt(0)
      break
    }
    case 'runs':
      for (let i = 0; i < size;) {
        const value = next() & 255
        for (let n = next() % 5000; n > 0 && i < size; n--) bytes[i++] = value
      }
      break
    case 'periodic': {
      const period = 1 + (seed % 13)
      for (let i = 0; i < size; i++) bytes[i] = (i % period) * 37
      break
    }
    case 'mixed':
      for (let i = 0; i < size; i++) bytes[i] = (i >> 12) % 3 === 0 ? next() & 255 : (i >> 12) % 3 === 1 ? 7 : i % 251
      break
  }
  return bytes
}

const compressors: [string, (input: Uint8Array) => Uint8Array][] = [
  ['snappy', (input) => new Uint8Array(compressSync(Buffer.from(input)))],
  ['snappyjs', (input) => snappyjs.compress(input)],
]

describe('inflateSnappyBlock against independent compressors', () => {
  const kinds = ['random', 'text', 'runs', 'periodic', 'mixed']
  const sizes = [0, 1, 2, 59, 60, 61, 64, 65, 255, 256, 65_535, 65_537, 100_003, 1 << 20, 3 * (1 << 20) + 17]
  const cases = compressors.flatMap(([name, compress]) =>
    kinds.flatMap((kind) => sizes.map((size, i) => [name, kind, size, compress] as const)))

  it.each(cases)('%s, %s input of %d bytes', (_, kind, size, compress) => {
    const original = sample(kind, size, size + kind.length)
    const block = compress(original)
    const output = new Uint8Array(size)
    inflateSnappyBlock(block, output)
    expect(Buffer.compare(output, original)).toBe(0)
  })
})

describe('inflateSnappyBlock elements', () => {
  it('ignores the preamble: the output length governs', () => {
    expect(inflate([50, 0x0c, 1, 2, 3, 4], 4)).toEqual([1, 2, 3, 4])
  })

  it('repeats bytes just written by an overlapping copy', () => {
    // literal "a", then a one-byte-offset copy of offset 1 and length 10
    expect(inflate([11, 0x00, 97, (6 << 2) | 1, 1], 11)).toEqual(new Array(11).fill(97))
    // literal "ab", then a two-byte-offset copy of offset 2 and length 7
    expect(inflate([9, 0x04, 97, 98, (6 << 2) | 2, 2, 0], 9)).toEqual([97, 98, 97, 98, 97, 98, 97, 98, 97])
  })

  it('reads copies with four-byte offsets and literals with extended lengths', () => {
    const literal = Array.from({ length: 300 }, (_, i) => i & 255)
    const block = [0, 61 << 2, 43, 1, ...literal, (9 << 2) | 3, 44, 1, 0, 0]
    expect(inflate(block, 310)).toEqual([...literal, ...literal.slice(0, 10)])
  })

  it('masks an extended literal length to its length bytes', () => {
    // one length byte (60), with the following bytes not part of the length
    expect(inflate([0, 60 << 2, 3, 1, 2, 3, 4], 4)).toEqual([1, 2, 3, 4])
    expect(snappyLengthMasks).toEqual([0, 255, 65_535, 16_777_215, 4_294_967_295])
  })

  it.each([
    ['empty input, nothing expected', [], 0, null],
    ['empty input, bytes expected', [], 5, 'invalid snappy length header'],
    ['only a preamble', [0x85, 0x05], 5, 'invalid snappy length header'],
    ['a tag as the last byte', [1, 0x00], 1, 'missing eof marker'],
    ['an extended literal with three bytes after its tag', [2, 60 << 2, 1, 97, 98], 2, 'snappy error literal pos + 3 >= inputLength'],
    ['a literal running past the input', [4, 3 << 2, 97, 98], 4, 'snappy error literal exceeds input length'],
    ['a two-byte-offset copy cut short', [5, 0, 97, 2, 1], 5, 'snappy error end of input'],
    ['a four-byte-offset copy cut short', [5, 0, 97, 3, 1, 0, 0], 5, 'snappy error end of input'],
    ['a copy of offset 0', [4, 1, 0], 4, 'invalid offset 0 pos 3 inputLength 3'],
    ['a copy from before the start', [5, 0, 97, 1, 2], 5, 'cannot copy from before start of buffer'],
    ['a block one byte short', [3, 0x08, 1, 2, 3], 4, 'premature end of input'],
    ['a block one byte long', [3, 0x08, 1, 2, 3], 2, 'premature end of input'],
  ])('%s', (_, block, size, message) => {
    if (message === null) expect(inflate(block, size)).toEqual([])
    else expect(() => inflate(block, size)).toThrow(message)
  })

  it('stores nothing past the output when a block produces too much', () => {
    const memory = new Uint8Array(8).fill(0xee)
    expect(() => inflateSnappyBlock(new Uint8Array([3, 0x08, 1, 2, 3]), memory.subarray(2, 4))).toThrow('premature end of input')
    expect(Array.from(memory)).toEqual([0xee, 0xee, 1, 2, 0xee, 0xee, 0xee, 0xee])
  })

  it('fails a size the input cannot fill before allocating it', () => {
    expect(() => inflate([0, 0x00, 97], 2 ** 31)).toThrow('premature end of input')
    expect(() => inflate([0x80, 0x80], 2 ** 31)).toThrow('invalid snappy length header')
    expect(() => inflate([0, 1, 0], 2 ** 31)).toThrow('invalid offset 0 pos 3 inputLength 3')
  })
})

describe('copyForward', () => {
  it('copies in increasing order, so overlaps repeat their pattern', () => {
    const bytes = new Uint8Array([1, 2, 3, 0, 0, 0, 0, 0])
    copyForward(bytes, 0, bytes, 3, 5)
    expect(Array.from(bytes)).toEqual([1, 2, 3, 1, 2, 3, 1, 2])
  })
})

describe('inflateSnappyBlock on corrupt blocks', () => {
  it('fails with its own messages and never writes outside the output', () => {
    const next = random(99)
    const blocks = compressors.flatMap(([, compress]) =>
      ['text', 'runs', 'random', 'periodic'].map((kind, i) => [compress(sample(kind, 3000 + i * 500, i)), 3000 + i * 500] as const))
    const guard = 16
    for (let round = 0; round < 3000; round++) {
      const [original, size] = blocks[round % blocks.length]
      const block = original.slice()
      const mode = next() % 4
      if (mode === 0) for (let n = 1 + (next() % 4); n > 0; n--) block[next() % block.length] = next() & 255
      const input = mode === 1 ? block.subarray(0, next() % block.length)
        : mode === 2 ? Uint8Array.from({ length: next() % 64 }, () => next() & 255) : block
      const expected = mode === 3 ? next() % (2 * size) : size
      const memory = new Uint8Array(expected + 2 * guard).fill(0xa5)
      try {
        inflateSnappyBlock(input, memory.subarray(guard, guard + expected))
      } catch (error) {
        expect((error as Error).message).toMatch(snappyMessages)
      }
      for (let i = 0; i < guard; i++) {
        expect(memory[i]).toBe(0xa5)
        expect(memory[memory.length - 1 - i]).toBe(0xa5)
      }
    }
  })
})

/** 600 compressed samples of about `baseSize` bytes, each with a few bytes changed and every third cut short. */
function damagedBlocks(next: () => number, baseSize: number): { input: Uint8Array, size: number, round: number }[] {
  const blocks = compressors.flatMap(([, compress]) =>
    ['text', 'runs', 'random'].map((kind, i) => [compress(sample(kind, baseSize + i * 500, i)), baseSize + i * 500] as const))
  return Array.from({ length: 600 }, (_, round) => {
    const [original, size] = blocks[round % blocks.length]
    const block = original.slice()
    for (let n = 1 + (next() % 4); n > 0; n--) block[next() % block.length] = next() & 255
    return { input: round % 3 === 0 ? block.subarray(0, next() % block.length) : block, size, round }
  })
}

/** The outcome of a decode: its bytes as hex, or its Error's message. */
function outcomeOf(decode: () => Uint8Array): string {
  try {
    return Buffer.from(decode()).toString('hex')
  } catch (error) {
    return `error: ${(error as Error).message}`
  }
}

describe('snappyThrough', () => {
  const sizes = [0, 1, 61, 65_537, 300_001]
  const cases = compressors.flatMap(([name, compress]) =>
    ['random', 'text', 'runs', 'mixed'].flatMap((kind) => sizes.map((size) => [name, kind, size, compress] as const)))

  it.each(cases)('%s, %s input of %d bytes: each ask gives the block\'s first bytes, at least as many as asked', (_, kind, size, compress) => {
    const original = sample(kind, size, size + kind.length)
    const prefix = snappyPrefix(compress(original), size)
    for (const want of [1, 17, 5000, 5001, 70_000, size - 1, size, size + 5]) {
      const bytes = snappyThrough(prefix, want)
      expect(bytes.length).toBeGreaterThanOrEqual(Math.min(want, size))
      expect(Buffer.compare(bytes, original.subarray(0, bytes.length))).toBe(0)
    }
    expect(snappyThrough(prefix, size)).toHaveLength(size)
  })

  it('makes its buffer once for asks in steps up to the room it is given, each giving the block\'s first bytes', () => {
    const original = sample('text', 300_001, 3)
    const prefix = snappyPrefix(snappyjs.compress(original), original.length)
    const room = 200_000 + (200_000 >>> 1)
    let buffer: ArrayBufferLike | undefined
    for (let want = 4096; want <= 200_000; want += 4096) {
      const bytes = snappyThrough(prefix, want, room)
      buffer ??= bytes.buffer
      expect(bytes.buffer).toBe(buffer)
      expect(bytes.length).toBeGreaterThanOrEqual(want)
      expect(Buffer.compare(bytes, original.subarray(0, bytes.length))).toBe(0)
    }
    expect(buffer?.byteLength).toBe(room)
  })

  it('gives the first bytes of a block whose tail is corrupt, and the whole decode\'s fault when asked for all', () => {
    const original = sample('text', 100_000, 5)
    const block = snappyjs.compress(original)
    const cut = block.subarray(0, block.length >> 1)
    expect(Buffer.compare(snappyThrough(snappyPrefix(cut, original.length), 1000).subarray(0, 1000), original.subarray(0, 1000))).toBe(0)
    expect(() => snappyThrough(snappyPrefix(cut, original.length), original.length))
      .toThrow(outcomeOf(() => inflateSnappy(cut, original.length)).slice('error: '.length))
  })

  it('meets a fault before the bytes asked for with the whole decode\'s message', () => {
    const next = random(7)
    for (const { input, size } of damagedBlocks(next, 40_000)) {
      const whole = outcomeOf(() => inflateSnappy(input, size))
      let decoder: SnappyPrefix
      try {
        decoder = snappyPrefix(input, size)
      } catch (error) {
        expect(`error: ${(error as Error).message}`).toBe(whole)
        continue
      }
      for (const want of [next() % size, next() % size, size]) {
        const part = outcomeOf(() => snappyThrough(decoder, want))
        if (part.startsWith('error: ')) {
          expect(part).toBe(whole)
          break
        }
        if (!whole.startsWith('error: ')) expect(whole.startsWith(part)).toBe(true)
        if (want === size) expect(part).toBe(whole)
      }
    }
  })
})

/** The outcome of a decode in pieces of `slice` output bytes each, as `outcomeOf` tells it. */
function piecewiseOutcome(input: Uint8Array, size: number, slice: number): string {
  return outcomeOf(() => {
    const pieces = snappyInPieces(input, size)
    for (let want = slice; want < size; want += slice) snappyOnward(pieces, want)
    snappyOnward(pieces, size)
    return pieces.output
  })
}

describe('snappyOnward, a decode in pieces', () => {
  // A piece ends where the bytes asked for are out: inside literals and copies of every kind,
  // on the first byte, on exact multiples of the size, and beyond it.
  const sizes = [0, 1, 64, 65, 4096, 65_537, 100_003]
  const slices = [1, 3, 8, 63, 64, 1000, 4096, 65_536]
  const cases = compressors.flatMap(([name, compress]) =>
    ['random', 'text', 'runs', 'periodic', 'mixed'].flatMap((kind) => sizes.map((size) => [name, kind, size, compress] as const)))

  it.each(cases)('%s, %s input of %d bytes: every slicing gives the whole decode\'s bytes', async (_, kind, size, compress) => {
    const original = sample(kind, size, size + kind.length)
    const block = compress(original)
    for (const slice of [...slices, size, Math.max(size >> 1, 1)]) {
      await loopTurnDue()
      expect(piecewiseOutcome(block, size, slice)).toBe(Buffer.from(original).toString('hex'))
    }
  })

  it('stops at the bytes asked for, give or take one element', () => {
    const original = sample('text', 10_000, 3)
    const pieces = snappyInPieces(snappyjs.compress(original), original.length)
    for (const want of [1, 100, 5000]) {
      snappyOnward(pieces, want)
      expect(pieces.produced).toBeGreaterThanOrEqual(want)
      expect(pieces.produced).toBeLessThan(want + 65)
    }
  })

  it.each([
    ['a block cut short', (block: Uint8Array) => block.subarray(0, block.length >> 1)],
    ['a block with its last byte gone', (block: Uint8Array) => block.subarray(0, block.length - 1)],
    ['a copy reaching before the start', (block: Uint8Array) => concat(block.subarray(0, 1), new Uint8Array([0x05, 0xff, 0xff]))],
    ['a block with trailing bytes', (block: Uint8Array) => concat(block, new Uint8Array([0x00, 97, 0x00, 98]))],
  ])('fails on %s with the whole decode\'s message', (_, damage) => {
    const original = sample('text', 50_000, 11)
    const input = damage(snappyjs.compress(original))
    const whole = outcomeOf(() => inflateSnappy(input, original.length))
    expect(whole).toMatch(/^error: /)
    for (const slice of [1, 777, 4096, 50_000]) expect(piecewiseOutcome(input, original.length, slice)).toBe(whole)
  })

  it('meets every fault of damaged blocks where the whole decode meets it', () => {
    const next = random(13)
    for (const { input, size, round } of damagedBlocks(next, 20_000)) {
      const expected = round % 5 === 0 ? next() % (2 * size) : size
      expect(piecewiseOutcome(input, expected, 1 + (next() % 3000))).toBe(outcomeOf(() => inflateSnappy(input, expected)))
    }
  })
})
