import { halfFloatFromBytes } from './halfFloat.js'

describe('halfFloatFromBytes', () => {
  it.each([
    [[0x00, 0x3c], 1],
    [[0x00, 0xc0], -2],
    [[0xff, 0x7b], 65_504],
    [[0x01, 0x00], 2 ** -24],
    [[0xff, 0x03], 1023 * 2 ** -24],
    [[0x00, 0x04], 2 ** -14],
    [[0x00, 0x00], 0],
    [[0x00, 0x80], -0],
    [[0x00, 0x7c], Infinity],
    [[0x00, 0xfc], -Infinity],
    [[0x00, 0x7e], NaN],
    [[0x01, 0xfc], NaN],
    [[0x05], 5 * 2 ** -24],
    [[], 0],
  ])('%j gives %d', (bytes, expected) => {
    expect(halfFloatFromBytes(Uint8Array.from(bytes))).toBe(expected)
  })

  it('leaves an absent value absent', () => {
    expect(halfFloatFromBytes(undefined)).toBeUndefined()
  })
})
