import { describe, expect, it, vi } from 'vitest'
import snappyjs from 'snappyjs'
import {
  concat, dataPageV1, dataPageV2, dictionaryPage, encodings, hybridRuns, lengthPrefixed, pageTypes, plainInt32,
  thriftStruct,
} from '../../../test/pageBytes.js'
import { absentGroupLevel, type ValueList } from '../assemble.js'
import type { ColumnValue } from '../columnValue.js'
import { cursorOver } from '../cursor.js'
import { decodeDataPageV1 } from './dataPage.js'
import { decodePageHeader } from './pageHeader.js'
import { type ChunkPages, readChunkPages } from './pages.js'
import { builtInParsers } from '../parsers.js'
import type { ColumnReadContext, RowGroupPlan } from '../plan.js'
import { schemaPathOf } from '../schema.js'
import type { CompressionCodec, SchemaElement } from '../types.js'

function context(leaf: SchemaElement, parents: SchemaElement[] = [], codec: CompressionCodec = 'UNCOMPRESSED'): ColumnReadContext {
  const schema: SchemaElement[] = [{ name: 'schema', num_children: 1 }, ...parents, leaf]
  const names = [...parents, leaf].map((e) => e.name!)
  return {
    pathInSchema: names, type: leaf.type, element: leaf, schemaPath: schemaPathOf(schema, names), codec, parsers: builtInParsers,
  }
}

const required = context({ name: 'a', type: 'INT32', repetition_type: 'REQUIRED' })
const optional = context({ name: 'a', type: 'INT32', repetition_type: 'OPTIONAL' })
const repeated = context({ name: 'r', type: 'INT32', repetition_type: 'REPEATED' })
const text = context({ name: 's', type: 'BYTE_ARRAY', converted_type: 'UTF8', repetition_type: 'REQUIRED' })

function plan(selectStart: number, selectEnd: number, groupRows: number): RowGroupPlan {
  return { chunks: [], rowGroup: { columns: [] }, groupStart: 0, groupRows, selectStart, selectEnd }
}

const range = (start: number, count: number) => Array.from({ length: count }, (_, i) => start + i)
const flat = (lists: ValueList[]) => lists.flatMap((list) => Array.from(list))

/** Five REQUIRED pages of 100 rows each: row i holds i. */
const requiredChunk = concat(...range(0, 5).map((p) => dataPageV1(plainInt32(range(p * 100, 100)), 100)))
const indexPage = thriftStruct({ 1: pageTypes.INDEX_PAGE, 2: 0, 3: 0 })
const sizelessHeader = thriftStruct({ 1: pageTypes.DATA_PAGE, 2: 4, 5: { 1: 1, 2: encodings.PLAIN } })

/** Rows `selectStart` to `selectEnd` − 1 of a row group of `groupRows` rows (by default, ending with the selection). */
function read(chunk: Uint8Array, ctx: ColumnReadContext, selectStart: number, selectEnd: number, groupRows = selectEnd): ChunkPages {
  const pages = readChunkPages(cursorOver(chunk), plan(selectStart, selectEnd, groupRows), ctx)
  // Small pages are read at once, with no turn of the event loop.
  if (pages instanceof Promise) throw new Error('a chunk of small pages was read in slices')
  return pages
}

describe('readChunkPages', () => {
  it.each([
    ['passes over the pages and entries before the selection', 250, 500],
    ['passes over a page that ends exactly where the selection starts', 100, 500],
    ['stops at the selection end, inside a page', 0, 150],
    ['reads a window inside one page', 120, 130],
  ])('%s', (_name, start, end) => {
    // Anything after the pages the selection needs must stay unread.
    const chunk = end < 500 ? concat(requiredChunk.subarray(0, requiredChunk.length * 2 / 5), indexPage, indexPage) : requiredChunk
    const result = read(chunk, required, start, end, 500)
    expect(result.skipped).toBe(start)
    expect(flat(result.data)).toEqual(range(start, end - start))
  })

  it('skips DATA_PAGE_V2 pages by their row count without decompressing them', () => {
    const garbage = new Uint8Array([0xff, 0xff, 0xff])
    const page = (p: number, stored?: Uint8Array) => dataPageV2({
      numValues: 100, numRows: 100, values: plainInt32(range(p * 100, 100)), storedValues: stored,
    })
    const values = (p: number) => snappyjs.compress(plainInt32(range(p * 100, 100)))
    const chunk = concat(page(0, garbage), page(1, garbage), page(2, values(2)), page(3, values(3)))
    const result = read(chunk, { ...required, codec: 'SNAPPY' }, 250, 400)
    expect(result.skipped).toBe(250)
    expect(flat(result.data)).toEqual(range(250, 150))
  })

  it('reads every page of a repeated column, whatever the selection', () => {
    const page = (p: number) => dataPageV1(concat(
      lengthPrefixed(hybridRuns(range(0, 100).map(() => 0), 1)),
      lengthPrefixed(hybridRuns(range(0, 100).map(() => 1), 1)),
      plainInt32(range(p * 100, 100)),
    ), 100)
    const result = read(concat(page(0), page(1), page(2), page(3)), repeated, 250, 300, 400)
    expect(result.skipped).toBe(0)
    expect(result.data).toHaveLength(1)
    expect(result.data[0]).toHaveLength(400)
    expect(result.data[0][399]).toEqual([399])
  })

  it('extends one list over the pages of an OPTIONAL column', () => {
    const page = (defs: number[], values: number[]) =>
      dataPageV1(concat(lengthPrefixed(hybridRuns(defs, 1)), plainInt32(values)), defs.length)
    const result = read(concat(page([1, 0], [7]), page([1, 1], [8, 9]), page([0, 0, 1], [10])), optional, 0, 7)
    expect(result.data).toEqual([[7, null, 8, 9, null, null, 10]])
  })

  it('reads the dictionary once and maps every dictionary page through it', () => {
    const words = ['x', 'yy', 'zzz']
    const encoder = new TextEncoder()
    const dictionary = concat(...words.map((w) => lengthPrefixed(encoder.encode(w))))
    const indices = (values: number[]) => dataPageV1(concat(new Uint8Array([2]), hybridRuns(values, 2)), values.length, encodings.RLE_DICTIONARY)
    const stringFromBytes = vi.fn(builtInParsers.stringFromBytes)
    const ctx = { ...text, parsers: { ...builtInParsers, stringFromBytes } }
    const result = read(concat(dictionaryPage(dictionary, 3), indices([2, 0]), indices([1]), indices([2, 2])), ctx, 0, 5)
    expect(flat(result.data)).toEqual(['zzz', 'x', 'yy', 'zzz', 'zzz'])
    expect(stringFromBytes).toHaveBeenCalledTimes(3)
  })

  it('ignores one stray byte after the last page and a wrong crc', () => {
    const page = dataPageV1(plainInt32([1, 2]), 2, encodings.PLAIN, { 4: 12345 })
    expect(flat(read(concat(page, new Uint8Array([0])), required, 0, 2).data)).toEqual([1, 2])
  })

  it('reads a values section stored as is when is_compressed is false, and decompresses it otherwise', () => {
    const values = plainInt32([4, 5])
    const asStored = dataPageV2({ numValues: 2, numRows: 2, values, isCompressed: false })
    const compressed = dataPageV2({ numValues: 2, numRows: 2, values, storedValues: snappyjs.compress(values) })
    const ctx = { ...required, codec: 'SNAPPY' as const }
    expect(flat(read(concat(asStored, compressed), ctx, 0, 4).data)).toEqual([4, 5, 4, 5])
  })

  it('decompresses a DATA_PAGE_V2 values section after the levels, to the size left for it', () => {
    const ctx = context({ name: 'e', type: 'INT32', repetition_type: 'OPTIONAL' }, [
      { name: 'l', repetition_type: 'OPTIONAL', num_children: 1, converted_type: 'LIST' },
      { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
    ])
    const rep = new Uint8Array([2, 0, 0]) // one RLE run of a single 0, padded to 3 bytes
    const def = new Uint8Array([2, 3, 0, 0, 0])
    const seen: [number, number][] = []
    const compressors = {
      SNAPPY: (input: Uint8Array, size: number) => {
        seen.push([input.byteOffset, size])
        return concat(plainInt32([42]), new Uint8Array(size - 4))
      },
    }
    const header = thriftStruct({
      1: pageTypes.DATA_PAGE_V2, 2: 100, 3: 20,
      8: { 1: 1, 2: 0, 3: 1, 4: encodings.PLAIN, 5: 5, 6: 3 },
    })
    const chunk = concat(header, rep, def, new Uint8Array(12))
    const result = read(chunk, { ...ctx, codec: 'SNAPPY', compressors }, 0, 1)
    expect(seen).toEqual([[header.length + 8, 92]])
    expect(result.data).toEqual([[[42]]])
  })

  it.each<[string, Uint8Array, ColumnReadContext, string | RegExp]>([
    ['a DATA_PAGE without its header', thriftStruct({ 1: pageTypes.DATA_PAGE, 2: 0, 3: 0 }), required,
      'parquet data page header is undefined'],
    ['a DATA_PAGE_V2 without its header', thriftStruct({ 1: pageTypes.DATA_PAGE_V2, 2: 0, 3: 0 }), required,
      'parquet data page header v2 is undefined'],
    ['a dictionary page without its header', thriftStruct({ 1: pageTypes.DICTIONARY_PAGE, 2: 0, 3: 0 }), required,
      'parquet dictionary page header is undefined'],
    ['an INDEX_PAGE', indexPage, required, 'parquet unsupported page type: INDEX_PAGE'],
    ['a page type without a name', thriftStruct({ 1: 9, 2: 0, 3: 0 }), required, 'parquet unsupported page type: undefined'],
    ['a DATA_PAGE encoded DELTA_BYTE_ARRAY', dataPageV1(new Uint8Array(8), 1, encodings.DELTA_BYTE_ARRAY), text,
      'parquet unsupported encoding: DELTA_BYTE_ARRAY'],
    ['a DATA_PAGE encoded BIT_PACKED', dataPageV1(new Uint8Array(8), 1, encodings.BIT_PACKED), required,
      'parquet unsupported encoding: BIT_PACKED'],
    ['a page reaching past its chunk', dataPageV1(plainInt32([1, 2]), 2).subarray(0, -4), required, /past the end/],
    ['a page header without its compressed size', concat(sizelessHeader, plainInt32([1])), required,
      `parquet page at offset ${sizelessHeader.length} has no compressed_page_size`],
    ['a ZSTD chunk', dataPageV1(plainInt32([1]), 1), { ...required, codec: 'ZSTD' }, 'parquet unsupported compression codec: ZSTD'],
    ['a SNAPPY page claiming a huge size', concat(thriftStruct({
      1: pageTypes.DATA_PAGE, 2: 2_000_000_000, 3: 2, 5: { 1: 1, 2: encodings.PLAIN },
    }), new Uint8Array([0, 0])), { ...required, codec: 'SNAPPY' }, 'missing eof marker'],
    ['a page claiming a huge entry count', dataPageV1(new Uint8Array(4), 2 ** 30), optional, /out of range/],
  ])('fails on %s', async (_name, chunk, ctx, message) => {
    // A page claiming a large size is read in slices: its fault comes as a rejection.
    await expect(Promise.resolve().then(() => readChunkPages(cursorOver(chunk), plan(0, 10, 10), ctx))).rejects.toThrow(message)
  })

  // An OPTIONAL list of OPTIONAL ints (maximum definition level 3): [7], null, [], [null, 8].
  it.each([
    ['right', 3],
    ['too low, as some writers leave it', 1],
    ['too high', 5],
  ])('counts a DATA_PAGE_V2\'s values by its definition levels when num_nulls is %s', (_name, numNulls) => {
    const ctx = context({ name: 'e', type: 'INT32', repetition_type: 'OPTIONAL' }, [
      { name: 'l', repetition_type: 'OPTIONAL', num_children: 1, converted_type: 'LIST' },
      { name: 'list', repetition_type: 'REPEATED', num_children: 1 },
    ])
    const page = dataPageV2({
      numValues: 5, numNulls, numRows: 4,
      repLevels: hybridRuns([0, 0, 0, 0, 1], 1), defLevels: hybridRuns([3, 0, 1, 2, 3], 2), values: plainInt32([7, 8]),
    })
    // Levels as assembled, before the list's node is built: the null list is marked with its depth, 1.
    const [entries] = read(page, ctx, 0, 4).data as ValueList[]
    expect(Array.from(entries, (entry) => absentGroupLevel(entry) ?? entry)).toEqual([[7], 1, [], [null, 8]])
  })

  it('decodes DELTA_BYTE_ARRAY in a DATA_PAGE_V2', () => {
    // Prefix lengths 0, 1 and suffix lengths 2, 1 as DELTA_BINARY_PACKED, then the suffixes "ab" and "c".
    const deltas = (first: number, second: number) => {
      const zigzag = (v: number) => (v << 1) ^ (v >> 31)
      return new Uint8Array([128, 1, 4, 2, zigzag(first), zigzag(second - first), 0, 0, 0, 0])
    }
    const values = concat(deltas(0, 1), deltas(2, 1), new TextEncoder().encode('abc'))
    const page = dataPageV2({ numValues: 2, numRows: 2, encoding: encodings.DELTA_BYTE_ARRAY, values })
    expect(flat(read(page, text, 0, 2).data)).toEqual(['ab', 'ac'])
  })
})

describe('readChunkPages over a window of a page', () => {
  const n = 40
  const defs = range(0, n).map((i) => (i % 3 === 1 ? 0 : 1))
  const present = defs.filter((d) => d === 1).length
  const encoder = new TextEncoder()
  const words = range(0, n).map((i) => `w${i}${'é'.repeat(i % 4)}`)
  const bool = context({ name: 'b', type: 'BOOLEAN', repetition_type: 'REQUIRED' })
  const optionalText = context({ name: 's', type: 'BYTE_ARRAY', converted_type: 'UTF8', repetition_type: 'OPTIONAL' })
  const int64 = context({ name: 'l', type: 'INT64', repetition_type: 'OPTIONAL' })
  const indices = range(0, present).map((i) => (i * 7) % 5)
  const dictionary = dictionaryPage(concat(...range(0, 5).map((i) => lengthPrefixed(encoder.encode(`d${i}`)))), 5)
  const defRuns = lengthPrefixed(hybridRuns(defs, 1))
  const int64s = new Uint8Array(new BigInt64Array(range(0, present).map((i) => BigInt(i) * 10_000_000_000n)).buffer)
  const bits = new Uint8Array(Math.ceil(n / 8))
  for (let i = 0; i < n; i++) if (i % 5 < 2) bits[i >> 3] |= 1 << (i & 7)

  it.each<[string, Uint8Array, ColumnReadContext]>([
    ['OPTIONAL INT32 with nulls, DATA_PAGE', dataPageV1(concat(defRuns, plainInt32(range(100, present))), n), optional],
    ['OPTIONAL INT64 with nulls, DATA_PAGE', dataPageV1(concat(defRuns, int64s), n), int64],
    ['REQUIRED texts, DATA_PAGE', dataPageV1(concat(...words.map((w) => lengthPrefixed(encoder.encode(w)))), n), text],
    ['OPTIONAL dictionary texts, DATA_PAGE', concat(dictionary,
      dataPageV1(concat(defRuns, new Uint8Array([3]), hybridRuns(indices, 3)), n, encodings.RLE_DICTIONARY)), optionalText],
    ['RLE booleans, DATA_PAGE', dataPageV1(lengthPrefixed(hybridRuns(range(0, n).map((i) => i % 3 & 1), 1)), n, encodings.RLE), bool],
    ['PLAIN booleans, DATA_PAGE', dataPageV1(bits, n), bool],
    ['OPTIONAL INT32 with nulls, DATA_PAGE_V2', dataPageV2({
      numValues: n, numRows: n, numNulls: n - present, defLevels: hybridRuns(defs, 1), values: plainInt32(range(100, present)),
    }), optional],
    ['OPTIONAL dictionary texts, DATA_PAGE_V2', concat(dictionary, dataPageV2({
      numValues: n, numRows: n, numNulls: n - present, encoding: encodings.RLE_DICTIONARY, defLevels: hybridRuns(defs, 1),
      values: concat(new Uint8Array([3]), hybridRuns(indices, 3)),
    })), optionalText],
    ['RLE booleans, DATA_PAGE_V2', dataPageV2({
      numValues: n, numRows: n, encoding: encodings.RLE, values: lengthPrefixed(hybridRuns(range(0, n).map((i) => i & 1), 1)),
    }), bool],
  ])('%s: each window is the slice of the whole page', (_name, chunk, ctx) => {
    const whole = flat(read(chunk, ctx, 0, n).data)
    expect(whole).toHaveLength(n)
    for (const [start, end] of [[0, 1], [1, 2], [3, 9], [10, 40], [39, 40], [0, 39]]) {
      const result = read(chunk, ctx, start, end, n)
      expect(result.skipped).toBe(start)
      expect(flat(result.data)).toEqual(whole.slice(start, end))
    }
  })

  // 20,000 INT32 values in a long period, so the stored page's first half holds its first values.
  const values = range(0, 20_000).map((i) => Math.imul(i % 1013, 2_654_435_761) | 0)
  const body = plainInt32(values)
  const snappyPage = (stored: Uint8Array) => concat(thriftStruct({
    1: pageTypes.DATA_PAGE, 2: body.length, 3: stored.length, 5: { 1: values.length, 2: encodings.PLAIN, 3: encodings.RLE, 4: encodings.RLE },
  }), stored)
  const compressed = snappyjs.compress(body)
  const snappyRequired = { ...required, codec: 'SNAPPY' as const }

  it('decompresses a page no further than the window needs: a corrupt tail does not reach its first rows', () => {
    const cut = snappyPage(compressed.subarray(0, compressed.length >> 1))
    expect(flat(read(cut, snappyRequired, 0, 500, values.length).data)).toEqual(values.slice(0, 500))
    expect(flat(read(cut, snappyRequired, 700, 800, values.length).data)).toEqual(values.slice(700, 800))
    expect(() => read(cut, snappyRequired, 0, values.length)).toThrow()
  })

  it('reports a fault that lies in the bytes a window needs as the whole read does', () => {
    const short = snappyPage(compressed.subarray(0, 64))
    const message = (() => {
      try {
        read(short, snappyRequired, 0, values.length)
      } catch (error) {
        return (error as Error).message
      }
      return 'rows'
    })()
    expect(message).not.toBe('rows')
    expect(() => read(short, snappyRequired, 0, 500, values.length)).toThrow(message)
    expect(() => read(short, snappyRequired, 19_000, 19_010, values.length)).toThrow(message)
  })
})

describe('readChunkPages over Snappy pages read one after another', () => {
  const snappyV1 = (body: Uint8Array, numValues: number, encoding: number = encodings.PLAIN) => concat(thriftStruct({
    1: pageTypes.DATA_PAGE, 2: body.length, 3: snappyjs.compress(body).length, 5: { 1: numValues, 2: encoding, 3: encodings.RLE, 4: encodings.RLE },
  }), snappyjs.compress(body))
  const n = 300
  const encoder = new TextEncoder()
  const defs = range(0, n).map((i) => (i % 7 === 3 ? 0 : 1))
  const present = defs.filter((d) => d === 1).length
  const optionalOf = (leaf: SchemaElement) => context({ ...leaf, repetition_type: 'OPTIONAL' }, [], 'SNAPPY')
  const chunks: [string, Uint8Array, ColumnReadContext][] = [
    ['REQUIRED INT32', snappyV1(plainInt32(range(1000, n)), n), { ...required, codec: 'SNAPPY' }],
    ['OPTIONAL INT32', snappyV1(concat(lengthPrefixed(hybridRuns(defs, 1)), plainInt32(range(5000, present))), n),
      optionalOf({ name: 'a', type: 'INT32' })],
    ['OPTIONAL texts', snappyV1(concat(lengthPrefixed(hybridRuns(defs, 1)),
      ...range(0, present).map((i) => lengthPrefixed(encoder.encode(`t${i}`)))), n), optionalOf({ name: 's', type: 'BYTE_ARRAY', converted_type: 'UTF8' })],
    // Six runs of 50 levels of 1 take 12 bytes, so the values start 8-byte aligned and are viewed in place.
    ['OPTIONAL DOUBLE without nulls', snappyV1(concat(lengthPrefixed(concat(...range(0, 6).map(() => new Uint8Array([100, 1])))),
      new Uint8Array(new Float64Array(range(0, n).map((i) => i / 4)).buffer)), n), optionalOf({ name: 'd', type: 'DOUBLE' })],
    // The values after these levels lie off an 8-byte boundary, so they are read from an aligned copy.
    ['OPTIONAL DOUBLE with nulls', snappyV1(concat(lengthPrefixed(hybridRuns(defs, 1)),
      new Uint8Array(new Float64Array(range(0, present).map((i) => i / 8)).buffer)), n), optionalOf({ name: 'd', type: 'DOUBLE' })],
    ['REQUIRED bytes', snappyV1(concat(...range(0, n).map((i) => lengthPrefixed(new Uint8Array([i & 255, 7])))), n),
      context({ name: 'b', type: 'BYTE_ARRAY', repetition_type: 'REQUIRED' }, [], 'SNAPPY')],
  ]

  it('keeps every chunk\'s values as they were read, whatever is read after it', () => {
    expect((4 + hybridRuns(defs, 1).length) % 8).not.toBe(0)
    const snapshot = (lists: ValueList[]) => JSON.stringify(flat(lists), (_key, v) => (v instanceof Uint8Array ? Array.from(v) : v))
    const firstReads = chunks.map(([, chunk, ctx]) => read(chunk, ctx, 0, n).data)
    const seen = firstReads.map(snapshot)
    for (const [, chunk, ctx] of [...chunks].reverse()) read(chunk, ctx, 0, n)
    expect(firstReads.map(snapshot)).toEqual(seen)
    expect(flat(firstReads[0])).toEqual(range(1000, n))
    expect(flat(firstReads[1]).filter((value) => value !== null)).toEqual(range(5000, present))
  })

  it('writes the same entries into a target, which no later read, direct or not, changes', () => {
    const snapshot = (list: unknown[]) => JSON.stringify(list, (_key, v) => (v instanceof Uint8Array ? Array.from(v) : v))
    const expected = chunks.map(([, chunk, ctx]) => snapshot(['kept', ...flat(read(chunk, ctx, 0, n).data)]))
    const lists = chunks.map(([, chunk, ctx]): ColumnValue[] => {
      const list: ColumnValue[] = ['kept']
      const pages = readChunkPages(cursorOver(chunk), plan(0, n, n), ctx, { list, at: 1, first: 0, end: n })
      expect(pages).toEqual({ data: [], skipped: 0, direct: true })
      return list
    })
    expect(lists.map(snapshot)).toEqual(expected)
    for (const [, chunk, ctx] of [...chunks].reverse()) {
      read(chunk, ctx, 0, n)
      readChunkPages(cursorOver(chunk), plan(0, n, n), ctx, { list: [], at: 0, first: 0, end: n })
    }
    expect(lists.map(snapshot)).toEqual(expected)
  })
})

describe('decodeDataPageV1', () => {
  it('empties the definition levels when no entry is below the maximum', () => {
    const body = concat(lengthPrefixed(hybridRuns([1, 1, 1], 1)), plainInt32([1, 2, 3]))
    const page = decodeDataPageV1(body, { num_values: 3, encoding: 'PLAIN' }, optional)
    expect(page.definitionLevels).toHaveLength(0)
    expect(Array.from(page.dataPage as Int32Array)).toEqual([1, 2, 3])
  })

  const rleRun = (count: number, value: number) => new Uint8Array([count << 1, value])
  it.each([
    ['one run of the maximum over more entries than the page has', lengthPrefixed(rleRun(5, 1)), [1, 2, 3]],
    ['one run of 0, all nulls', lengthPrefixed(rleRun(3, 0)), [null, null, null]],
    ['a first run shorter than the page', lengthPrefixed(concat(rleRun(2, 1), rleRun(1, 0))), [1, 2, null]],
    ['bit-packed levels', lengthPrefixed(new Uint8Array([3, 0b011])), [1, 2, null]],
    ['a length prefix longer than the levels, which the values then start after', concat(
      new Uint8Array([4, 0, 0, 0]), rleRun(3, 1), new Uint8Array([0, 0])), [1, 2, 3]],
  ])('places the values by %s', (_, levels, expected) => {
    const body = concat(levels, plainInt32([1, 2, 3]))
    const page = decodeDataPageV1(body, { num_values: 3, encoding: 'PLAIN' }, optional)
    const values = Array.from(page.dataPage as Int32Array)
    const levelsOf = page.definitionLevels.length > 0 ? Array.from(page.definitionLevels) : [1, 1, 1]
    let next = 0
    expect(levelsOf.map((level) => (level === 1 ? values[next++] : null))).toEqual(expected)
  })

  it.each([
    ['a run value past the length prefix', concat(new Uint8Array([1, 0, 0, 0]), rleRun(3, 1))],
    ['no bytes after the length prefix', new Uint8Array([0, 0, 0, 0])],
    ['a cut length prefix', new Uint8Array([3, 0])],
  ])('fails levels with %s', (_, levels) => {
    expect(() => decodeDataPageV1(levels, { num_values: 3, encoding: 'PLAIN' }, optional)).toThrow(/parquet/)
  })

  it('reads RLE booleans with a length prefix', () => {
    const ctx = context({ name: 'b', type: 'BOOLEAN', repetition_type: 'REQUIRED' })
    const body = lengthPrefixed(hybridRuns([1, 0, 1], 1))
    expect(decodeDataPageV1(body, { num_values: 3, encoding: 'RLE' }, ctx).dataPage).toEqual([true, false, true])
  })

  it('gives all-zero indices for a bit width of 0 without reading further', () => {
    const page = decodeDataPageV1(new Uint8Array([0]), { num_values: 3, encoding: 'RLE_DICTIONARY' }, required)
    expect(Array.from(page.dataPage as Uint32Array)).toEqual([0, 0, 0])
  })
})

describe('decodePageHeader', () => {
  it('names the page type and encodings, and takes an absent is_compressed as true', () => {
    const bytes = thriftStruct({ 1: pageTypes.DATA_PAGE_V2, 2: 10, 3: 8, 8: { 1: 3, 2: 1, 3: 3, 4: encodings.RLE_DICTIONARY, 5: 2, 6: 0 } })
    const cursor = cursorOver(bytes)
    expect(decodePageHeader(cursor)).toEqual({
      type: 'DATA_PAGE_V2', uncompressed_page_size: 10, compressed_page_size: 8,
      data_page_header_v2: {
        num_values: 3, num_nulls: 1, num_rows: 3, encoding: 'RLE_DICTIONARY',
        definition_levels_byte_length: 2, repetition_levels_byte_length: 0, is_compressed: true,
      },
    })
    expect(cursor.offset).toBe(bytes.length)
  })
})
