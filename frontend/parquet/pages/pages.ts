import { assembleLevels, type ValueList } from '../assemble.js'
import type { ColumnValue } from '../columnValue.js'
import { convertValues, mapThroughDictionary, requireConvertible } from '../convert.js'
import { type ByteCursor, cursorOver } from '../cursor.js'
import { decodeDataPageV1, decodeDataPageV2, type DecodedPage, inflateColumnBytes } from './dataPage.js'
import { type FlatTarget, wholePagePlace, writeFlatEntries } from './directWrites.js'
import type { DecodedValues } from '../encodings.js'
import { inflatedAhead, inLargePageTurn, isLargePage, textsAhead, windowInSlices } from './largePages.js'
import { leavesPageBytesFree, lentPageBuffer } from './lentPageBuffer.js'
import { noLevels } from './levels.js'
import { type DataPageHeaderV2, decodePageHeader, type PageHeader, requireEntries } from './pageHeader.js'
import { entryWindow, flatWindowV1, flatWindowV2, windowAtOnce, type WindowRead } from './pageWindow.js'
import type { ColumnReadContext, RowGroupPlan } from '../plan.js'
import { decodePlainValues } from '../plain.js'
import { isSimpleColumn, maxRepLevel, type SchemaNode } from '../schema.js'
import type { Encoding, PhysicalType } from '../types.js'

/** A chunk's value lists in page order, and the rows passed over before the first of them. */
export interface ChunkPages {
  data: ValueList[]
  skipped: number
  /** The entries went straight into a `FlatTarget`, and `data` is empty. */
  direct?: boolean
}

/** A page to read, its header decoded, and what the chunk's walk brings to it. */
export interface PageToRead {
  /** At the first byte after the header. */
  cursor: ByteCursor
  header: PageHeader
  context: ColumnReadContext
  /** The chunk's converted dictionary, once its dictionary page is read. */
  dictionary?: ArrayLike<ColumnValue>
  /** The last list kept, which a page with levels continues. */
  previous?: ValueList
  /** The page's entries before the selection: 0 or below once the selection is reached. */
  rowsToSkip: number
  /** The page's entries before the selection's end; all of them by default. */
  rowsToRead?: number
  target?: FlatTarget
  /** The row of the group at the page's first entry. */
  pageRow?: number
}

export interface PageResult {
  skipped: number
  data?: ValueList
  /** Entries of the page passed over before the first one in `data`. */
  passed?: number
  /** Entries of the page (from `passed` on) that went to the target rather than into `data`. */
  written?: number
}

/**
 * Reads one column chunk page by page into its value lists. A simple column passes over the
 * pages wholly before `selectStart` undecoded and stops at the first page boundary at or after
 * `selectEnd`, unless the selection reaches the row group's end; any other column is read to the
 * end of its chunk. The entries read must then agree with the row group's `num_rows`. The chunk is
 * read at once unless it has a large page, which is decoded in slices: the rest then follows it.
 */
export function readChunkPages(
  cursor: ByteCursor, groupPlan: RowGroupPlan, context: ColumnReadContext, target?: FlatTarget,
): ChunkPages | Promise<ChunkPages> {
  requireLeafType(context)
  const simple = isSimpleColumn(context.schemaPath)
  const { selectEnd, groupRows } = groupPlan
  return walkPages({
    cursor,
    context,
    groupPlan,
    simple,
    direct: simple ? target : undefined,
    // A selection that ends with the group reads the chunk through, each page to its end: entries
    // past the group's rows are a miscount to report, not rows to leave unseen.
    stopAt: simple && selectEnd < groupRows ? selectEnd : Infinity,
    kept: [],
    before: 0,
    rowsCounted: 0,
    rowsSkipped: 0,
    valuesLeft: context.numValues ?? Infinity,
  })
}

/** Where a chunk's walk over its pages stands. */
interface ChunkWalk {
  cursor: ByteCursor
  context: ColumnReadContext
  groupPlan: RowGroupPlan
  simple: boolean
  direct: FlatTarget | undefined
  stopAt: number
  kept: ValueList[]
  dictionary?: ArrayLike<ColumnValue>
  previous?: ValueList
  /** The length of `previous` before the page being read. */
  before: number
  rowsCounted: number
  rowsSkipped: number
  valuesLeft: number
}

function walkPages(walk: ChunkWalk): ChunkPages | Promise<ChunkPages> {
  const { cursor } = walk
  const end = cursor.view.byteLength
  while (cursor.offset < end - 1 && walk.rowsCounted < walk.stopAt) {
    const toRead = nextPage(walk)
    if (isLargePage(toRead.header)) {
      return readLargePage(toRead).then((page) => {
        takePage(walk, toRead.header, page)
        return walkPages(walk)
      })
    }
    takePage(walk, toRead.header, readOnePage(toRead))
  }
  return walkEnd(walk)
}

/** The page whose header is next, with what the walk brings to it. */
function nextPage(walk: ChunkWalk): PageToRead {
  const { cursor, context, groupPlan, rowsCounted } = walk
  const header = decodePageHeader(cursor)
  if (header.type === 'DICTIONARY_PAGE') return { cursor, header, context, rowsToSkip: 0 }
  walk.valuesLeft -= pageEntriesWithin(header, walk.valuesLeft)
  walk.before = walk.previous ? walk.previous.length : 0
  return {
    cursor, header, context, dictionary: walk.dictionary, previous: walk.previous, rowsToSkip: groupPlan.selectStart - rowsCounted,
    rowsToRead: walk.stopAt - rowsCounted, target: walk.direct, pageRow: rowsCounted,
  }
}

/** Counts a page's rows, and keeps its list or its dictionary. */
function takePage(walk: ChunkWalk, header: PageHeader, page: PageResult): void {
  if (header.type === 'DICTIONARY_PAGE') {
    walk.dictionary = page.data
    return
  }
  const { kept } = walk
  const passed = page.passed ?? 0
  walk.rowsCounted += passed
  if (kept.length === 0) walk.rowsSkipped += passed
  if (page.written !== undefined) {
    walk.rowsCounted += page.written
  } else if (page.skipped > 0) {
    walk.rowsCounted += page.skipped
    if (kept.length === 0) walk.rowsSkipped += page.skipped
  } else if (page.data !== undefined && page.data === walk.previous) {
    walk.rowsCounted += page.data.length - walk.before
  } else if (page.data !== undefined && page.data.length > 0) {
    kept.push(page.data)
    walk.rowsCounted += page.data.length
    walk.previous = page.data
  }
}

function walkEnd({ context, groupPlan, simple, direct, kept, rowsCounted, rowsSkipped, stopAt }: ChunkWalk): ChunkPages {
  const { selectEnd, groupRows } = groupPlan
  // A flat column's count is known without summing: every entry read is a row passed or kept.
  const entries = simple ? rowsCounted : flatLength(kept)
  if (stopAt === Infinity ? entries !== groupRows : entries < selectEnd) {
    throw new Error(`parquet column ${context.pathInSchema.join('.')} holds ${entries} values for a row group of ${groupRows} rows`)
  }
  return direct ? { data: [], skipped: 0, direct: true } : { data: kept, skipped: rowsSkipped }
}

function flatLength(lists: ValueList[]): number {
  let total = 0
  for (const list of lists) total += list.length
  return total
}

/**
 * Fails a chunk whose physical type is not its schema leaf's (its bytes would be read as another
 * type), or whose leaf's annotations do not fit that type.
 */
function requireLeafType({ type, element, pathInSchema }: ColumnReadContext): void {
  const path = pathInSchema.join('.')
  if (type !== element.type) throw new Error(`parquet column ${path} is ${type} in its chunk but ${element.type} in the schema`)
  requireConvertible(element, path)
}

/** A data page's entry count, which may not exceed what its chunk's `num_values` leaves. */
function pageEntriesWithin(header: PageHeader, valuesLeft: number): number {
  const entries = (header.data_page_header ?? header.data_page_header_v2)?.num_values ?? 0
  if (entries > valuesLeft) {
    throw new Error(`parquet page of ${entries} values exceeds the ${valuesLeft} values left in its column chunk`)
  }
  return entries
}

/**
 * A dictionary of numbers or bigints from a typed array as a list: every index into it then gives
 * the one value already made, where a typed array makes a new one (a BigInt, a heap number) each time.
 */
function boxedOnce(dictionary: ArrayLike<ColumnValue>): ArrayLike<ColumnValue> {
  if (!ArrayBuffer.isView(dictionary)) return dictionary
  const count = dictionary.length
  const boxed: ColumnValue[] = new Array(count)
  for (let i = 0; i < count; i++) boxed[i] = dictionary[i]
  return boxed
}

/** The stored bytes of the page after the header: a window into the chunk, and the cursor moves past it. */
function takePageBytes(cursor: ByteCursor, header: PageHeader): Uint8Array {
  const size = header.compressed_page_size
  const { view, offset } = cursor
  if (size === undefined) throw new Error(`parquet page at offset ${offset} has no compressed_page_size`)
  if (!Number.isInteger(size) || size < 0 || offset + size > view.byteLength) {
    throw new Error(`parquet page of ${size} bytes at offset ${offset} reaches past the end of its column chunk`)
  }
  cursor.offset = offset + size
  return new Uint8Array(view.buffer, view.byteOffset + offset, size)
}

/**
 * One page after its header: a dictionary page's converted entries, a data page's assembled
 * output (the previous output extended, or a new list), or, for a simple column's page that lies
 * wholly before the selection, only its row count as `skipped`. A simple column's page that the
 * selection only partly covers gives only the entries from `rowsToSkip` to `rowsToRead` − 1,
 * decompressed and decoded no further than they need, with the entries before them as `passed`.
 * With a `target`, a flat column's data page, whose first entry is row `pageRow` of the group,
 * writes its entries there and gives their count as `written`.
 */
export function readOnePage(toRead: PageToRead): PageResult {
  return readStoredPage(toRead, takePageBytes(toRead.cursor, toRead.header))
}

function readStoredPage(toRead: PageToRead, stored: Uint8Array): PageResult {
  const planned = planOnePage(toRead, stored)
  if (!('whole' in planned)) return planned
  const window = planned.window && windowAtOnce(planned.window)
  const decoded = window ? { ...planned, page: window } : { ...planned, page: planned.whole(toRead.context), passed: 0 }
  return placeEntries(toRead, decoded)
}

/**
 * `readOnePage` for a large page. A window of it is decoded as a small page's is, from the bytes
 * it needs alone, decompressed in slices with yields to the event loop between them, its texts in
 * slices too where those bytes are large; a page read whole is decompressed and its texts decoded
 * in slices. Slices run in large-page turns, newer reads first. Where the sliced decompression
 * fails, the page is read as `readOnePage` reads it, which meets the fault, or one before it, in
 * its own words.
 */
async function readLargePage(toRead: PageToRead): Promise<PageResult> {
  const { header, context, cursor, dictionary } = toRead
  if (passesOver(toRead)) return readOnePage(toRead)
  const stored = takePageBytes(cursor, header)
  const planned = planOnePage(toRead, stored)
  if (!('whole' in planned)) return planned
  const { window, encoding } = planned
  const order = context.readOrder ?? 0
  const indices = dictionary !== undefined && encoding?.endsWith('_DICTIONARY') === true
  if (window) {
    const placed = await inLargePageTurn(order, async ({ pause }) => {
      const page = await windowInSlices(window, pause)
      if (page === undefined) return undefined
      await textsAhead(page, context, indices, pause)
      return placeEntries(toRead, { ...planned, page })
    }, true)
    if (placed) return placed
  }
  return inLargePageTurn(order, async (turn) => {
    const ahead = await inflatedAhead(stored, header, context, toRead.target !== undefined, turn)
    if (ahead === undefined) return readStoredPage(toRead, stored)
    const page = planned.whole(ahead)
    await textsAhead(page, context, indices, turn.pause)
    // Placed, the entries keep no view of the bytes, and the next large page may have the lent buffer.
    return placeEntries(toRead, { page, passed: 0, encoding })
  })
}

/** Whether a simple column's page lies wholly before the selection, read by its count alone. */
function passesOver({ header, context, rowsToSkip }: PageToRead): boolean {
  const entries = header.type === 'DATA_PAGE' ? header.data_page_header?.num_values : header.data_page_header_v2?.num_rows
  return isSimpleColumn(context.schemaPath) && entries !== undefined && rowsToSkip >= entries
}

/** A page's levels and values, decoded, with the entries passed over before them. */
interface DecodedEntries {
  page: DecodedPage
  passed: number
  encoding: Encoding | undefined
}

/**
 * How a page is to be decoded: the whole page under a context, or first the window of a simple
 * column's page that the selection only partly covers, its entries from `passed` on.
 */
interface PagePlan {
  encoding: Encoding | undefined
  window?: WindowRead
  passed: number
  whole: (context: ColumnReadContext) => DecodedPage
}

/** A page's plan, or its count alone when it is passed over. */
function planOnePage(toRead: PageToRead, stored: Uint8Array): PageResult | PagePlan {
  const { header, context, dictionary, rowsToSkip, rowsToRead = Infinity, target, pageRow = 0 } = toRead
  const { type } = header
  const simple = isSimpleColumn(context.schemaPath)
  if (type === 'DATA_PAGE') {
    const dataHeader = header.data_page_header
    if (!dataHeader) throw new Error('parquet data page header is undefined')
    if (simple && rowsToSkip > (dataHeader.num_values ?? 0)) return { skipped: requireEntries(dataHeader.num_values) }
    const encoding = requireEncoding(dataHeader.encoding, dictionary, context.type)
    const window = simple ? entryWindow(dataHeader.num_values, rowsToSkip, rowsToRead) : undefined
    if (window && window.first === window.end) return { skipped: window.end }
    const whole = (under: ColumnReadContext) => {
      const size = header.uncompressed_page_size
      const lent = leavesPageBytesFree(under, encoding, target !== undefined) ? lentPageBuffer(size) : undefined
      const into = target && wholePagePlace(target, pageRow, dataHeader.num_values)
      return decodeDataPageV1(inflateColumnBytes(stored, size, under, lent), dataHeader, under, into, lent !== undefined)
    }
    const windowRead = window && flatWindowV1(stored, header, dataHeader, context, window.first, window.end)
    return { encoding, window: windowRead, passed: windowRead ? window.first : 0, whole }
  }
  if (type === 'DATA_PAGE_V2') {
    const dataHeader = header.data_page_header_v2
    if (!dataHeader) throw new Error('parquet data page header v2 is undefined')
    requireRowsOfEntries(dataHeader, context.schemaPath)
    if (simple && rowsToSkip > (dataHeader.num_rows ?? 0)) return { skipped: requireEntries(dataHeader.num_rows) }
    const encoding = requireEncoding(dataHeader.encoding, dictionary, context.type)
    const window = simple ? entryWindow(dataHeader.num_values, rowsToSkip, rowsToRead) : undefined
    if (window && window.first === window.end) return { skipped: window.end }
    // A null count other than 0 may not match the values: those pages keep their texts to themselves.
    const into = target && !dataHeader.num_nulls ? wholePagePlace(target, pageRow, dataHeader.num_values) : undefined
    const whole = (under: ColumnReadContext) => decodeDataPageV2(stored, header, under, into)
    const windowRead = window && flatWindowV2(stored, header, dataHeader, context, window.first, window.end)
    return { encoding, window: windowRead, passed: windowRead ? window.first : 0, whole }
  }
  if (type === 'DICTIONARY_PAGE') {
    const dictionaryHeader = header.dictionary_page_header
    if (!dictionaryHeader) throw new Error('parquet dictionary page header is undefined')
    const whole = (under: ColumnReadContext) => {
      const bytes = inflateColumnBytes(stored, header.uncompressed_page_size, under)
      const count = requireEntries(dictionaryHeader.num_values)
      const dataPage = decodePlainValues(cursorOver(bytes), under.type, count, under.element.type_length)
      return { definitionLevels: noLevels, repetitionLevels: noLevels, dataPage }
    }
    return { encoding: undefined, passed: 0, whole }
  }
  throw new Error(`parquet unsupported page type: ${type}`)
}

/** A decoded page's entries: the chunk's dictionary, written to the target, or assembled. */
function placeEntries(toRead: PageToRead, { page, passed, encoding }: DecodedEntries): PageResult {
  const { header, context, dictionary, previous, target, pageRow = 0 } = toRead
  if (header.type === 'DICTIONARY_PAGE') {
    const values = page.converted ? page.dataPage : convertValues(page.dataPage as DecodedValues, context)
    return { skipped: 0, data: boxedOnce(values as ArrayLike<ColumnValue>) }
  }
  // Only a simple column is given a target, and its pages have no repetition levels.
  if (target !== undefined) {
    return { skipped: 0, passed, written: writeFlatEntries(target, pageRow + passed, page, dictionary, encoding, context) }
  }
  const values = page.converted ? page.dataPage : mapThroughDictionary(page.dataPage as DecodedValues, dictionary, encoding, context)
  const output: ColumnValue[] = Array.isArray(previous) ? previous : []
  return {
    skipped: 0,
    passed,
    data: assembleLevels(output, page.definitionLevels, page.repetitionLevels, values, context.schemaPath),
  }
}

/**
 * Fails a DATA_PAGE_V2 whose row count is not its entry count in a column without repetition,
 * where each entry is a row: whether the page is passed over, cut to a window or read whole, every
 * read then takes it alike. A column with repetition never uses the count, and writers have not
 * always set it right there.
 */
function requireRowsOfEntries(header: DataPageHeaderV2, schemaPath: SchemaNode[]): void {
  if (header.num_rows !== header.num_values && maxRepLevel(schemaPath) === 0) {
    throw new Error(`parquet page of ${header.num_values} values holds ${header.num_rows} rows, in a column where each value is a row`)
  }
}

const byteArrayTypes: PhysicalType[] = ['BYTE_ARRAY', 'FIXED_LEN_BYTE_ARRAY']
/** The physical types whose values an encoding holds, where it does not hold every type's. */
const encodedTypes: Partial<Record<Encoding, PhysicalType[]>> = {
  RLE: ['BOOLEAN'], DELTA_BINARY_PACKED: ['INT32', 'INT64'], DELTA_LENGTH_BYTE_ARRAY: byteArrayTypes, DELTA_BYTE_ARRAY: byteArrayTypes,
}

/**
 * A data page's encoding, failed when it is dictionary-encoded in a chunk that has no dictionary
 * page, or holds no values of the column's type: either would show indices or integers as its values.
 */
function requireEncoding(
  encoding: Encoding | undefined, dictionary: ArrayLike<ColumnValue> | undefined, type: PhysicalType | undefined,
): Encoding | undefined {
  if (dictionary === undefined && (encoding === 'PLAIN_DICTIONARY' || encoding === 'RLE_DICTIONARY')) {
    throw new Error(`parquet ${encoding} page without a dictionary page`)
  }
  const types = encoding && encodedTypes[encoding]
  if (types && !(type && types.includes(type))) throw new Error(`parquet ${encoding} page in a ${type} column`)
  return encoding
}
