import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import snappyjs from 'snappyjs'
import { encodeDelta } from '../../../test/deltaEncoder.js'
import {
  concat, dataPageV1, dataPageV2, dictionaryPage, encodings, hybridRuns, lengthPrefixed, pageTypes, plainInt32, thriftStruct,
} from '../../../test/pageBytes.js'
import type { ColumnValue } from '../columnValue.js'
import { cursorOver } from '../cursor.js'
import type { FlatTarget } from './directWrites.js'
import { pageSlicing } from './largePages.js'
import { readChunkPages } from './pages.js'
import { builtInParsers } from '../parsers.js'
import type { ColumnReadContext, RowGroupPlan } from '../plan.js'
import { schemaPathOf } from '../schema.js'
import type { CompressionCodec, SchemaElement } from '../types.js'

function context(leaf: SchemaElement, codec: CompressionCodec = 'SNAPPY'): ColumnReadContext {
  const schema: SchemaElement[] = [{ name: 'schema', num_children: 1 }, leaf]
  return {
    pathInSchema: [leaf.name!], type: leaf.type, element: leaf, schemaPath: schemaPathOf(schema, [leaf.name!]), codec,
    parsers: builtInParsers,
  }
}

const encoder = new TextEncoder()
const requiredText = context({ name: 's', type: 'BYTE_ARRAY', converted_type: 'UTF8', repetition_type: 'REQUIRED' })
const optionalText = context({ name: 's', type: 'BYTE_ARRAY', converted_type: 'UTF8', repetition_type: 'OPTIONAL' })
const requiredBytes = context({ name: 'b', type: 'BYTE_ARRAY', repetition_type: 'REQUIRED' })
const requiredInt = context({ name: 'a', type: 'INT32', repetition_type: 'REQUIRED' })

const plainTexts = (values: string[]) => concat(...values.map((value) => lengthPrefixed(encoder.encode(value))))
const snappyV1 = (body: Uint8Array, numValues: number, encoding: number = encodings.PLAIN) => concat(thriftStruct({
  1: pageTypes.DATA_PAGE, 2: body.length, 3: snappyjs.compress(body).length,
  5: { 1: numValues, 2: encoding, 3: encodings.RLE, 4: encodings.RLE },
}), snappyjs.compress(body))
const snappyDictionary = (body: Uint8Array, numValues: number) => concat(thriftStruct({
  1: pageTypes.DICTIONARY_PAGE, 2: body.length, 3: snappyjs.compress(body).length, 7: { 1: numValues, 2: encodings.PLAIN },
}), snappyjs.compress(body))

// Texts whose bytes cross the slices of the tests' sizes: long ones, multi-byte characters, invalid bytes.
const long = 'abcdefghijklmnopqrstuvwxyz012345'.repeat(20)
const texts = ['short 0', long, 'é€😀'.repeat(30), '', 'short 4', `${long}é`]
const withInvalid = concat(lengthPrefixed(new Uint8Array([...encoder.encode(long), 0xe2, 0x82, 0xff, ...encoder.encode(long)])))
const defs = [1, 0, 1, 1, 0, 1, 1, 1]
const present = texts.slice(0, defs.filter((d) => d === 1).length)

const chunks: [string, Uint8Array, ColumnReadContext, number][] = [
  ['REQUIRED texts, DATA_PAGE', snappyV1(plainTexts(texts), texts.length), requiredText, texts.length],
  ['REQUIRED texts over two pages', concat(snappyV1(plainTexts(texts), texts.length), snappyV1(plainTexts(texts), texts.length)),
    requiredText, 2 * texts.length],
  ['a text with invalid bytes', snappyV1(withInvalid, 1), requiredText, 1],
  ['OPTIONAL texts with nulls, DATA_PAGE', snappyV1(concat(lengthPrefixed(hybridRuns(defs, 1)), plainTexts(present)), defs.length),
    optionalText, defs.length],
  ['OPTIONAL texts with nulls, compressed DATA_PAGE_V2', dataPageV2({
    numValues: defs.length, numNulls: 2, numRows: defs.length, defLevels: hybridRuns(defs, 1), values: plainTexts(present),
    storedValues: snappyjs.compress(plainTexts(present)), isCompressed: true,
  }), optionalText, defs.length],
  ['REQUIRED texts, uncompressed DATA_PAGE_V2', dataPageV2({
    numValues: texts.length, numRows: texts.length, values: plainTexts(texts), isCompressed: false,
  }), requiredText, texts.length],
  ['texts of an UNCOMPRESSED chunk', dataPageV1(plainTexts(texts), texts.length), { ...requiredText, codec: 'UNCOMPRESSED' }, texts.length],
  ['a text dictionary and its indices', concat(snappyDictionary(plainTexts(texts), texts.length),
    snappyV1(concat(new Uint8Array([3]), hybridRuns([5, 0, 1, 1, 2, 3, 4, 5], 3)), 8, encodings.RLE_DICTIONARY)), requiredText, 8],
  ['an UNCOMPRESSED text dictionary', concat(dictionaryPage(plainTexts(texts), texts.length),
    dataPageV1(concat(new Uint8Array([3]), hybridRuns([1, 1, 0], 3)), 3, encodings.RLE_DICTIONARY)), { ...requiredText, codec: 'UNCOMPRESSED' }, 3],
  ['DELTA_LENGTH_BYTE_ARRAY texts', snappyV1(concat(
    new Uint8Array(encodeDelta(texts.map((value) => encoder.encode(value).length))), ...texts.map((value) => encoder.encode(value)),
  ), texts.length, encodings.DELTA_LENGTH_BYTE_ARRAY), requiredText, texts.length],
  ['unannotated bytes', snappyV1(plainTexts(texts), texts.length), requiredBytes, texts.length],
  ['bytes kept as bytes', snappyV1(plainTexts(texts), texts.length), { ...requiredBytes, utf8: false }, texts.length],
  ['INT32 values', snappyV1(plainInt32(Array.from({ length: 300 }, (_, i) => i * 7)), 300), requiredInt, 300],
]

function plan(selectStart: number, selectEnd: number, groupRows: number): RowGroupPlan {
  return { chunks: [], rowGroup: { columns: [] }, groupStart: 0, groupRows, selectStart, selectEnd }
}

/** The rows `first` to `end` − 1 of a chunk of `rows`, as lists or written into a target, as plain values. */
async function rowsOf(chunk: Uint8Array, ctx: ColumnReadContext, rows: number, first: number, end: number, direct: boolean) {
  const list: ColumnValue[] = ['kept']
  const target: FlatTarget | undefined = direct ? { list, at: 1, first, end } : undefined
  const pages = await readChunkPages(cursorOver(chunk), plan(first, end, rows), ctx, target)
  const values = direct ? list : [pages.skipped, ...pages.data.flatMap((data) => Array.from(data))]
  return values.map((value) => (value instanceof Uint8Array ? [...value] : value))
}

const defaults = { ...pageSlicing }
// Slices that end inside the texts' characters and Snappy's elements.
const small = { largePageBytes: 64, sliceBytes: 47 }

describe('a large page read in slices', () => {
  afterEach(() => Object.assign(pageSlicing, defaults))

  it.each(chunks)('gives %s as a read at once gives them, whole, over a window and into a target', async (_, chunk, ctx, rows) => {
    for (const [first, end] of [[0, rows], [1, rows], [0, Math.max(rows - 1, 1)]]) {
      for (const direct of [false, true]) {
        const atOnce = await rowsOf(chunk, ctx, rows, first, end, direct)
        Object.assign(pageSlicing, small)
        expect(await rowsOf(chunk, ctx, rows, first, end, direct)).toEqual(atOnce)
        Object.assign(pageSlicing, defaults)
      }
    }
  })

  it('yields to the event loop while it decodes, and reads small pages at once', async () => {
    const chunk = snappyV1(plainTexts(texts), texts.length)
    Object.assign(pageSlicing, small)
    let ticks = 0
    const tick = () => {
      ticks++
      if (ticks < 1000) setTimeout(tick, 0)
    }
    setTimeout(tick, 0)
    await readChunkPages(cursorOver(chunk), plan(0, texts.length, texts.length), requiredText)
    expect(ticks).toBeGreaterThan(1)
    ticks = 1000
    Object.assign(pageSlicing, defaults)
    expect(readChunkPages(cursorOver(chunk), plan(0, texts.length, texts.length), requiredText)).not.toBeInstanceOf(Promise)
  })

  it('gives each of several chunks read at once its own values while their slices interleave', async () => {
    const reads = chunks.slice(0, 6)
    const readAll = () => Promise.all(reads.flatMap(([, chunk, ctx, rows]) =>
      [rowsOf(chunk, ctx, rows, 0, rows, false), rowsOf(chunk, ctx, rows, 0, rows, true)]))
    const atOnce = await readAll()
    Object.assign(pageSlicing, small)
    expect(await readAll()).toEqual(atOnce)
  })
})

describe('a damaged large page', () => {
  beforeEach(() => Object.assign(pageSlicing, small))
  afterEach(() => Object.assign(pageSlicing, defaults))

  const body = plainTexts(texts)
  const compressed = snappyjs.compress(body)
  const header = (stored: number, size = body.length) => thriftStruct({
    1: pageTypes.DATA_PAGE, 2: size, 3: stored, 5: { 1: texts.length, 2: encodings.PLAIN, 3: encodings.RLE, 4: encodings.RLE },
  })
  const cut = compressed.subarray(0, compressed.length >> 1)
  it.each<[string, Uint8Array, ColumnReadContext]>([
    ['a Snappy page cut short', concat(header(cut.length), cut), requiredText],
    ['a Snappy page claiming more bytes than it holds', concat(header(compressed.length, body.length + 10), compressed), requiredText],
    ['a Snappy page claiming a size it cannot reach', concat(header(compressed.length, 2_000_000_000), compressed), requiredText],
    ['a page of a codec not read', concat(header(compressed.length), compressed), { ...requiredText, codec: 'ZSTD' }],
    ['a value reaching past its page', snappyV1(concat(body, new Uint8Array([200, 0, 0, 0, 1])), texts.length + 1), requiredText],
    ['a compressed DATA_PAGE_V2 whose levels reach past it', dataPageV2({
      numValues: 8, numRows: 8, defLevels: new Uint8Array(900), values: body, storedValues: compressed, isCompressed: true,
    }).subarray(0, 700), optionalText],
  ])('fails on %s with the message a read at once gives', async (_, chunk, ctx) => {
    const read = () => Promise.resolve().then(() => readChunkPages(cursorOver(chunk), plan(0, 10, 10), ctx))
    Object.assign(pageSlicing, defaults)
    const message = await read().then(() => 'read', (error: Error) => error.message)
    expect(message).not.toBe('read')
    Object.assign(pageSlicing, small)
    await expect(read()).rejects.toThrow(message)
  })
})
