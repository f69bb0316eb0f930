import { describe, expect, it } from 'vitest'
import { cursorOver } from './cursor.js'
import { byteWidth, decodeSplitStreams } from './splitStreams.js'

/** Splits little-endian values of `width` bytes into byte streams, as a writer would. */
function split(values: number[][], width: number): number[] {
  const out: number[] = []
  for (let k = 0; k < width; k++) for (const value of values) out.push(value[k])
  return out
}

const floatBytes = (v: number) => Array.from(new Uint8Array(new Float32Array([v]).buffer))
const doubleBytes = (v: number) => Array.from(new Uint8Array(new Float64Array([v]).buffer))
const int64Bytes = (v: bigint) => Array.from(new Uint8Array(new BigInt64Array([v]).buffer))

describe('decodeSplitStreams', () => {
  it('gathers byte k of value i from byte i of stream k', () => {
    const bytes = [0xa0, 0xa1, 0xa2, 0xb0, 0xb1, 0xb2, 0xc0, 0xc1, 0xc2, 0xd0, 0xd1, 0xd2, 0x99]
    const cursor = cursorOver(new Uint8Array(bytes))
    const values = decodeSplitStreams(cursor, 3, 'FLOAT', undefined) as Float32Array
    expect(Array.from(new Uint8Array(values.buffer))).toEqual([0xa0, 0xb0, 0xc0, 0xd0, 0xa1, 0xb1, 0xc1, 0xd1, 0xa2, 0xb2, 0xc2, 0xd2])
    expect(cursor.offset).toBe(12)
  })

  it.each([
    ['FLOAT', [1.5, -2, 2 ** 100], floatBytes, 4],
    ['DOUBLE', [1.5, -2, Math.PI], doubleBytes, 8],
  ])('decodes %s values', (type, values, bytesOf, width) => {
    const cursor = cursorOver(new Uint8Array(split(values.map(bytesOf), width)))
    expect(Array.from(decodeSplitStreams(cursor, values.length, type, undefined) as Float64Array)).toEqual(values)
  })

  it('decodes INT32 and INT64 values', () => {
    const ints = [1, -1, 2_147_483_647]
    const int32 = split(ints.map((v) => Array.from(new Uint8Array(new Int32Array([v]).buffer))), 4)
    expect(Array.from(decodeSplitStreams(cursorOver(new Uint8Array(int32)), 3, 'INT32', undefined) as Int32Array)).toEqual(ints)
    const longs = [1n, -1n, 2n ** 62n]
    const int64 = split(longs.map(int64Bytes), 8)
    expect(Array.from(decodeSplitStreams(cursorOver(new Uint8Array(int64)), 3, 'INT64', undefined) as BigInt64Array)).toEqual(longs)
  })

  it('gives FIXED_LEN_BYTE_ARRAY values as views into one new buffer', () => {
    const page = new Uint8Array(split([[1, 2], [3, 4], [5, 6]], 2))
    const values = decodeSplitStreams(cursorOver(page), 3, 'FIXED_LEN_BYTE_ARRAY', 2) as Uint8Array[]
    expect(values.map((v) => Array.from(v))).toEqual([[1, 2], [3, 4], [5, 6]])
    expect(values[0].buffer).toBe(values[2].buffer)
    expect(values[0].buffer).not.toBe(page.buffer)
  })

  it.each([
    ['INT96', undefined, 'parquet unsupported type: INT96'],
    ['BOOLEAN', undefined, 'parquet unsupported type: BOOLEAN'],
    ['BYTE_ARRAY', undefined, 'parquet unsupported type: BYTE_ARRAY'],
    [undefined, undefined, 'parquet unsupported type: undefined'],
    ['FIXED_LEN_BYTE_ARRAY', undefined, 'parquet byteWidth missing type_length'],
    ['FIXED_LEN_BYTE_ARRAY', 0, 'parquet byteWidth missing type_length'],
  ])('fails %s (type_length %s) before reading a byte', (type, typeLength, message) => {
    const cursor = cursorOver(new Uint8Array(0))
    expect(() => decodeSplitStreams(cursor, 1, type, typeLength)).toThrow(message)
    expect(() => byteWidth(type, typeLength)).toThrow(message)
    expect(cursor.offset).toBe(0)
  })

  it('fails when the streams run past the bytes', () => {
    expect(() => decodeSplitStreams(cursorOver(new Uint8Array(11)), 3, 'FLOAT', undefined)).toThrow(/out of range/)
  })
})
