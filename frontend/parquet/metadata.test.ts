import { describe, expect, it } from 'vitest'
import { fileBytes } from '../../test/bytes.js'
import { parquetTestingPath } from '../../test/files.js'
import {
  binary, bool, encodeStruct, i32, i32s, i64, parquetFileWith, struct, structs, texts, type ThriftStructFields,
} from '../../test/thriftWriter.js'
import { convertStatValue, decodeFileMetadata, decodeLogicalType, decodeStatistics, decodeTimeUnit } from './metadata.js'
import { builtInParsers } from './parsers.js'
import { readThriftStruct } from './thrift.js'
import { cursorOver } from './cursor.js'
import type { SchemaElement } from './types.js'

const REQUIRED = 0
const OPTIONAL = 1
const INT32 = 1
const INT64 = 2
const BYTE_ARRAY = 6

function chunk(path: string[], type: number, statistics?: ThriftStructFields): ThriftStructFields {
  return {
    2: i64(4),
    3: struct({
      1: i32(type), 2: i32s([0, 3]), 3: texts(path), 4: i32(1), 5: i64(3), 6: i64(40), 7: i64(30), 9: i64(4),
      ...(statistics && { 12: struct(statistics) }),
    }),
  }
}

// root → a (group: x INT32, y BYTE_ARRAY), b INT64; chunk 3 of each group belongs to the third leaf, b.
const nestedSchema: ThriftStructFields[] = [
  { 4: binary('root'), 5: i32(2) },
  { 3: i32(OPTIONAL), 4: binary('a'), 5: i32(2) },
  { 1: i32(INT32), 3: i32(REQUIRED), 4: binary('x') },
  { 1: i32(BYTE_ARRAY), 3: i32(OPTIONAL), 4: binary('y'), 6: i32(0), 10: struct({ 1: struct({}) }) },
  { 1: i32(INT64), 3: i32(OPTIONAL), 4: binary('b') },
]

const int64Bytes = (value: bigint) => {
  const bytes = new Uint8Array(8)
  new DataView(bytes.buffer).setBigInt64(0, value, true)
  return bytes
}

function nestedFile(extra: ThriftStructFields = {}): ThriftStructFields {
  const group = (rows: number) => ({
    1: structs([
      chunk(['a', 'x'], INT32, { 1: binary([9, 0, 0, 0]), 2: binary([1, 0, 0, 0]), 3: i64(0) }),
      chunk(['a', 'y'], BYTE_ARRAY, { 5: binary('zz'), 6: binary('aa') }),
      chunk(['b'], INT64, { 5: binary(int64Bytes(-5n)), 7: bool(true) }),
    ]),
    2: i64(100), 3: i64(rows), 7: i32(0),
  })
  return {
    1: i32(2), 2: structs(nestedSchema), 3: i64(5), 4: structs([group(3), group(2)]),
    5: structs([{ 1: binary('writer.note'), 2: binary('\uFEFFhello') }]), 6: binary('tabrin test writer'),
    ...extra,
  }
}

const decode = (fields: ThriftStructFields, options?: Parameters<typeof decodeFileMetadata>[1]) =>
  decodeFileMetadata(parquetFileWith(fields).buffer, options)

describe('decodeFileMetadata', () => {
  it('decodes the whole record tree with names, big integers and text', () => {
    const bytes = parquetFileWith(nestedFile())
    const metadata = decodeFileMetadata(bytes.buffer)
    expect(metadata.version).toBe(2)
    expect(metadata.num_rows).toBe(5n)
    expect(metadata.created_by).toBe('tabrin test writer')
    expect(metadata.key_value_metadata).toEqual([{ key: 'writer.note', value: 'hello' }])
    expect(metadata.metadata_length).toBe(bytes.length - 12)
    expect(metadata.schema.map((element) => element.name)).toEqual(['root', 'a', 'x', 'y', 'b'])
    expect(metadata.schema[3]).toEqual({
      type: 'BYTE_ARRAY', repetition_type: 'OPTIONAL', name: 'y', converted_type: 'UTF8', logical_type: { type: 'STRING' },
    })
    expect('type' in metadata.schema[1]).toBe(false)
    expect(metadata.row_groups.map((group) => group.num_rows)).toEqual([3n, 2n])
    const meta = metadata.row_groups[0].columns[0].meta_data
    expect(meta).toMatchObject({
      type: 'INT32', encodings: ['PLAIN', 'RLE'], path_in_schema: ['a', 'x'], codec: 'SNAPPY', num_values: 3n,
      total_uncompressed_size: 40n, total_compressed_size: 30n, data_page_offset: 4n,
    })
    expect(metadata.row_groups[0].columns[0].file_offset).toBe(4n)
  })

  it('converts each chunk statistics with the leaf at its position, not the schema element', () => {
    const { row_groups: groups } = decode(nestedFile())
    for (const group of groups) {
      const [x, y, b] = group.columns.map((column) => column.meta_data?.statistics)
      expect(x).toEqual({ max: 9, min: 1, null_count: 0n })
      expect(y).toEqual({ max_value: 'zz', min_value: 'aa' })
      expect(b).toEqual({ max_value: -5n, is_max_value_exact: true })
    }
  })

  it('puts the caller hooks in place of the built-in ones', () => {
    const { row_groups: groups } = decode(nestedFile(), { parsers: { stringFromBytes: (bytes) => `<${bytes?.length}>` } })
    expect(groups[0].columns[1].meta_data?.statistics?.max_value).toBe('<2>')
  })

  it('decodes a footer after any leading bytes, magic or not', () => {
    const file = parquetFileWith(nestedFile(), new TextEncoder().encode('NOPE and more'))
    expect(decodeFileMetadata(file.buffer).num_rows).toBe(5n)
  })

  it.each([
    ['a byte view instead of a buffer', () => parquetFileWith(nestedFile()), 'parquet expected ArrayBuffer'],
    ['7 bytes', () => new Uint8Array(7).buffer, 'parquet file is too short'],
    ['a wrong magic', () => Uint8Array.from([1, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x41, 0x52, 0x32]).buffer, 'parquet file invalid (footer != PAR1)'],
    ['an overlong metadata length', () => {
      const file = new Uint8Array(100)
      new DataView(file.buffer).setUint32(92, 93, true)
      file.set([0x50, 0x41, 0x52, 0x31], 96)
      return file.buffer
    }, 'parquet metadata length 93 exceeds available buffer 92'],
    ['a map field in the metadata', () => parquetFileWith(Uint8Array.from([0x1b, 0x00])).buffer, 'thrift unhandled type: 11'],
  ])('fails on %s', (_, input, message) => {
    expect(() => decodeFileMetadata(input() as ArrayBuffer)).toThrow(message)
  })

  it.each([
    ['schema', { 2: undefined }],
    ['row_groups', { 4: undefined }],
    ['columns of a row group', { 4: structs([{ 3: i64(1) }]) }],
    ['path_in_schema', { 4: structs([{ 1: structs([{ 3: struct({ 1: i32(INT32) }) }]) }]) }],
    ['a leaf for a chunk with statistics', { 4: structs([{ 1: structs([...new Array(3).fill(chunk(['a', 'x'], INT32)), chunk(['c'], INT32, {})]) }]) }],
    ['a 4-byte DATE statistic', { 2: structs([{ 5: i32(1) }, { 1: i32(INT32), 4: binary('d'), 6: i32(6) }]), 4: structs([{ 1: structs([chunk(['d'], INT32, { 1: binary([1, 2]) })]) }]) }],
    ['a truncated struct', null],
  ] as [string, ThriftStructFields | null][])('fails with an Error without %s', (_, change) => {
    const input = change
      ? parquetFileWith(nestedFile(change))
      : parquetFileWith(encodeStruct(nestedFile()).subarray(0, 40))
    expect(() => decodeFileMetadata(input.buffer)).toThrow(Error)
  })

  it('names the converted types up to INTERVAL only, and counts no leaf without a physical type', () => {
    const metadata = decode(nestedFile({
      2: structs([
        { 4: binary('root'), 5: i32(2) },
        { 1: i32(8), 4: binary('odd'), 6: i32(21) },
        { 1: i32(INT32), 4: binary('n'), 6: i32(22) },
      ]),
      4: structs([{ 1: structs([chunk(['n'], INT32, { 1: binary([7, 0, 0, 0]) })]) }]),
    }))
    expect(metadata.schema[1]).toEqual({ name: 'odd', converted_type: 'INTERVAL' })
    expect(metadata.schema[2]).toEqual({ type: 'INT32', name: 'n' })
    expect(metadata.row_groups[0].columns[0].meta_data?.statistics?.max).toBe(7)
  })

  it('decodes text by WHATWG UTF-8 rules', () => {
    const metadata = decode(nestedFile({ 6: binary([0xef, 0xbb, 0xbf, 0x41, 0xff]) }))
    expect(metadata.created_by).toBe('A\uFFFD')
  })

  describe('the GeoParquet pass', () => {
    const geo = JSON.stringify({ columns: { geom: { encoding: 'WKB' } } })
    const geoFile = (): ThriftStructFields => ({
      ...nestedFile(),
      2: structs([{ 4: binary('root'), 5: i32(1) }, { 1: i32(BYTE_ARRAY), 3: i32(OPTIONAL), 4: binary('geom') }]),
      4: structs([{ 1: structs([chunk(['geom'], BYTE_ARRAY, { 5: binary('POINT') })]) }]),
      5: structs([{ 1: binary('geo'), 2: binary(geo) }]),
    })

    it('marks the named column after converting its statistics by the written types', () => {
      const metadata = decode(geoFile())
      expect(metadata.schema[1].logical_type).toEqual({ type: 'GEOMETRY' })
      expect(metadata.row_groups[0].columns[0].meta_data?.statistics?.max_value).toBe('POINT')
    })

    it('leaves every type as written when turned off', () => {
      expect(decode(geoFile(), { geoparquet: false }).schema[1].logical_type).toBeUndefined()
    })
  })
})

describe('decodeLogicalType and decodeTimeUnit', () => {
  const union = (fields: ThriftStructFields) => readThriftStruct(cursorOver(encodeStruct(fields)))
  const empty = struct({})

  it.each([
    [{ 1: empty }, { type: 'STRING' }],
    [{ 2: empty }, { type: 'MAP' }],
    [{ 3: empty }, { type: 'LIST' }],
    [{ 4: empty }, { type: 'ENUM' }],
    [{ 5: struct({ 1: i32(2), 2: i32(9) }) }, { type: 'DECIMAL', scale: 2, precision: 9 }],
    [{ 6: empty }, { type: 'DATE' }],
    [{ 7: struct({ 1: bool(true), 2: struct({ 1: empty }) }) }, { type: 'TIME', isAdjustedToUTC: true, unit: 'MILLIS' }],
    [{ 8: struct({ 1: bool(false), 2: struct({ 3: empty }) }) }, { type: 'TIMESTAMP', isAdjustedToUTC: false, unit: 'NANOS' }],
    [{ 10: struct({ 1: i32(16), 2: bool(false) }) }, { type: 'INTEGER', bitWidth: 16, isSigned: false }],
    [{ 11: empty }, { type: 'NULL' }],
    [{ 12: empty }, { type: 'JSON' }],
    [{ 13: empty }, { type: 'BSON' }],
    [{ 14: empty }, { type: 'UUID' }],
    [{ 15: empty }, { type: 'FLOAT16' }],
    [{ 16: struct({ 1: i32(1) }) }, { type: 'VARIANT', specification_version: 1 }],
    [{ 17: struct({ 1: binary('OGC:CRS84') }) }, { type: 'GEOMETRY', crs: 'OGC:CRS84' }],
    [{ 18: struct({ 2: i32(4) }) }, { type: 'GEOGRAPHY', algorithm: 'KARNEY' }],
    [{ 3: empty, 1: empty }, { type: 'STRING' }],
    [{ 9: empty }, { field_9: {} }],
    [{}, {}],
  ] as [ThriftStructFields, object][])('%j gives %j', (fields, expected) => {
    expect(decodeLogicalType(union(fields))).toStrictEqual(expected)
  })

  it.each([
    ['a TIMESTAMP without a unit', { 8: struct({ 1: bool(true) }) }],
    ['a TIME whose unit names no known member', { 7: struct({ 2: struct({ 4: empty }) }) }],
  ])('fails on %s', (_, fields) => {
    expect(() => decodeLogicalType(union(fields))).toThrow('parquet time unit required')
  })

  it('reads the units in order', () => {
    expect(decodeTimeUnit(union({ 2: empty, 3: empty }))).toBe('MICROS')
    expect(() => decodeTimeUnit(undefined)).toThrow('parquet time unit required')
  })
})

describe('convertStatValue', () => {
  const leaf = (fields: Partial<SchemaElement>): SchemaElement => ({ name: 'v', ...fields })
  const le = (size: number, write: (view: DataView) => void) => {
    const bytes = new Uint8Array(size)
    write(new DataView(bytes.buffer))
    return bytes
  }
  const at = (millis: number) => new Date(millis)
  const timestamp = (unit: 'MILLIS' | 'MICROS' | 'NANOS') => ({ type: 'TIMESTAMP' as const, unit })
  const int64 = (value: bigint) => le(8, (v) => v.setBigInt64(0, value, true))

  it.each([
    ['BOOLEAN 1', leaf({ type: 'BOOLEAN' }), [1], true],
    ['BOOLEAN empty', leaf({ type: 'BOOLEAN' }), [], false],
    ['BYTE_ARRAY', leaf({ type: 'BYTE_ARRAY', logical_type: { type: 'GEOMETRY' } }), [0x68, 0x69], 'hi'],
    ['FLOAT', leaf({ type: 'FLOAT' }), le(4, (v) => v.setFloat32(0, 1.5, true)), 1.5],
    ['DOUBLE', leaf({ type: 'DOUBLE' }), le(8, (v) => v.setFloat64(0, -2.25, true)), -2.25],
    ['DATE', leaf({ type: 'INT32', converted_type: 'DATE' }), le(4, (v) => v.setInt32(0, -1, true)), at(-86_400_000)],
    ['TIMESTAMP_MILLIS', leaf({ type: 'INT64', converted_type: 'TIMESTAMP_MILLIS' }), int64(1500n), at(1500)],
    ['TIMESTAMP_MICROS', leaf({ type: 'INT64', converted_type: 'TIMESTAMP_MICROS' }), int64(-1500n), at(-2)],
    ['TIMESTAMP NANOS', leaf({ type: 'INT64', logical_type: timestamp('NANOS') }), int64(1_999_999n), at(1)],
    ['TIMESTAMP MICROS', leaf({ type: 'INT64', logical_type: timestamp('MICROS') }), int64(2000n), at(2)],
    ['TIMESTAMP MILLIS', leaf({ type: 'INT64', logical_type: timestamp('MILLIS') }), int64(3n), at(3)],
    ['INT32 DECIMAL keeps the unscaled integer', leaf({ type: 'INT32', converted_type: 'DECIMAL', scale: 2 }), [0x39, 0x30, 0, 0], 12345],
    ['INT64', leaf({ type: 'INT64' }), int64(-(2n ** 63n)), -(2n ** 63n)],
    ['FIXED_LEN_BYTE_ARRAY DECIMAL', leaf({ type: 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL', scale: 2 }), [0x30, 0x39], 123.45],
    ['DECIMAL rounded once, as cells are', leaf({ type: 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL', scale: 4 }), [0x07, 0x5b, 0xcd, 0x15], 12345.6789],
    ['DECIMAL without scale', leaf({ type: 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL' }), [0xff], -1],
    ['FLOAT16', leaf({ type: 'FIXED_LEN_BYTE_ARRAY', logical_type: { type: 'FLOAT16' } }), [0x00, 0x3c], 1],
    ['a FLOAT of the wrong width', leaf({ type: 'FLOAT' }), [1, 2], new Uint8Array([1, 2])],
    ['INT96', leaf({ type: 'INT96' }), [1, 2, 3], new Uint8Array([1, 2, 3])],
  ] as [string, SchemaElement, ArrayLike<number>, unknown][])('%s', (_, element, bytes, expected) => {
    expect(convertStatValue(Uint8Array.from(bytes), element, builtInParsers)).toEqual(expected)
  })

  it('keeps unconverted bytes as views into the footer', () => {
    const footer = new Uint8Array([9, 1, 2, 3])
    const value = convertStatValue(footer.subarray(1), leaf({ type: 'INT96' }), builtInParsers)
    expect((value as Uint8Array).buffer).toBe(footer.buffer)
  })

  it.each([
    ['DATE', leaf({ type: 'INT32', converted_type: 'DATE' }), 3],
    ['TIMESTAMP', leaf({ type: 'INT64', logical_type: timestamp('MICROS') }), 7],
  ] as const)('refuses a %s statistic that is too short', (_, element, length) => {
    expect(() => convertStatValue(new Uint8Array(length), element, builtInParsers)).toThrow(Error)
  })

  it('gives absent for absent bytes and an absent struct', () => {
    expect(convertStatValue(undefined, leaf({ type: 'INT32' }), builtInParsers)).toBeUndefined()
    expect(decodeStatistics(undefined, leaf({ type: 'INT32' }), builtInParsers)).toBeUndefined()
  })
})

describe('damaged footers', () => {
  // A seeded generator keeps the damage the same on every run.
  function random(seed: number): () => number {
    let state = seed
    return () => {
      state = (state * 1_103_515_245 + 12_345) >>> 0
      return state / 2 ** 32
    }
  }

  it.each(['alltypes_tiny_pages.parquet', 'nested_maps.snappy.parquet', 'nested_structs.rust.parquet'])(
    '%s decodes or fails with an Error under byte damage', (name) => {
      const file = fileBytes(parquetTestingPath('data', name))
      const metadataLength = new DataView(file.buffer).getUint32(file.length - 8, true)
      const footerStart = file.length - 8 - metadataLength
      const next = random(metadataLength)
      for (let round = 0; round < 300; round++) {
        const damaged = file.slice(footerStart)
        for (let flips = 1 + Math.floor(next() * 4); flips > 0; flips--) {
          damaged[Math.floor(next() * metadataLength)] = Math.floor(next() * 256)
        }
        try {
          decodeFileMetadata(damaged.buffer)
        } catch (error) {
          expect(error).toBeInstanceOf(Error)
        }
      }
    })
})
