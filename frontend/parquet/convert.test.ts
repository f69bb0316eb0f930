import { describe, expect, it } from 'vitest'
import type { ColumnValue } from './columnValue.js'
import {
  type ConvertContext, type ConvertedValues, convertValues, mapThroughDictionary, pendingTextsInSlices, plainTexts, plainTextsLater,
  requireConvertible, textsInSlices,
} from './convert.js'
import { cursorOver } from './cursor.js'
import { builtInParsers } from './parsers.js'
import type { SchemaNode } from './schema.js'
import type { SchemaElement } from './types.js'

function context(element: SchemaElement, parents: SchemaElement[] = []): ConvertContext {
  const nodes = [{ name: 'schema' }, ...parents, element].map((e): SchemaNode => ({ element: e, children: [], path: [], count: 1 }))
  return { element, schemaPath: nodes, parsers: builtInParsers }
}

const bytes = (...values: number[]) => new Uint8Array(values)
const text = (value: string) => new TextEncoder().encode(value)
const iso = (value: ColumnValue) => (value as Date).toISOString()
const int96 = (day: number, nanos: bigint) => (BigInt(day) << 64n) | nanos

describe('convertValues', () => {
  it.each<[string, SchemaElement, ConvertedValues, (values: ConvertedValues) => unknown, unknown]>([
    ['DECIMAL INT32 scale 1, rounded once', { type: 'INT32', converted_type: 'DECIMAL', scale: 1 },
      new Int32Array([3, 12345]), (v) => [...(v as Float64Array)], [0.3, 1234.5]],
    ['DECIMAL INT64 scale 4, rounded once', { type: 'INT64', converted_type: 'DECIMAL', scale: 4 },
      new BigInt64Array([123456789n]), (v) => v[0], 12345.6789],
    ['DECIMAL INT32 scale 2', { type: 'INT32', converted_type: 'DECIMAL', scale: 2 }, new Int32Array([12345]), (v) => v[0], 123.45],
    ['DECIMAL INT64 without scale', { type: 'INT64', converted_type: 'DECIMAL' }, new BigInt64Array([-7n]), (v) => v[0], -7],
    ['DECIMAL bytes', { type: 'FIXED_LEN_BYTE_ARRAY', type_length: 2, converted_type: 'DECIMAL', scale: 2 },
      [bytes(0xff, 0x38)], (v) => v[0], -2],
    ['INT96 at the epoch, a second later and a day before', { type: 'INT96' },
      [int96(2440588, 0n), int96(2440588, 1_000_000_000n), int96(2440587, 0n)], (v) => Array.from(v as ColumnValue[], iso),
      ['1970-01-01T00:00:00.000Z', '1970-01-01T00:00:01.000Z', '1969-12-31T00:00:00.000Z']],
    ['INT96 with a converted type stays the 96-bit value', { type: 'INT96', converted_type: 'INT_64' },
      [int96(2440588, 5n)], (v) => v[0], int96(2440588, 5n)],
    ['DATE', { type: 'INT32', converted_type: 'DATE' }, new Int32Array([1, -1]), (v) => Array.from(v as ColumnValue[], iso),
      ['1970-01-02T00:00:00.000Z', '1969-12-31T00:00:00.000Z']],
    ['TIMESTAMP_MILLIS', { type: 'INT64', converted_type: 'TIMESTAMP_MILLIS' }, new BigInt64Array([1500n]), (v) => iso(v[0]),
      '1970-01-01T00:00:01.500Z'],
    ['TIMESTAMP_MICROS rounded down, into the millisecond each falls in', { type: 'INT64', converted_type: 'TIMESTAMP_MICROS' },
      new BigInt64Array([-1n, -1000n, -1001n]), (v) => Array.from(v as ColumnValue[], iso),
      ['1969-12-31T23:59:59.999Z', '1969-12-31T23:59:59.999Z', '1969-12-31T23:59:59.998Z']],
    ['INT96 a nanosecond before the epoch', { type: 'INT96' }, [int96(2440587, 86_399_999_999_999n)], (v) => iso(v[0]),
      '1969-12-31T23:59:59.999Z'],
    ['logical TIMESTAMP NANOS', { type: 'INT64', logical_type: { type: 'TIMESTAMP', unit: 'NANOS' } },
      new BigInt64Array([2_000_000n]), (v) => (v[0] as Date).getTime(), 2],
    ['logical TIMESTAMP MILLIS', { type: 'INT64', logical_type: { type: 'TIMESTAMP', unit: 'MILLIS' } },
      new BigInt64Array([7n]), (v) => (v[0] as Date).getTime(), 7],
    ['JSON', { type: 'BYTE_ARRAY', converted_type: 'JSON' }, [text('\uFEFF{"a":[1,null]}'), text('"x"')], (v) => [...(v as ColumnValue[])],
      [{ a: [1, null] }, 'x']],
    ['UTF8 with a byte-order mark and a bad byte', { type: 'BYTE_ARRAY', converted_type: 'UTF8' },
      [bytes(0xef, 0xbb, 0xbf, 0x41), bytes(0xff)], (v) => [...(v as ColumnValue[])], ['\uFEFFA', '\uFFFD']],
    ['BYTE_ARRAY without annotation', { type: 'BYTE_ARRAY' }, [text('plain')], (v) => v[0], 'plain'],
    ['ENUM', { type: 'BYTE_ARRAY', converted_type: 'ENUM' }, [text('e')], (v) => v[0], 'e'],
    ['UUID stays bytes', { type: 'FIXED_LEN_BYTE_ARRAY', type_length: 16, logical_type: { type: 'UUID' } },
      [new Uint8Array(16)], (v) => v[0], new Uint8Array(16)],
    ['UINT_32', { type: 'INT32', converted_type: 'UINT_32' }, new Int32Array([-1, 5]), (v) => [...(v as Uint32Array)], [4294967295, 5]],
    ['UINT_64', { type: 'INT64', converted_type: 'UINT_64' }, new BigInt64Array([-1n]), (v) => v[0], 18446744073709551615n],
    ['logical unsigned INTEGER 64', { type: 'INT64', logical_type: { type: 'INTEGER', bitWidth: 64, isSigned: false } },
      new BigInt64Array([-2n]), (v) => v[0], 18446744073709551614n],
    ['FLOAT16', { type: 'FIXED_LEN_BYTE_ARRAY', type_length: 2, logical_type: { type: 'FLOAT16' } },
      [bytes(0, 0x7c), bytes(0, 0xfc), bytes(0, 0x7e), bytes(0, 0x3c)], (v) => [...(v as ColumnValue[])], [Infinity, -Infinity, NaN, 1]],
    ['TIME_MILLIS stays a number', { type: 'INT32', converted_type: 'TIME_MILLIS' }, new Int32Array([9]), (v) => v[0], 9],
    ['logical DATE without converted type stays days', { type: 'INT32', logical_type: { type: 'DATE' } }, new Int32Array([3]), (v) => v[0], 3],
    ['GEOMETRY', { type: 'BYTE_ARRAY', logical_type: { type: 'GEOMETRY' } },
      [bytes(1, 1, 0, 0, 0, ...new Uint8Array(new Float64Array([1, 2]).buffer))], (v) => v[0], { type: 'Point', coordinates: [1, 2] }],
  ])('%s', (_name, element, values, pick, expected) => {
    expect(pick(convertValues(values, context(element)))).toEqual(expected)
  })

  it('reinterprets unsigned integers without copying', () => {
    const values = new BigInt64Array([-1n])
    const result = convertValues(values, context({ type: 'INT64', converted_type: 'UINT_64' }))
    expect((result as BigUint64Array).buffer).toBe(values.buffer)
  })

  it.each([
    ['with no rule', { type: 'INT32' } as SchemaElement, new Int32Array([1])],
    ['in a Variant group', { type: 'BYTE_ARRAY', name: 'value' } as SchemaElement, [text('v')]],
  ])('returns the input list itself %s', (_name, element, values) => {
    const variant: SchemaElement = { name: 'v', logical_type: { type: 'VARIANT' } }
    expect(convertValues(values, context(element, [variant]))).toBe(values)
  })

  it('converts a DECIMAL byte-array leaf of a Variant group', () => {
    const variant: SchemaElement = { name: 'v', logical_type: { type: 'VARIANT' } }
    const element: SchemaElement = { type: 'BYTE_ARRAY', name: 'typed_value', converted_type: 'DECIMAL', scale: 2 }
    expect(Array.from(convertValues([new Uint8Array([0x30, 0x39])], context(element, [variant])) as ArrayLike<number>)).toEqual([123.45])
  })

  it('reads a STRING leaf of a Variant group as text', () => {
    const variant: SchemaElement = { name: 'v', logical_type: { type: 'VARIANT' } }
    const element: SchemaElement = { type: 'BYTE_ARRAY', logical_type: { type: 'STRING' } }
    expect(convertValues([text('t')], context(element, [variant]))).toEqual(['t'])
  })

  it('decodes the texts of one page exactly as the UTF-8 decoder does, ASCII or not, keeping a leading U+FEFF', () => {
    const parts = ['plain', '', 'caf\u00e9', '\uFEFFbom', '\uFEFF', 'x'.repeat(300), '\u{1F600}', 'end']
    const encoded = parts.map(text)
    // One buffer with length prefixes between the values, as a PLAIN page lays them out.
    const page = new Uint8Array(encoded.reduce((sum, e) => sum + 4 + e.length, 0) + 1)
    const views: Uint8Array[] = []
    let at = 0
    for (const e of encoded) {
      page.set([e.length & 255, e.length >> 8, 0, 0], at)
      page.set(e, at + 4)
      views.push(page.subarray(at + 4, at + 4 + e.length))
      at += 4 + e.length
    }
    page[at] = 0xff
    views.push(page.subarray(at, at + 1))
    const decoder = new TextDecoder('utf-8', { ignoreBOM: true })
    const element: SchemaElement = { type: 'BYTE_ARRAY', converted_type: 'UTF8' }
    expect(convertValues(views, context(element))).toEqual(views.map((v) => decoder.decode(v)))
    expect(Array.from(convertValues(views, context(element))).slice(3, 5)).toEqual(['\uFEFFbom', '\uFEFF'])
    expect(convertValues(views.slice(0, 3), context(element))).toEqual(['plain', '', 'caf\u00e9'])
  })

  it.each([0, 1, 2, 3, 6, 10, 11, 12, 13])('decodes a text whose one non-ASCII byte is at %i of an unaligned page as UTF-8', (place) => {
    const bytes = new Uint8Array(16).fill(0x61)
    bytes[1 + place] = 0xe9
    // From byte 1: the test's word reads then start and end in part words.
    const views = [bytes.subarray(1, 8), bytes.subarray(8, 15)]
    const decoder = new TextDecoder('utf-8', { ignoreBOM: true })
    const element: SchemaElement = { type: 'BYTE_ARRAY', converted_type: 'UTF8' }
    expect(convertValues(views, context(element))).toEqual(views.map((v) => decoder.decode(v)))
  })

  it('leaves BYTE_ARRAY bytes alone when utf8 is false', () => {
    const values = [text('b')]
    expect(convertValues(values, { ...context({ type: 'BYTE_ARRAY' }), utf8: false })).toBe(values)
  })

  it.each([
    ['BSON', 'parquet bson not supported'],
    ['INTERVAL', 'parquet interval not supported'],
  ] as const)('fails every page of a %s column, even an empty one', (converted, message) => {
    expect(() => convertValues([], context({ type: 'BYTE_ARRAY', converted_type: converted }))).toThrow(message)
  })

  it('passes the JSON parser\'s error through', () => {
    expect(() => convertValues([text('{')], context({ type: 'BYTE_ARRAY', converted_type: 'JSON' }))).toThrow(SyntaxError)
  })
})

describe('mapThroughDictionary', () => {
  const ctx = context({ type: 'BYTE_ARRAY', converted_type: 'UTF8' })
  it('replaces indices by the dictionary\'s converted entries, and fails an index beyond it', () => {
    const dictionary = ['a', 'b', 'c']
    expect(mapThroughDictionary(new Uint32Array([2, 0, 2]), dictionary, 'RLE_DICTIONARY', ctx)).toEqual(['c', 'a', 'c'])
    expect(mapThroughDictionary(new Uint32Array([1]), dictionary, 'PLAIN_DICTIONARY', ctx)).toEqual(['b'])
    expect(() => mapThroughDictionary(new Uint32Array([2, 3]), dictionary, 'RLE_DICTIONARY', ctx))
      .toThrow('parquet dictionary index 3 out of range for 3 entries')
  })
  it('converts the values of a page that is not dictionary-encoded', () => {
    expect(mapThroughDictionary([text('x')], ['a'], 'PLAIN', ctx)).toEqual(['x'])
  })
})

describe('requireConvertible', () => {
  it.each<[string, SchemaElement]>([
    ['DECIMAL bytes', { type: 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL' }],
    ['DECIMAL INT64', { type: 'INT64', converted_type: 'DECIMAL' }],
    ['text FIXED_LEN_BYTE_ARRAY', { type: 'FIXED_LEN_BYTE_ARRAY', logical_type: { type: 'STRING' } }],
    ['an unannotated BOOLEAN', { type: 'BOOLEAN' }],
    ['INT96 with a converted type', { type: 'INT96', converted_type: 'INT_64' }],
    ['a signed INTEGER 64 on INT32', { type: 'INT32', logical_type: { type: 'INTEGER', bitWidth: 64, isSigned: true } }],
  ])('takes %s', (_name, element) => {
    expect(() => requireConvertible(element, 'c')).not.toThrow()
  })

  it.each<[string, SchemaElement, string]>([
    ['UTF8 on INT32', { type: 'INT32', converted_type: 'UTF8' }, 'parquet column c of type INT32 cannot hold UTF8 values'],
    ['DATE on INT64', { type: 'INT64', converted_type: 'DATE' }, 'parquet column c of type INT64 cannot hold DATE values'],
    ['FLOAT16 on BYTE_ARRAY', { type: 'BYTE_ARRAY', logical_type: { type: 'FLOAT16' } }, 'parquet column c of type BYTE_ARRAY cannot hold FLOAT16 values'],
    ['an unsigned INTEGER 64 on INT32', { type: 'INT32', logical_type: { type: 'INTEGER', bitWidth: 64, isSigned: false } },
      'parquet column c of type INT32 cannot hold INTEGER values'],
    ['TIMESTAMP without a type', { logical_type: { type: 'TIMESTAMP', isAdjustedToUTC: true, unit: 'MICROS' } },
      'parquet column c of type undefined cannot hold TIMESTAMP values'],
  ])('fails %s', (_name, element, message) => {
    expect(() => requireConvertible(element, 'c')).toThrow(message)
  })
})

describe('textsInSlices', () => {
  const utf8Text = context({ type: 'BYTE_ARRAY', converted_type: 'UTF8' })
  /** `values` one after another in one buffer with a length word before each, as in a PLAIN page. */
  const plainPage = (values: Uint8Array[]) => {
    const buffer = new Uint8Array(values.reduce((total, value) => total + 4 + value.length, 0))
    const words = new DataView(buffer.buffer)
    let at = 0
    const views = values.map((value) => {
      words.setUint32(at, value.length, true)
      buffer.set(value, at + 4)
      at += 4 + value.length
      return buffer.subarray(at - value.length, at)
    })
    return { buffer, views }
  }
  const pageViews = (values: Uint8Array[]) => plainPage(values).views
  const repeated = (value: string, times: number) => text(value.repeat(times))
  const cases: [string, Uint8Array[]][] = [
    ['short ASCII texts', ['a', 'bc', '', 'def', 'ghij'].map(text)],
    ['a long ASCII text among short ones', [text('short 0'), repeated('abcdefghijklmnopqrstuvwxyz012345', 40), text('short 2')]],
    ['two-byte characters split by slice ends', [repeated('é', 301), text('x'), repeated('aé', 150)]],
    ['three- and four-byte characters split by slice ends', [repeated('€😀', 97), repeated('a😀', 131)]],
    ['a leading byte-order mark, kept', [repeated('\uFEFFtext', 50), text('\uFEFF')]],
    ['empty values only', [text(''), text(''), text('')]],
    ['values of an exact multiple of the slice', [repeated('abcd', 64), repeated('é', 128)]],
    ['invalid bytes: lone continuations, a cut sequence, an overlong form, a surrogate, 0xFF', [
      bytes(0x80, 0x80, 97), Uint8Array.from([...repeated('ab', 40), 0xe2, 0x82]), bytes(0xc0, 0x80),
      bytes(0xed, 0xa0, 0x80), Uint8Array.from([...repeated('x', 63), 0xff, ...repeated('y', 63)]),
      Uint8Array.from([...repeated('z', 100), 0xf0, 0x9f, 0x98, ...repeated('z', 100)]),
    ]],
    ['many values in one slice', Array.from({ length: 400 }, (_, i) => text(`value ${i} é`))],
  ]
  const sliceSizes = [1, 2, 3, 5, 64, 256, 1 << 20]

  it.each(cases)('gives %s as the conversion at once gives them, at every slice size', async (_, values) => {
    for (const views of [pageViews(values), values]) {
      const atOnce = Array.from(convertValues(views, utf8Text) as ColumnValue[])
      for (const slice of sliceSizes) expect(await textsInSlices(views, slice, async () => {})).toEqual(atOnce)
    }
  })

  it.each(cases)('gives %s of a PLAIN page, left pending, as plainTexts gives them, at every slice size', async (_, values) => {
    const { buffer } = plainPage(values)
    const atOnce = plainTexts(cursorOver(buffer), values.length)
    for (const slice of sliceSizes) {
      const list: ColumnValue[] = ['kept']
      const cursor = cursorOver(buffer)
      const pending = plainTextsLater(cursor, values.length, list, 1)
      expect(cursor.offset).toBe(buffer.length)
      await pendingTextsInSlices(pending, slice, async () => {})
      expect(list).toEqual(['kept', ...atOnce])
    }
  })

  it.each([
    ['a count the page cannot hold', 5, new Uint8Array(8)],
    ['a length reaching past the page', 1, new Uint8Array([9, 0, 0, 0, 97])],
  ])('fails on %s as plainTexts fails, before anything is decoded', (_, count, page) => {
    const message = (() => {
      try {
        plainTexts(cursorOver(page), count)
      } catch (error) {
        return (error as Error).message
      }
      throw new Error('the page decoded')
    })()
    expect(() => plainTextsLater(cursorOver(page), count, [], 0)).toThrow(message)
  })

  it('pauses within a value longer than a slice and between slices of short values', async () => {
    let paused = 0
    const pause = async () => { paused++ }
    await textsInSlices(pageViews([repeated('a', 1000)]), 100, pause)
    expect(paused).toBe(10)
    // A slice holds as many values as its bytes allow, and at most a sixteenth of its size in values.
    const tens = pageViews(Array.from({ length: 100 }, () => text('abcdefghij')))
    paused = 0
    await textsInSlices(tens, 2000, pause)
    expect(paused).toBe(0)
    paused = 0
    await textsInSlices(tens, 320, pause)
    expect(paused).toBe(4)
    paused = 0
    await textsInSlices(tens, 160, pause)
    expect(paused).toBe(9)
    paused = 0
    await textsInSlices(pageViews([text('a'), text('b')]), 100, pause)
    expect(paused).toBe(0)
  })
})
