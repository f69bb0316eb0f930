import { describe, expect, it } from 'vitest'
import { cursorOver } from './cursor.js'
import { copyToAlignedBuffer, decodePlainValues } from './plain.js'

const le32 = (v: number) => [v & 255, (v >>> 8) & 255, (v >>> 16) & 255, (v >>> 24) & 255]

/** A cursor over `bytes` placed `shift` bytes into a larger buffer, to steer alignment. */
function cursorAt(bytes: number[], shift = 0, extra = 0) {
  const buffer = new Uint8Array(shift + bytes.length + extra)
  buffer.set(bytes, shift)
  return cursorOver(buffer.subarray(shift, shift + bytes.length))
}

describe('decodePlainValues', () => {
  it.each([
    ['INT32', 4, [1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff], [1, -1]],
    ['FLOAT', 4, [0, 0, 0xc0, 0x3f, 0, 0, 0x20, 0xc1], [1.5, -10]],
    ['INT64', 8, [2, 0, 0, 0, 0, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff], [2n, -2n]],
    ['DOUBLE', 8, [0, 0, 0, 0, 0, 0, 0xf8, 0x3f, 0, 0, 0, 0, 0, 0, 0x24, 0xc0], [1.5, -10]],
  ])('%s views the page bytes when aligned and copies them when not', (type, width, bytes, expected) => {
    for (const shift of [0, 1, width / 2]) {
      const cursor = cursorAt([9, ...bytes], shift === 0 ? width - 1 : shift - 1, 3)
      cursor.offset = 1
      const values = decodePlainValues(cursor, type, 2, undefined) as Int32Array
      expect(Array.from(values)).toEqual(expected)
      expect(cursor.offset).toBe(1 + 2 * width)
      expect(values.buffer === cursor.view.buffer).toBe(shift === 0)
    }
  })

  it('reads booleans least significant bit first and consumes whole bytes', () => {
    const cursor = cursorAt([0b1000_0101, 0b10, 0xff])
    expect(decodePlainValues(cursor, 'BOOLEAN', 10, undefined)).toEqual(
      [true, false, true, false, false, false, false, true, false, true],
    )
    expect(cursor.offset).toBe(2)
  })

  it('reads INT96 as the Julian day × 2^64 plus the nanoseconds', () => {
    const cursor = cursorAt([0, 0, 0, 0, 0, 0, 0, 0, ...le32(2_440_588), 1, 0, 0, 0, 0, 0, 0, 0, ...le32(-1)])
    expect(decodePlainValues(cursor, 'INT96', 2, undefined)).toEqual([2_440_588n * 2n ** 64n, -(2n ** 64n) + 1n])
    expect(cursor.offset).toBe(24)
  })

  it('gives BYTE_ARRAY values as views of the page bytes', () => {
    const page = [...le32(2), 104, 105, ...le32(0), ...le32(1), 33]
    const cursor = cursorAt(page)
    const values = decodePlainValues(cursor, 'BYTE_ARRAY', 3, undefined) as Uint8Array[]
    expect(values.map((v) => Array.from(v))).toEqual([[104, 105], [], [33]])
    expect(values[0].buffer).toBe(cursor.view.buffer)
    expect(cursor.offset).toBe(page.length)
  })

  it('gives FIXED_LEN_BYTE_ARRAY values as views of type_length bytes', () => {
    const cursor = cursorAt([1, 2, 3, 4, 5, 6, 7])
    const values = decodePlainValues(cursor, 'FIXED_LEN_BYTE_ARRAY', 2, 3) as Uint8Array[]
    expect(values.map((v) => Array.from(v))).toEqual([[1, 2, 3], [4, 5, 6]])
    expect(cursor.offset).toBe(6)
  })

  it.each([['FIXED_LEN_BYTE_ARRAY'], ['NOT_A_TYPE'], [undefined]])('gives an empty list for count 0 of %s', (type) => {
    expect(decodePlainValues(cursorAt([]), type, 0, undefined)).toEqual([])
  })

  it.each([
    ['FIXED_LEN_BYTE_ARRAY', undefined, 'parquet missing fixed length'],
    ['FIXED_LEN_BYTE_ARRAY', 0, 'parquet missing fixed length'],
    ['NOT_A_TYPE', undefined, 'parquet unhandled type: NOT_A_TYPE'],
    [undefined, undefined, 'parquet unhandled type: undefined'],
  ])('fails %s (type_length %s) with its message', (type, typeLength, message) => {
    expect(() => decodePlainValues(cursorAt([1, 2, 3, 4]), type, 1, typeLength)).toThrow(message)
  })

  it.each([
    ['INT32', 3, 8],
    ['DOUBLE', 1, 7],
    ['BOOLEAN', 17, 2],
    ['INT96', 1, 11],
    ['FIXED_LEN_BYTE_ARRAY', 3, 8],
    ['BYTE_ARRAY', 2_000_000_000, 8],
  ])('fails %s of %d values over %d bytes', (type, count, size) => {
    const cursor = cursorAt(new Array(size).fill(0), 0, 64)
    expect(() => decodePlainValues(cursor, type, count, 3)).toThrow(/out of range/)
  })

  it('fails a BYTE_ARRAY length that runs past the page, even where the buffer goes on', () => {
    const cursor = cursorAt([...le32(100), ...new Array(36).fill(0)], 0, 200)
    expect(() => decodePlainValues(cursor, 'BYTE_ARRAY', 1, undefined)).toThrow(/out of range/)
  })

  it('fails a negative count', () => {
    expect(() => decodePlainValues(cursorAt([0, 0, 0, 0]), 'INT32', -1, undefined)).toThrow(/out of range/)
  })
})

describe('copyToAlignedBuffer', () => {
  it('copies exactly the bytes asked for', () => {
    const source = new Uint8Array([0, 1, 2, 3, 4, 5]).buffer
    const copy = copyToAlignedBuffer(source, 1, 4)
    expect(Array.from(new Uint8Array(copy))).toEqual([1, 2, 3, 4])
    expect(copy).not.toBe(source)
  })
})
