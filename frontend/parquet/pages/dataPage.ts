import type { ColumnValue } from '../columnValue.js'
import { convertsToBuiltInText, type PendingTexts, plainTexts, plainTextsInto, plainTextsLater } from '../convert.js'
import { type ByteCursor, cursorOver } from '../cursor.js'
import { decodeDeltaIntegers, decodeDeltaLengthBytes, decodeDeltaPrefixBytes } from '../delta.js'
import type { DecodedValues } from '../encodings.js'
import { decodeHybridRuns } from '../hybrid.js'
import { inflatePage } from '../inflate.js'
import { readDefLevelsV1, readDefLevelsV2, readRepLevelsV1, readRepLevelsV2, valuesAt } from './levels.js'
import { type DataPageHeader, type PageHeader, requireEntries } from './pageHeader.js'
import type { ColumnReadContext } from '../plan.js'
import { decodePlainValues } from '../plain.js'
import { maxDefLevel } from '../schema.js'
import { decodeSplitStreams } from '../splitStreams.js'
import type { Encoding } from '../types.js'

/** One data page's levels and values; an empty level list means every entry is at the maximum. */
export interface DecodedPage {
  definitionLevels: ArrayLike<number>
  repetitionLevels: ArrayLike<number>
  dataPage: DecodedValues | string[]
  /** The values are already cell values: PLAIN texts read straight from the page. */
  converted?: boolean
  /** The page had no null, and this many texts went straight into the place it was given; `dataPage` is empty. */
  placed?: number
  /** Texts whose decode is still to come, into `dataPage` or the place given. */
  pendingTexts?: PendingTexts
}

/** Where a whole page's entries go when they are all values: `list` from index `at`. */
export interface EntryPlace {
  list: ColumnValue[]
  at: number
}

/**
 * How a page version reads the values of RLE and the dictionary encodings: as booleans or as
 * dictionary indices of `indexBytes` after their bit-width byte, where a width of 0 reads no
 * further byte if `zeroWidthShortcut`.
 */
export interface HybridValues {
  booleanRuns: boolean
  indexBytes: number
  zeroWidthShortcut: boolean
}

/** A DATA_PAGE's: booleans by the column's type, indices over the rest of the page's `length` bytes after the cursor. */
export function hybridValuesV1(context: ColumnReadContext, cursor: ByteCursor, length: number): HybridValues {
  return { booleanRuns: context.type === 'BOOLEAN', indexBytes: length - cursor.offset - 1, zeroWidthShortcut: true }
}

/** A DATA_PAGE_V2's: booleans by the encoding, indices over the values section's size. */
export function hybridValuesV2(encoding: Encoding | undefined, sectionSize: number): HybridValues {
  return { booleanRuns: encoding === 'RLE', indexBytes: sectionSize - 1, zeroWidthShortcut: false }
}

/** A page's values section from the cursor on: `count` values in `encoding`. */
interface ValuesSection {
  cursor: ByteCursor
  count: number
  encoding: Encoding | undefined
  hybrid: HybridValues
  /** Nothing keeps a view of the page's bytes once it is assembled, nor then of its numbers. */
  lent: boolean
}

/** A page's bytes (or its values section's) after decompression; an absent size matches no length. */
export function inflateColumnBytes(
  stored: Uint8Array, size: number | undefined, context: ColumnReadContext, into?: Uint8Array,
): Uint8Array {
  return inflatePage(stored, size ?? NaN, context.codec, context.compressors, into)
}

/**
 * Levels and values of a DATA_PAGE, from its decompressed bytes. PLAIN texts of a page without
 * nulls go straight `into` the place given, where there is one. `lent`: nothing keeps a view of
 * the page's bytes once it is assembled, nor then of its numbers.
 */
export function decodeDataPageV1(
  bytes: Uint8Array, header: DataPageHeader, context: ColumnReadContext, into?: EntryPlace, lent = false,
): DecodedPage {
  const cursor = cursorOver(bytes)
  const repetitionLevels = readRepLevelsV1(cursor, header, context.schemaPath)
  const { definitionLevels, numNulls } = readDefLevelsV1(cursor, header, context.schemaPath)
  const count = requireEntries(header.num_values) - numNulls
  const { encoding } = header
  // DELTA_BYTE_ARRAY is read in DATA_PAGE_V2 pages only.
  if (encoding === 'DELTA_BYTE_ARRAY') throw unsupportedEncoding(encoding)
  const hybrid = hybridValuesV1(context, cursor, bytes.length)
  return decodeValues({ cursor, count, encoding, hybrid, lent }, context, definitionLevels, repetitionLevels, into)
}

/** Levels and values of a DATA_PAGE_V2, from its stored bytes: only the values section is compressed. */
export function decodeDataPageV2(
  stored: Uint8Array, header: PageHeader, context: ColumnReadContext, into?: EntryPlace,
): DecodedPage {
  const dataHeader = header.data_page_header_v2
  if (!dataHeader) throw new Error('parquet data page header v2 is undefined')
  const repLength = dataHeader.repetition_levels_byte_length ?? 0
  const defLength = dataHeader.definition_levels_byte_length ?? 0
  if (!Number.isInteger(repLength) || !Number.isInteger(defLength) || repLength < 0 || defLength < 0
    || repLength + defLength > stored.length) {
    throw new Error(`parquet page level lengths ${repLength} and ${defLength} out of range`)
  }
  const cursor = cursorOver(stored)
  const repetitionLevels = readRepLevelsV2(cursor, dataHeader, context.schemaPath)
  const definitionLevels = readDefLevelsV2(cursor, dataHeader, context.schemaPath)
  if (cursor.offset > stored.length) throw new Error('parquet page levels reach past the end of the page')

  const section = stored.subarray(cursor.offset)
  const sectionSize = (header.uncompressed_page_size ?? NaN) - defLength - repLength
  const values = dataHeader.is_compressed ? inflateColumnBytes(section, sectionSize, context) : section
  // The levels decide the value count where there are any: some writers under-count `num_nulls`
  // (Arrow's, for a leaf of a struct in a list when lists are null or empty).
  const count = definitionLevels.length > 0
    ? valuesAt(definitionLevels, maxDefLevel(context.schemaPath))
    : requireEntries(dataHeader.num_values) - (dataHeader.num_nulls ?? 0)
  if (count < 0) throw new Error(`parquet page null count ${dataHeader.num_nulls} out of range`)
  const { encoding } = dataHeader
  const valuesSection = { cursor: cursorOver(values), count, encoding, hybrid: hybridValuesV2(encoding, sectionSize), lent: false }
  return decodeValues(valuesSection, context, definitionLevels, repetitionLevels, into)
}

/** A page's values by their encoding, the one table for both page versions. */
function decodeValues(
  section: ValuesSection, context: ColumnReadContext, definitionLevels: ArrayLike<number>,
  repetitionLevels: ArrayLike<number>, into: EntryPlace | undefined,
): DecodedPage {
  const { cursor, count, encoding } = section
  const { type } = context
  const typeLength = context.element.type_length
  let dataPage: DecodedValues
  switch (encoding) {
    case 'PLAIN':
      if (convertsToBuiltInText(context)) return decodedTexts(cursor, count, definitionLevels, repetitionLevels, into, context.textsLater)
      dataPage = decodePlainValues(cursor, type, count, typeLength, section.lent)
      break
    case 'RLE':
    case 'PLAIN_DICTIONARY':
    case 'RLE_DICTIONARY':
      dataPage = hybridValues(cursor, count, section.hybrid)
      break
    case 'BYTE_STREAM_SPLIT':
      dataPage = decodeSplitStreams(cursor, count, type, typeLength)
      break
    case 'DELTA_BINARY_PACKED':
      dataPage = deltaIntegers(cursor, count, type)
      break
    case 'DELTA_LENGTH_BYTE_ARRAY': {
      const output: Uint8Array[] = new Array(count)
      decodeDeltaLengthBytes(cursor, count, output)
      dataPage = output
      break
    }
    case 'DELTA_BYTE_ARRAY': {
      const output: Uint8Array[] = new Array(count)
      decodeDeltaPrefixBytes(cursor, count, output)
      dataPage = output
      break
    }
    default:
      throw unsupportedEncoding(encoding)
  }
  return { definitionLevels, repetitionLevels, dataPage }
}

function unsupportedEncoding(encoding: Encoding | undefined): Error {
  return new Error(`parquet unsupported encoding: ${encoding}`)
}

/**
 * A page's PLAIN texts: straight into `into` when every entry is a value, else as a list of their
 * own; `later`, only their bounds are read, and their decode is left pending.
 */
function decodedTexts(
  cursor: ByteCursor, count: number, definitionLevels: ArrayLike<number>, repetitionLevels: ArrayLike<number>,
  into: EntryPlace | undefined, later = false,
): DecodedPage {
  if (into === undefined || definitionLevels.length > 0 || repetitionLevels.length > 0) {
    if (!later) return { definitionLevels, repetitionLevels, dataPage: plainTexts(cursor, count), converted: true }
    const dataPage: string[] = []
    return { definitionLevels, repetitionLevels, dataPage, converted: true, pendingTexts: plainTextsLater(cursor, count, dataPage, 0) }
  }
  if (!later) {
    plainTextsInto(cursor, count, into.list, into.at)
    return { definitionLevels, repetitionLevels, dataPage: [], converted: true, placed: count }
  }
  const pendingTexts = plainTextsLater(cursor, count, into.list, into.at)
  return { definitionLevels, repetitionLevels, dataPage: [], converted: true, placed: count, pendingTexts }
}

/** `count` values of RLE or a dictionary encoding, read as the page's version reads them. */
export function hybridValues(cursor: ByteCursor, count: number, hybrid: HybridValues): boolean[] | Uint32Array {
  if (hybrid.booleanRuns) return rleBooleans(cursor, count)
  return dictionaryIndices(cursor, count, hybrid.indexBytes, hybrid.zeroWidthShortcut)
}

/** RLE booleans: the hybrid with bit width 1 and a length prefix, each non-zero entry true. */
function rleBooleans(cursor: ByteCursor, count: number): boolean[] {
  const bits = new Uint32Array(count)
  decodeHybridRuns(cursor, 1, bits)
  const output: boolean[] = new Array(count)
  for (let i = 0; i < count; i++) output[i] = bits[i] !== 0
  return output
}

/** Dictionary indices after their bit-width byte; in a DATA_PAGE a width of 0 reads no further byte. */
function dictionaryIndices(cursor: ByteCursor, count: number, byteLength: number, zeroWidthShortcut: boolean): Uint32Array {
  if (cursor.offset >= cursor.view.byteLength) {
    if (count === 0) return new Uint32Array(0)
    throw new Error('parquet dictionary indices missing their bit width')
  }
  const width = cursor.view.getUint8(cursor.offset++)
  const indices = new Uint32Array(count)
  if (width === 0 && zeroWidthShortcut) return indices
  decodeHybridRuns(cursor, width, indices, byteLength)
  return indices
}

function deltaIntegers(cursor: ByteCursor, count: number, type: string | undefined): Int32Array | BigInt64Array {
  const output = type === 'INT32' ? new Int32Array(count) : new BigInt64Array(count)
  decodeDeltaIntegers(cursor, count, output)
  return output
}
