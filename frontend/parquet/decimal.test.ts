import { random } from '../../test/random.js'
import { decimalFromBytes, scaleDecimal, unscaledFromBytes } from './decimal.js'

describe('decimalFromBytes', () => {
  it.each([
    [[], 0],
    [[0xff], -1],
    [[0x00, 0xff], 255],
    [[0x80, 0x00], -32_768],
    [[0x30, 0x39], 12_345],
    [[0x7f, 0xff, 0xff, 0xff, 0xff, 0xff], 2 ** 47 - 1],
    [[0x80, 0x00, 0x00, 0x00, 0x00, 0x00], -(2 ** 47)],
    [[0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff], -1],
    [[0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00], 256],
    [[0x80, 0, 0, 0, 0, 0, 0, 0], -(2 ** 63)],
    [[0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xfe], -2],
  ])('%j gives %d', (bytes, expected) => {
    expect(decimalFromBytes(Uint8Array.from(bytes))).toBe(expected)
  })

  it('rounds once, at the end, beyond 2^53', () => {
    // A 16-byte value whose low bits a running double sum would lose before the final rounding.
    const value = (1n << 100n) + (1n << 47n) + 1n
    const bytes = new Uint8Array(16)
    for (let i = 0, v = value; i < 16; i++, v >>= 8n) bytes[15 - i] = Number(v & 0xffn)
    expect(decimalFromBytes(bytes)).toBe(Number(value))
    const negative = (1n << 128n) - value
    for (let i = 0, v = negative; i < 16; i++, v >>= 8n) bytes[15 - i] = Number(v & 0xffn)
    expect(decimalFromBytes(bytes)).toBe(-Number(value))
  })

  it('reads a view in place, honouring its offset', () => {
    const buffer = Uint8Array.from([0xaa, 0x30, 0x39, 0xbb])
    expect(decimalFromBytes(buffer.subarray(1, 3))).toBe(12_345)
  })
})

describe('scaleDecimal', () => {
  it.each([
    [12_345, 2, 123.45],
    [3, 1, 0.3],
    [123_456_789, 4, 12_345.6789],
    [-185_175_00, 2, -185_175],
    [7, 0, 7],
    [7, -3, 7000],
    [1, 22, 1e-22],
    [1, 40, 1e-40],
    [-5n, 30, -5e-30],
    [2n ** 53n + 1n, 0, 9007199254740992],
    [2n ** 53n + 3n, 0, 9007199254740996],
    // The unscaled integer and 10^38 are both inexact doubles: dividing them rounds three times.
    [2037804541381055839500000000000000n, 38, 0.000020378045413810557],
    [-99999999999999999999999999999999999999n, 38, -1],
    [12345678901234567890123456789n, 10, 1234567890123456789.0123456789],
  ])('%d at scale %d is %d', (unscaled, scale, expected) => {
    expect(scaleDecimal(unscaled, scale)).toBe(expected)
  })

  it('gives the double nearest the exact value, for any width and scale', () => {
    const next = random(20260517)
    for (let n = 0; n < 3000; n++) {
      const bytes = new Uint8Array(1 + (next() % 16)).map(() => next() & 0xff)
      // Every third value small, as a wide column's values mostly are.
      if (n % 3 === 0) bytes.fill(bytes[bytes.length - 1] & 0x80 ? 0xff : 0, 0, Math.max(bytes.length - 5, 0))
      let exact = BigInt.asUintN(8 * bytes.length, BigInt(`0x${Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')}`))
      if (bytes[0] & 0x80) exact -= 1n << BigInt(8 * bytes.length)
      const scale = (next() % 45) - 4
      expect(scaleDecimal(unscaledFromBytes(bytes), scale), `${exact}e${-scale}`).toBe(Number(`${exact}e${-scale}`))
    }
  })
})

describe('decimalFromBytes over long values', () => {
  const long = (lead: number, tail: number[], length: number) => {
    const bytes = new Uint8Array(length).fill(lead)
    bytes.set(tail, length - tail.length)
    return bytes
  }

  it.each<[string, Uint8Array, number]>([
    ['sign-extended positive', long(0x00, [0x30, 0x39], 400_000), 12345],
    ['sign-extended negative', long(0xff, [0x7f], 400_000), -129],
    ['sign-extended negative with its sign byte', long(0xff, [0x80], 300), -128],
    ['too wide to be finite', long(0x00, [0x01, ...new Array(200).fill(0)], 400_000), Infinity],
    ['too wide to be finite, negative', long(0xff, [0x00, ...new Array(200).fill(0)], 400_000), -Infinity],
    ['just finite', long(0x00, [0x0f, ...new Array(127).fill(0xff)], 128), Number(2n ** 1020n - 1n)],
  ])('%s', (_, bytes, expected) => {
    expect(decimalFromBytes(bytes)).toBe(expected)
  })
})
