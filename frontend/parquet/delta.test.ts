import { describe, expect, it } from 'vitest'
import { cursorOver } from './cursor.js'
import { decodeDeltaIntegers, decodeDeltaLengthBytes, decodeDeltaPrefixBytes } from './delta.js'
import { encodeDelta, packBits, unsignedVarint, zigzagVarint } from '../../test/deltaEncoder.js'
import { random as randomInts } from '../../test/random.js'

const text = (bytes: Uint8Array) => Array.from(bytes, (b) => (b === 0 ? '0' : String.fromCharCode(b))).join('')
const ascii = (s: string) => Array.from(s, (c) => c.charCodeAt(0))

function decode32(bytes: number[], count: number) {
  const cursor = cursorOver(new Uint8Array(bytes))
  const output = new Int32Array(count)
  decodeDeltaIntegers(cursor, count, output)
  return { values: Array.from(output), offset: cursor.offset }
}

function decode64(bytes: number[], count: number) {
  const cursor = cursorOver(new Uint8Array(bytes))
  const output = new BigInt64Array(count)
  decodeDeltaIntegers(cursor, count, output)
  return { values: Array.from(output), offset: cursor.offset }
}


describe('decodeDeltaIntegers', () => {
  const header = [...unsignedVarint(128), ...unsignedVarint(4), ...unsignedVarint(5), ...zigzagVarint(7)]

  it.each([0, 1])('reads only the header for a count of %d', (count) => {
    const { values, offset } = decode32([...header, 0xff, 0xff], count)
    expect(values).toEqual(count ? [7] : [])
    expect(offset).toBe(header.length)
  })

  it('adds the minimum delta alone when every width is 0', () => {
    const bytes = [...header, ...zigzagVarint(-1), 0, 0, 0, 0]
    expect(decode32(bytes, 6)).toEqual({ values: [7, 6, 5, 4, 3, 2], offset: bytes.length })
    expect(decode64(bytes, 3).values).toEqual([7n, 6n, 5n])
  })

  it('moves to the end of the miniblock in which the count is reached, and reads no later miniblock', () => {
    const widthsAt = header.length + 1
    const body = packBits(Array.from({ length: 32 }, (_, i) => BigInt(i % 32)), 5)
    const bytes = [...header, ...zigzagVarint(0), 5, 9, 9, 9, ...body]
    const { values, offset } = decode32(bytes, 4)
    expect(values).toEqual([7, 7, 8, 10])
    expect(offset).toBe(widthsAt + 4 + 20)
  })

  it('wraps a 32-bit output modulo 2^32', () => {
    const bytes = encodeDelta([2_147_483_646, 2_147_483_647, 2_147_483_648, 2_147_483_649])
    expect(decode32(bytes, 4).values).toEqual([2_147_483_646, 2_147_483_647, -2_147_483_648, -2_147_483_647])
  })

  it('wraps a 64-bit output modulo 2^64', () => {
    const max = 2n ** 63n - 1n
    const bytes = encodeDelta([max - 1n, max, max + 1n, -5n, max])
    expect(decode64(bytes, 5).values).toEqual([max - 1n, max, -(2n ** 63n), -5n, max])
  })

  it.each([
    ['small steps', 1, 300, (r: () => number) => BigInt(r() % 50) - 20n],
    ['24-bit steps', 2, 500, (r: () => number) => BigInt(r() % 2 ** 24)],
    ['32-bit steps', 3, 1000, (r: () => number) => BigInt(r()) - 2n ** 31n],
    ['48-bit steps', 4, 700, (r: () => number) => (BigInt(r()) << 16n) ^ BigInt(r() & 0xffff)],
    ['full 64-bit values', 5, 400, (r: () => number) => BigInt.asIntN(64, (BigInt(r()) << 32n) | BigInt(r()))],
  ])('decodes %s exactly into both widths', (_, seed, count, step) => {
    const r = randomInts(seed)
    const values: bigint[] = [BigInt(r())]
    for (let i = 1; i < count; i++) values.push(values[i - 1] + step(r))
    const bytes = encodeDelta(values)
    const wide = decode64(bytes, count)
    expect(wide.values).toEqual(values.map((v) => BigInt.asIntN(64, v)))
    expect(wide.offset).toBe(bytes.length)
    expect(decode32(bytes, count).values).toEqual(values.map((v) => Number(BigInt.asIntN(32, v))))
  })

  it('decodes miniblocks longer than one unpacking step', () => {
    const values = Array.from({ length: 5000 }, (_, i) => BigInt(i * i))
    const bytes = encodeDelta(values, 4096, 1)
    expect(decode64(bytes, 5000).values).toEqual(values)
  })

  it.each([
    ['a block cut in its widths', [...header, 0, 1], 3],
    ['a miniblock cut short', [...header, 0, 8, 8, 8, 8, 1, 2], 5],
    ['a header cut short', [0x80], 1],
    ['zero miniblocks', [...unsignedVarint(128), 0, 0, 0, 0], 2],
  ])('fails on %s', (_, bytes, count) => {
    expect(() => decode32(bytes, count)).toThrow()
  })
})

describe('decodeDeltaLengthBytes', () => {
  it('gives views of the bytes after the lengths', () => {
    const page = new Uint8Array([...encodeDelta([3, 0, 2]), ...ascii('abcde'), 0x7f])
    const cursor = cursorOver(page)
    const output: Uint8Array[] = new Array(3)
    decodeDeltaLengthBytes(cursor, 3, output)
    expect(output.map(text)).toEqual(['abc', '', 'de'])
    expect(output[0].buffer).toBe(page.buffer)
    expect(cursor.offset).toBe(page.length - 1)
  })

  it.each([
    ['a value running past the bytes', [3, 4], 'abcdef'],
    ['a negative length', [3, -1], 'abc'],
  ])('fails on %s', (_, lengths, data) => {
    const cursor = cursorOver(new Uint8Array([...encodeDelta(lengths), ...ascii(data)]))
    expect(() => decodeDeltaLengthBytes(cursor, lengths.length, new Array(lengths.length))).toThrow(/out of range/)
  })
})

describe('decodeDeltaPrefixBytes', () => {
  const prefixPage = (prefixes: number[], suffixes: string[]) =>
    new Uint8Array([...encodeDelta(prefixes), ...encodeDelta(suffixes.map((s) => s.length)), ...ascii(suffixes.join(''))])

  it('takes prefixes of the previous value, padding what it lacks with zero bytes', () => {
    const page = prefixPage([0, 3, 10], ['abcd', 'x', 'y'])
    const cursor = cursorOver(page)
    const output: Uint8Array[] = new Array(3)
    decodeDeltaPrefixBytes(cursor, 3, output)
    expect(output.map(text)).toEqual(['abcd', 'abcx', 'abcx000000y'])
    expect(output[0].buffer).toBe(page.buffer)
    expect(output[1].buffer).not.toBe(page.buffer)
    expect(cursor.offset).toBe(page.length)
  })

  it.each([
    ['a first value with a prefix', [2, 0], ['ab', 'c'], 0, /first value/],
    ['a negative prefix', [0, -1], ['ab', 'c'], 0, /out of range/],
    ['suffixes running past the bytes', [0, 0], ['ab', 'c'], 1, /out of range/],
    ['a prefix far beyond every previous value', [0, 1_000_000_000], ['ab', 'c'], 0, /out of range/],
  ])('fails on %s', (_, prefixes, suffixes, cut, message) => {
    const page = prefixPage(prefixes, suffixes)
    const cursor = cursorOver(page.subarray(0, page.length - cut))
    expect(() => decodeDeltaPrefixBytes(cursor, 2, new Array(2))).toThrow(message)
  })
})
