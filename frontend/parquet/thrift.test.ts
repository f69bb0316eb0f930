import { describe, expect, it } from 'vitest'
import { cursorOver } from './cursor.js'
import {
  readSignedVarint32, readSignedVarint64, readThriftStruct, readUnsignedVarint32, readUnsignedVarint64,
} from './thrift.js'

const cursor = (...bytes: number[]) => cursorOver(new Uint8Array(bytes))

describe('varint readers', () => {
  it.each([
    [[0x00], 0, 0],
    [[0x01], 1, -1],
    [[0x02], 2, 1],
    [[0x03], 3, -2],
    [[0xfe, 0xff, 0xff, 0xff, 0x0f], -2, 2_147_483_647],
    [[0xff, 0xff, 0xff, 0xff, 0x0f], -1, -2_147_483_648],
  ])('%j reads as unsigned %d and signed %d', (bytes, unsigned, signed) => {
    const a = cursor(...bytes)
    expect(readUnsignedVarint32(a)).toBe(unsigned)
    expect(a.offset).toBe(bytes.length)
    expect(readSignedVarint32(cursor(...bytes))).toBe(signed)
  })

  it('reads 64-bit varints without loss', () => {
    const max = [0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01]
    expect(readUnsignedVarint64(cursor(...max))).toBe(2n ** 64n - 1n)
    expect(readSignedVarint64(cursor(...max))).toBe(-(2n ** 63n))
    expect(readSignedVarint64(cursor(0x80, 0x01))).toBe(64n)
    expect(readUnsignedVarint64(cursor(0x80, 0x80, 0x80, 0x80, 0x80, 0x01))).toBe(2n ** 35n)
  })

  it.each([0n, 1n, -1n, 2n ** 24n, 2n ** 48n - 1n, -(2n ** 48n), 2n ** 49n, -(2n ** 49n) - 1n, 2n ** 62n, -(2n ** 63n)])(
    'reads the zigzag varint of %s back', (value) => {
      let u = value >= 0n ? value << 1n : ((-value) << 1n) - 1n
      const bytes: number[] = []
      while (u >= 0x80n) { bytes.push(Number(u & 0x7fn) | 0x80); u >>= 7n }
      bytes.push(Number(u))
      const c = cursor(...bytes)
      expect(readSignedVarint64(c)).toBe(value)
      expect(c.offset).toBe(bytes.length)
      expect(readUnsignedVarint64(cursor(...bytes))).toBe(value >= 0n ? value << 1n : ((-value) << 1n) - 1n)
    })

  it('reads over-long 64-bit varints exactly, and long hostile ones without stalling', () => {
    const bytes = Array.from({ length: 37 }, (_, i) => (i * 29 + 3) & 0x7f | 0x80)
    bytes.push(0x05)
    let expected = 0n
    for (let i = bytes.length - 1; i >= 0; i--) expected = (expected << 7n) | BigInt(bytes[i] & 0x7f)
    const c = cursor(...bytes)
    expect(readUnsignedVarint64(c)).toBe(expected)
    expect(c.offset).toBe(bytes.length)

    const hostile = new Uint8Array(500_001).fill(0xff)
    hostile[500_000] = 0x01
    expect(readUnsignedVarint64(cursorOver(hostile)).toString(2).length).toBe(500_000 * 7 + 1)
  })

  it('fails past the end of the view', () => {
    expect(() => readUnsignedVarint32(cursor(0x80))).toThrow(Error)
    expect(() => readUnsignedVarint64(cursor(0x80, 0x80))).toThrow(Error)
  })
})

describe('readThriftStruct', () => {
  it('counts short-form deltas from the previous field id', () => {
    // field 3 (i32 = 1), then 0x15: delta 1 → field 4, i32 = -1
    expect(readThriftStruct(cursor(0x35, 0x02, 0x15, 0x01, 0x00))).toEqual({ field_3: 1, field_4: -1 })
  })

  it('reads a long-form field id and counts the next delta from it', () => {
    expect(readThriftStruct(cursor(0x05, 0x28, 0x02, 0x15, 0x04, 0x00))).toEqual({ field_20: 1, field_21: 2 })
  })

  it('ends quietly at the end of the view after a complete field', () => {
    const c = cursor(0x15, 0x02)
    expect(readThriftStruct(c)).toEqual({ field_1: 1 })
    expect(c.offset).toBe(2)
  })

  it('reads lists: long sizes, booleans, nested structs', () => {
    const twenty = [0x19, 0xf5, 0x14, ...new Array(20).fill(0x02), 0x00]
    expect(readThriftStruct(cursor(...twenty)).field_1).toEqual(new Array(20).fill(1))
    expect(readThriftStruct(cursor(0x19, 0x21, 0x01, 0x02, 0x00)).field_1).toEqual([true, false])
    expect(readThriftStruct(cursor(0x19, 0x21, 0x01, 0x00, 0x00)).field_1).toEqual([true, false])
    expect(readThriftStruct(cursor(0x19, 0x1c, 0x15, 0x02, 0x00, 0x00)).field_1).toEqual([{ field_1: 1 }])
  })

  it('keeps binaries as views into the same buffer, empty ones present', () => {
    const bytes = new Uint8Array([0x18, 0x03, 0x61, 0x62, 0x63, 0x18, 0x00, 0x00])
    const record = readThriftStruct(cursorOver(bytes))
    const value = record.field_1 as Uint8Array
    expect(value.buffer).toBe(bytes.buffer)
    expect(value.byteOffset).toBe(2)
    expect([...value]).toEqual([0x61, 0x62, 0x63])
    expect((record.field_2 as Uint8Array).length).toBe(0)
  })

  it('keeps an empty nested struct as a present empty record', () => {
    const record = readThriftStruct(cursor(0x1c, 0x00, 0x00))
    expect(record.field_1).toEqual({})
    expect('field_1' in record).toBe(true)
  })

  it('reads booleans, bytes, i64 and doubles', () => {
    const double = new Uint8Array(new Float64Array([1.5]).buffer)
    const record = readThriftStruct(cursor(0x11, 0x12, 0x13, 0xff, 0x16, 0x03, 0x17, ...double, 0x00))
    expect(record).toEqual({ field_1: true, field_2: false, field_3: -1, field_4: -2n, field_5: 1.5 })
  })

  it.each([
    ['a SET field', [0x1a, 0x00], 'thrift unhandled type: 10'],
    ['a MAP field', [0x1b, 0x00], 'thrift unhandled type: 11'],
    ['a list of STOP elements', [0x19, 0x10, 0x00], 'thrift unhandled type: 0'],
  ])('refuses %s', (_, bytes, message) => {
    expect(() => readThriftStruct(cursor(...bytes))).toThrow(message)
  })

  it.each([
    ['a binary longer than the view', [0x18, 0x05, 0x61]],
    ['a list larger than the view', [0x19, 0xf5, 0xff, 0xff, 0xff, 0xff, 0x07]],
    ['a truncated double', [0x17, 0x00, 0x00]],
    ['a struct cut inside a field', [0x15]],
  ])('fails with an Error on %s', (_, bytes) => {
    expect(() => readThriftStruct(cursor(...bytes))).toThrow(Error)
  })

  it('fails on hostile nesting instead of exhausting the stack', () => {
    const deep = new Array(100_000).fill(0x1c)
    expect(() => readThriftStruct(cursor(...deep))).toThrow('thrift structure nested too deeply')
  })
})
