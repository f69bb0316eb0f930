import { readFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import { parquetTestingPath } from '../../test/files.js'
import type { ColumnValue } from './columnValue.js'
import { cursorOver } from './cursor.js'
import {
  decodeShreddedValue, decodeVariantColumn, decodeVariantValue, readVariantMetadata, type VariantMetadata,
} from './variant.js'

const bytes = (...values: number[]) => new Uint8Array(values)
const noNames = bytes(0x01, 0x00, 0x00)
const decode = (value: Uint8Array, metadata: Uint8Array = noNames) =>
  decodeVariantValue(cursorOver(value), readVariantMetadata(metadata))
const le = (value: number, size: number) => [...new Uint8Array(new BigInt64Array([BigInt(value)]).buffer)].slice(0, size)

/** Arrays of two elements that both point at the same nested array: few bytes, 2^levels values. */
function sharedNesting(levels: number): number[] {
  let child = [0x00]
  for (let level = 0; level < levels; level++) {
    const end = child.length
    child = [0x0f, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, end & 0xff, (end >> 8) & 0xff, 0, 0, ...child]
  }
  return child
}

describe('decodeVariantValue', () => {
  it.each<[string, number[], ColumnValue]>([
    ['int8', [0x0c, 0x2a], 42],
    ['int16', [0x10, ...le(-2, 2)], -2],
    ['int32', [0x14, ...le(123456, 4)], 123456],
    ['int64', [0x18, ...le(-5, 8)], -5n],
    ['short text', [0x09, 0x68, 0x69], 'hi'],
    ['short text of a lone U+FEFF, kept', [0x0d, 0xef, 0xbb, 0xbf], '\ufeff'],
    ['null', [0x00], null],
    ['true', [0x04], true],
    ['false', [0x08], false],
    ['decimal4 scale 2', [0x20, 0x02, ...le(12345, 4)], 123.45],
    ['decimal4 scale 1, rounded once', [0x20, 0x01, ...le(3, 4)], 0.3],
    ['decimal8', [0x24, 0x01, ...le(-15, 8)], -1.5],
    ['decimal16', [0x28, 0x00, ...le(-7, 8), ...new Array(8).fill(0xff)], -7],
    ['time stays a big integer', [0x44, ...le(1000, 8)], 1000n],
    ['uuid', [0x50, 0xa0, 0xb1, 0xc2, 0xd3, 0xe4, 0xf5, 0xa6, 0xb7, 0xc8, 0xd9, 0xea, 0xfb, 0x0c, 0x1d, 0x2e, 0x3f],
      'a0b1c2d3-e4f5-a6b7-c8d9-eafb0c1d2e3f'],
    ['long text', [0x40, 0x02, 0x00, 0x00, 0x00, 0x6f, 0x6b], 'ok'],
    ['long text with a leading U+FEFF, kept', [0x40, 0x04, 0x00, 0x00, 0x00, 0xef, 0xbb, 0xbf, 0x41], '\ufeffA'],
    ['array', [0x03, 0x02, 0x00, 0x01, 0x02, 0x04, 0x00], [true, null]],
  ])('%s', (_, value, expected) => {
    expect(decode(bytes(...value))).toEqual(expected)
  })

  it.each<[string, number[], number]>([
    ['timestamp of -1 µs, in the last millisecond of 1969', [0x30, ...le(-1, 8)], -1],
    ['timestamp without zone', [0x34, ...le(-1500, 8)], -2],
    ['nanosecond timestamp', [0x48, ...le(1_500_000, 8)], 1],
    ['date', [0x2c, ...le(-1, 4)], -86_400_000],
  ])('%s', (_, value, millis) => {
    expect((decode(bytes(...value)) as Date).getTime()).toBe(millis)
  })

  it('reads byte strings as views of the value bytes', () => {
    const value = bytes(0x3c, 0x02, 0x00, 0x00, 0x00, 0xde, 0xad)
    const result = decode(value) as Uint8Array
    expect(result.buffer).toBe(value.buffer)
    expect([...result]).toEqual([0xde, 0xad])
  })

  it('reads objects with names from the metadata, and leaves the cursor past the value', () => {
    const value = bytes(0x02, 0x01, 0x00, 0x00, 0x02, 0x0c, 0x01, 0xee)
    const cursor = cursorOver(value)
    expect(decodeVariantValue(cursor, readVariantMetadata(bytes(0x01, 0x01, 0x00, 0x01, 0x61)))).toEqual({ a: 1 })
    expect(cursor.offset).toBe(7)
  })

  it('keeps a field named __proto__ as a field', () => {
    const metadata = bytes(0x01, 0x01, 0x00, 0x09, ...new TextEncoder().encode('__proto__'))
    const record = decode(bytes(0x02, 0x01, 0x00, 0x00, 0x02, 0x0c, 0x01), metadata) as Record<string, ColumnValue>
    expect(Object.keys(record)).toEqual(['__proto__'])
    expect(Object.getPrototypeOf(record)).toBe(Object.prototype)
  })

  it.each<[string, number[], string]>([
    ['primitive id 21', [0x54], 'parquet unsupported variant primitive type: 21'],
    ['an empty value', [], 'past the end'],
    ['a truncated int64', [0x18, 0x01], 'past the end'],
    ['a short text longer than its bytes', [0x0d, 0x61], 'past the end'],
    ['an array offset past the end', [0x03, 0x01, 0x00, 0x09, 0x00], 'past the end'],
    ['an object size past the end', [0x02, 0x05, 0x00], 'past the end'],
    ['a length of 2^31', [0x40, 0x00, 0x00, 0x00, 0x80], 'too large'],
    ['60 levels of arrays whose two elements share one value', sharedNesting(60), 'more parts than it has bytes'],
  ])('fails on %s', (_, value, message) => {
    expect(() => decode(bytes(...value))).toThrow(message)
  })
})

describe('readVariantMetadata', () => {
  it('decodes names whatever the sorted bit says', () => {
    expect(readVariantMetadata(bytes(0x11, 0x02, 0x00, 0x01, 0x02, 0x62, 0x61)).dictionary).toEqual(['b', 'a'])
  })

  it('uses wide offsets', () => {
    expect(readVariantMetadata(bytes(0x41, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x6f, 0x6b)).dictionary).toEqual(['ok'])
  })

  it('drops a leading byte-order mark from a name, as from the file\'s other names', () => {
    expect(readVariantMetadata(bytes(0x01, 0x01, 0x00, 0x04, 0xef, 0xbb, 0xbf, 0x61)).dictionary).toEqual(['a'])
  })

  it.each<[string, number[], string]>([
    ['version 2', [0x02, 0x00, 0x00], 'parquet unsupported variant metadata version: 2'],
    ['no bytes', [], 'past the end'],
    ['a dictionary larger than its bytes', [0x01, 0xff, 0x00], 'past the end'],
    ['a name past the end', [0x01, 0x01, 0x00, 0x05, 0x61], 'past the end'],
  ])('fails on %s', (_, metadata, message) => {
    expect(() => readVariantMetadata(bytes(...metadata))).toThrow(message)
  })

  it('decodes each distinct view of one buffer once', () => {
    const buffer = bytes(0x01, 0x01, 0x00, 0x01, 0x61, 0x01, 0x01, 0x00, 0x01, 0x62)
    const first = readVariantMetadata(buffer.subarray(0, 5))
    expect(readVariantMetadata(buffer.subarray(0, 5))).toBe(first)
    const second = readVariantMetadata(buffer.subarray(5))
    expect(second).not.toBe(first)
    expect(second.dictionary).toEqual(['b'])
    // The same bytes in another buffer are another entry.
    expect(readVariantMetadata(buffer.slice(0, 5))).not.toBe(first)
  })
})

describe('decodeVariantColumn', () => {
  const metadata = bytes(0x01, 0x02, 0x00, 0x01, 0x02, 0x61, 0x62)
  const encodedB2 = bytes(0x02, 0x01, 0x01, 0x00, 0x02, 0x0c, 0x02)

  it.each<[string, ColumnValue, ColumnValue]>([
    ['typed only', { metadata, value: null, typed_value: 7 }, 7],
    ['encoded only', { metadata, value: bytes(0x05, 0x78), typed_value: null }, 'x'],
    ['neither', { metadata, value: null, typed_value: null }, null],
    ['unshredded', { metadata, value: bytes(0x0c, 0x05) }, 5],
    ['partially shredded object', { metadata, value: encodedB2, typed_value: { a: { value: null, typed_value: 1 } } },
      { b: 2, a: 1 }],
    ['shredded field falling back to its value', { metadata, value: null,
      typed_value: { a: { value: bytes(0x0c, 0x05), typed_value: null } } }, { a: 5 }],
    ['shredded array', { metadata, value: null, typed_value: [{ value: null, typed_value: 'p' }, { value: bytes(0x00), typed_value: null }] },
      ['p', null]],
    ['typed bytes kept as a binary value', { metadata, value: null, typed_value: bytes(0x0c, 0x09) }, bytes(0x0c, 0x09)],
  ])('%s', (_, row, expected) => {
    expect(decodeVariantColumn([row])).toEqual([expected])
  })

  it('keeps wrapper lists and missing entries in place', () => {
    const row = { metadata, value: bytes(0x0c, 0x01) }
    expect(decodeVariantColumn([[row, null, undefined], undefined, [[row]]])).toEqual([[1, null, undefined], undefined, [[1]]])
  })

  it('fails a row without metadata bytes', () => {
    expect(() => decodeVariantColumn([{ metadata: null, value: bytes(0x00) }])).toThrow(Error)
  })

  it('decodes the typed part of a nested shredded object', () => {
    const meta: VariantMetadata = { dictionary: [] }
    expect(decodeShreddedValue({ x: { value: null, typed_value: { y: { value: null, typed_value: 3n } } } }, meta))
      .toEqual({ x: { y: 3n } })
  })
})

describe('the public Variant samples', () => {
  const dir = (name: string) => parquetTestingPath('variant', name)
  const dictionary = JSON.parse(readFileSync(dir('data_dictionary.json'), 'utf8').replace(/,(\s*})\s*$/, '$1')) as
    Record<string, unknown>
  const names = Object.keys(dictionary)

  // The samples' JSON was written from exact decimals and singles; our numbers are doubles computed
  // from them, so numbers agree to double precision, not digit for digit.
  const expectLike = (value: ColumnValue, expected: unknown): void => {
    if (typeof expected === 'number') {
      expect(typeof value).toBe('number')
      expect(Math.abs((value as number) - expected)).toBeLessThanOrEqual(Math.abs(expected) * 1e-8)
    } else if (Array.isArray(expected)) {
      expect(Array.isArray(value) && value.length).toBe(expected.length)
      expected.forEach((element, i) => expectLike((value as ColumnValue[])[i], element))
    } else if (expected && typeof expected === 'object') {
      expect(Object.keys(value as object).sort()).toEqual(Object.keys(expected).sort())
      for (const [key, element] of Object.entries(expected)) expectLike((value as Record<string, ColumnValue>)[key], element)
    } else {
      expect(value).toEqual(expected)
    }
  }

  it.each(names)('%s decodes to its documented value', (name) => {
    const metadata = readVariantMetadata(new Uint8Array(readFileSync(dir(`${name}.metadata`))))
    const value = decodeVariantValue(cursorOver(new Uint8Array(readFileSync(dir(`${name}.value`)))), metadata)
    const expected = dictionary[name]
    if (name === 'primitive_time') expect(value).toBe(45_234_123_456n)
    else if (name === 'primitive_binary') expect(Buffer.from(value as Uint8Array).toString('base64')).toBe(expected)
    else if (name === 'primitive_date') expect((value as Date).toISOString()).toBe('2025-04-16T00:00:00.000Z')
    else if (name === 'primitive_timestamp') expect((value as Date).toISOString()).toBe('2025-04-16T16:34:56.780Z')
    else if (name === 'primitive_timestampntz') expect((value as Date).toISOString()).toBe('2025-04-16T12:34:56.780Z')
    else if (name.startsWith('primitive_timestamp')) expect((value as Date).toISOString()).toBe('2024-11-07T12:33:54.123Z')
    else if (name === 'primitive_int64') expect(value).toBe(1234567890123456789n)
    else expectLike(value, expected)
  })
})
