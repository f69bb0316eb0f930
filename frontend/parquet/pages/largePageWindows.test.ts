import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import snappyjs from 'snappyjs'
import { countingSource, fileBytes } from '../../../test/bytes.js'
import { fixturePath } from '../../../test/files.js'
import { messageTicks } from '../../../test/eventLoopTicks.js'
import { concat, dataPageV2, encodings, lengthPrefixed, pageTypes, thriftStruct } from '../../../test/pageBytes.js'
import type { ColumnValue } from '../columnValue.js'
import * as convert from '../convert.js'
import { cursorOver } from '../cursor.js'
import type { FlatTarget } from './directWrites.js'
import { readFooterMetadata } from '../footer.js'
import { nextReadOrder, pageSlicing, yieldByMessage } from './largePages.js'
import { readChunkPages } from './pages.js'
import { builtInParsers } from '../parsers.js'
import type { ColumnReadContext, RowGroupPlan } from '../plan.js'
import { readParquetRows, type RowArray } from '../read.js'
import { readParquetColumns } from '../readColumns.js'
import { schemaPathOf } from '../schema.js'
import type * as snappy from '../snappy.js'
import type { SchemaElement } from '../types.js'

// Every text the page decoders make, counted where they ask the converter for them, and the most
// bytes of a page decompressed, where the page reader asks the Snappy decoder for them.
const made = vi.hoisted(() => ({ texts: 0, bytes: 0 }))
vi.mock('../snappy.js', async (importOriginal) => {
  const original = await importOriginal<typeof snappy>()
  const out = (bytes: number) => { made.bytes = Math.max(made.bytes, bytes) }
  return {
    ...original,
    inflateSnappy: (input: Uint8Array, size: number) => {
      out(size)
      return original.inflateSnappy(input, size)
    },
    inflateSnappyInto: (input: Uint8Array, output: Uint8Array) => {
      out(output.length)
      return original.inflateSnappyInto(input, output)
    },
    snappyThrough: (prefix: snappy.SnappyPrefix, want: number, room?: number) => {
      const through = original.snappyThrough(prefix, want, room)
      out(prefix.produced)
      return through
    },
    snappyOnward: (prefix: snappy.SnappyPrefix, want: number) => {
      original.snappyOnward(prefix, want)
      out(prefix.produced)
    },
  }
})
vi.mock('../convert.js', async (importOriginal) => {
  const original = await importOriginal<typeof convert>()
  return {
    ...original,
    plainTexts: (cursor: Parameters<typeof original.plainTexts>[0], count: number) => {
      made.texts += count
      return original.plainTexts(cursor, count)
    },
    plainTextsInto: (...args: Parameters<typeof original.plainTextsInto>) => {
      made.texts += args[1]
      original.plainTextsInto(...args)
    },
    plainTextsLater: (...args: Parameters<typeof original.plainTextsLater>) => {
      made.texts += args[1]
      return original.plainTextsLater(...args)
    },
  }
})

const leaf: SchemaElement = { name: 's', type: 'BYTE_ARRAY', converted_type: 'UTF8', repetition_type: 'REQUIRED' }
const text: ColumnReadContext = {
  pathInSchema: ['s'], type: leaf.type, element: leaf, schemaPath: schemaPathOf([{ name: 'schema', num_children: 1 }, leaf], ['s']),
  codec: 'SNAPPY', parsers: builtInParsers,
}

const encoder = new TextEncoder()
const rows = 5000
// 36 bytes an entry, as md5 texts have: 180,000 bytes of page.
const texts = Array.from({ length: rows }, (_, i) => `${i}`.padStart(8, '0').repeat(4))
const textBody = (values: string[]) => concat(...values.map((value) => lengthPrefixed(encoder.encode(value))))
const body = textBody(texts)
const stored = snappyjs.compress(body)

/** A DATA_PAGE of PLAIN texts, Snappy-compressed. */
function pageV1Of(values: string[]): Uint8Array {
  const page = textBody(values)
  const compressed = snappyjs.compress(page)
  return concat(thriftStruct({
    1: pageTypes.DATA_PAGE, 2: page.length, 3: compressed.length, 5: { 1: rows, 2: encodings.PLAIN, 3: encodings.RLE, 4: encodings.RLE },
  }), compressed)
}
const pageV1 = pageV1Of(texts)
const pageV2 = dataPageV2({ numValues: rows, numRows: rows, values: body, storedValues: stored, isCompressed: true })

// Over the page's size, and slices far smaller.
const defaults = { ...pageSlicing }
const large = { largePageBytes: 65_536, sliceBytes: 4_096 }

function plan(selectStart: number, selectEnd: number): RowGroupPlan {
  return { chunks: [], rowGroup: { columns: [] }, groupStart: 0, groupRows: rows, selectStart, selectEnd }
}

/** Rows `first` to `end` − 1 of a chunk, as lists or written into a target. */
async function rowsOf(chunk: Uint8Array, first: number, end: number, direct: boolean, context = text): Promise<ColumnValue[]> {
  const list: ColumnValue[] = []
  const target: FlatTarget | undefined = direct ? { list, at: 0, first, end } : undefined
  const pages = await readChunkPages(cursorOver(chunk), plan(first, end), context, target)
  if (direct) return list
  return pages.data.flatMap((data) => Array.from(data)).slice(first - pages.skipped, end - pages.skipped)
}

describe('a window of a large page', () => {
  beforeEach(() => Object.assign(pageSlicing, large))
  afterEach(() => Object.assign(pageSlicing, defaults))

  const cases: [string, Uint8Array, number, boolean][] = []
  for (const [version, page] of [['DATA_PAGE', pageV1], ['DATA_PAGE_V2', pageV2]] as const) {
    // The last window needs nearly the whole page decompressed: that prefix, and then its texts, go in slices.
    for (const first of [0, 2500, 4400]) {
      for (const direct of [false, true]) cases.push([`${version}, rows ${first}-${first + 499}${direct ? ', into a target' : ''}`, page, first, direct])
    }
  }

  it.each(cases)('%s: decodes the window\'s 500 texts alone, from the bytes before its end, and they are the whole page\'s', async (
    _, page, first, direct,
  ) => {
    Object.assign(made, { texts: 0, bytes: 0 })
    const window = await rowsOf(page, first, first + 500, direct)
    expect(made.texts).toBe(500)
    const needed = (first + 500) * 36
    expect(made.bytes).toBeGreaterThanOrEqual(needed)
    expect(made.bytes).toBeLessThan(Math.min(2 * needed, body.length))
    Object.assign(made, { texts: 0, bytes: 0 })
    const whole = await rowsOf(page, 0, rows, direct)
    expect(made.texts).toBe(rows)
    expect(made.bytes).toBe(body.length)
    expect(window).toEqual(whole.slice(first, first + 500))
    expect(window).toEqual(texts.slice(first, first + 500))
  })

  it('yields to the event loop where the bytes it needs are large, and reads the first rows at once', async () => {
    const ticks = messageTicks()
    const window = readChunkPages(cursorOver(pageV1), plan(4400, 4900), text)
    expect(window).toBeInstanceOf(Promise)
    await window
    expect(ticks.stop()).toBeGreaterThan(1)
    const firstRows = await readChunkPages(cursorOver(pageV1), plan(0, 500), text)
    expect(firstRows.data[0]).toEqual(texts.slice(0, 500))
  })

  // A scattered read takes such windows of every row group's page one after another, its bytes
  // already fetched: had they no yields, nothing else would run until the last of them.
  it('yields to the event loop in windows whose bytes are below a large page\'s size, read one after another', async () => {
    const ticks = messageTicks()
    const firsts = [1000, 1100, 1200, 1300, 1400, 1500, 1600, 1700]
    const windows: ColumnValue[][] = []
    let needed = 0
    for (const first of firsts) {
      expect((first + 100) * 36).toBeLessThan(large.largePageBytes)
      needed += (first + 100) * 36
      windows.push(await rowsOf(pageV1, first, first + 100, false))
    }
    // A pause once a large page's size of their bytes is out, at the least.
    expect(ticks.stop()).toBeGreaterThanOrEqual(Math.floor(needed / large.largePageBytes))
    expect(Math.floor(needed / large.largePageBytes)).toBeGreaterThanOrEqual(4)
    expect(windows).toEqual(firsts.map((first) => texts.slice(first, first + 100)))
  })
})

describe('large-page turns', () => {
  beforeEach(() => Object.assign(pageSlicing, { largePageBytes: 65_536, sliceBytes: 512 }))
  afterEach(() => Object.assign(pageSlicing, defaults))

  // An older read of the whole page, in hundreds of slices, is under way when a newer one starts.
  // A DATA_PAGE into a target asks for the buffer lent to large pages (a DATA_PAGE_V2 never does);
  // its texts differ from the older page's, so sharing that buffer would change the older's rows.
  const reversed = [...texts].reverse()
  const newer: [string, Uint8Array, string[], number, number, boolean, 'newer' | 'older'][] = [
    ['a newer whole page', pageV2, texts, 0, rows, false, 'newer'],
    ['a newer whole page into a target, while the older holds the lent buffer', pageV1Of(reversed), reversed, 0, rows, true, 'newer'],
    ['a newer window that needs most of its page', pageV2, texts, 4400, 4900, false, 'newer'],
  ]
  it.each(newer)('%s is read before the older read ends, and each gives its own rows', async (_, page, pageTexts, first, end, direct) => {
    const order: string[] = []
    const older = rowsOf(pageV1, 0, rows, true, { ...text, readOrder: 1 }).then((values) => {
      order.push('older')
      return values
    })
    await yieldByMessage()
    const read = rowsOf(page, first, end, direct, { ...text, readOrder: 2 }).then((values) => {
      order.push('newer')
      return values
    })
    expect(await read).toEqual(pageTexts.slice(first, end))
    expect(await older).toEqual(texts)
    expect(order).toEqual(['newer', 'older'])
  })

  it('lets an older read that comes later wait for the newer one under way', async () => {
    const order: string[] = []
    const newerRead = rowsOf(pageV1, 0, rows, true, { ...text, readOrder: 2 }).then(() => order.push('newer'))
    await yieldByMessage()
    const olderRead = rowsOf(pageV2, 0, rows, true, { ...text, readOrder: 1 }).then(() => order.push('older'))
    await Promise.all([newerRead, olderRead])
    expect(order).toEqual(['newer', 'older'])
  })

  it('gives a newly opened file its rows before a slow read of a file opened before it ends', async () => {
    const bytes = fileBytes(fixturePath('pages-plain-v1.parquet'))
    const rowsOfFile = async (options: { rowStart?: number, rowEnd?: number }) => {
      let delivered: RowArray[] = []
      await readParquetRows({ file: countingSource(bytes), ...options, onComplete: (received) => { delivered = received } })
      return delivered
    }
    Object.assign(pageSlicing, { largePageBytes: 64, sliceBytes: 47 })
    const order: string[] = []
    const closed = rowsOfFile({}).then((received) => {
      order.push('closed file')
      return received
    })
    await yieldByMessage()
    const opened = rowsOfFile({ rowStart: 0, rowEnd: 20 }).then((received) => {
      order.push('new file')
      return received
    })
    const [all, first] = await Promise.all([closed, opened])
    expect(order).toEqual(['new file', 'closed file'])
    Object.assign(pageSlicing, defaults)
    expect(all).toEqual(await rowsOfFile({}))
    expect(first).toEqual(all.slice(0, 20))
  })

  it('keeps the later calls of a read begun before a newly opened file behind that file\'s rows', async () => {
    const bytes = fileBytes(fixturePath('pages-plain-v1.parquet'))
    const metadata = await readFooterMetadata(countingSource(bytes))
    Object.assign(pageSlicing, { largePageBytes: 64, sliceBytes: 47 })
    const order: string[] = []
    const readOrder = nextReadOrder()
    const columnsCall = (label: string) => readParquetColumns({
      file: countingSource(bytes), metadata, columns: ['label', 'big'], lists: [[], []], readOrder,
    }).then(() => order.push(label))
    const firstCall = columnsCall('first call of the older read')
    await yieldByMessage()
    const opened = readParquetRows({ file: countingSource(bytes), metadata, rowEnd: 20 }).then(() => order.push('new file'))
    await yieldByMessage()
    const laterCall = columnsCall('later call of the older read')
    await Promise.all([firstCall, opened, laterCall])
    expect(order).toEqual(['new file', 'first call of the older read', 'later call of the older read'])
  })
})
