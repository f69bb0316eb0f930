import { convertsToBuiltInText, type PendingTexts, plainTexts, plainTextsLater } from '../convert.js'
import { type ByteCursor, cursorOver } from '../cursor.js'
import { type DecodedPage, hybridValues, type HybridValues, hybridValuesV1, hybridValuesV2 } from './dataPage.js'
import type { DecodedValues } from '../encodings.js'
import { bitsNeeded, decodeHybridRuns } from '../hybrid.js'
import { inflatePagePrefix, type PagePrefix } from '../inflate.js'
import { definitionBound, noLevels } from './levels.js'
import { type DataPageHeader, type DataPageHeaderV2, maxPageEntries, type PageHeader, requireEntries } from './pageHeader.js'
import type { ColumnReadContext } from '../plan.js'
import { decodePlainValues, plainBooleans } from '../plain.js'
import { maxDefLevel } from '../schema.js'
import type { Encoding } from '../types.js'

/** The entries of a page of `entries` that the selection covers, when it leaves some out. */
export function entryWindow(entries: number | undefined, rowsToSkip: number, rowsToRead: number): { first: number, end: number } | undefined {
  if (entries === undefined || !Number.isInteger(entries) || entries <= 0 || entries > maxPageEntries) return undefined
  const first = Math.max(rowsToSkip, 0)
  const end = Math.min(rowsToRead, entries)
  if (first === 0 && end === entries) return undefined
  return { first: Math.min(first, end), end }
}

// Bytes asked for beyond the window's share of the page at the first try: room for the levels and uneven values.
const windowByteSlack = 1024

/**
 * A flat page's window, to decode over the fewest bytes of `bytes` it needs: `decode` of a prefix
 * of them (its PLAIN texts left pending when `textsLater`), which reads in order, so one that
 * succeeds on a prefix gives what it gives on the whole page. `share` is the part of the page's
 * entries the window reaches.
 */
export interface WindowRead {
  bytes: PagePrefix
  share: number
  decode(prefix: Uint8Array, textsLater: boolean): DecodedPage
}

/**
 * The prefixes a window's decode asks for, as the lengths it yields, each answered with that
 * prefix or with nothing where the bytes cannot be had: first a share in proportion to the
 * entries wanted, then twice as many while the decode fails on bytes that are not out yet. Gives
 * nothing when it fails on every byte, or the decompression fails: the whole-page decode then
 * meets the fault again and reports it in its own words.
 */
export function* prefixAttempts(
  { bytes, share, decode }: WindowRead, textsLater: (prefix: Uint8Array) => boolean,
): Generator<number, DecodedPage | undefined, Uint8Array | undefined> {
  let want = Math.ceil(bytes.size * share) + windowByteSlack
  for (;;) {
    const prefix = yield want
    if (prefix === undefined) return undefined
    try {
      return decode(prefix, textsLater(prefix))
    } catch {
      if (prefix.length >= bytes.size) return undefined
    }
    want = prefix.length * 2
  }
}

/** A window decoded at once, each prefix decompressed as it is asked for. */
export function windowAtOnce(window: WindowRead): DecodedPage | undefined {
  const attempts = prefixAttempts(window, () => false)
  let step = attempts.next()
  while (!step.done) step = attempts.next(prefixOrNothing(window.bytes, step.value))
  return step.value
}

function prefixOrNothing(bytes: PagePrefix, want: number): Uint8Array | undefined {
  try {
    return bytes.through(want)
  } catch {
    return undefined
  }
}

/** The first `end` hybrid-coded levels, those before `first` counted as values at `maxDef`. */
function windowLevels(
  cursor: ByteCursor, maxDef: number, first: number, end: number, byteLength?: number,
): { levels: Uint32Array, valuesBefore: number, valuesIn: number } {
  const levels = new Uint32Array(end)
  decodeHybridRuns(cursor, bitsNeeded(maxDef), levels, byteLength, definitionBound(maxDef))
  let valuesBefore = 0
  for (let i = 0; i < first; i++) if (levels[i] === maxDef) valuesBefore++
  let valuesIn = 0
  for (let i = first; i < end; i++) if (levels[i] === maxDef) valuesIn++
  return { levels: levels.subarray(first), valuesBefore, valuesIn }
}

/** A DATA_PAGE of a flat column over entries `first` to `end` − 1, or nothing where only the whole-page decode will do. */
export function flatWindowV1(
  stored: Uint8Array, header: PageHeader, dataHeader: DataPageHeader, context: ColumnReadContext, first: number, end: number,
): WindowRead | undefined {
  const { encoding } = dataHeader
  if (!windowEncodings.has(encoding)) return undefined
  let bytes: PagePrefix
  try {
    bytes = inflatePagePrefix(stored, header.uncompressed_page_size ?? NaN, context.codec, context.compressors)
  } catch {
    return undefined
  }
  const maxDef = maxDefLevel(context.schemaPath)
  const share = end / (dataHeader.num_values ?? end)
  return {
    bytes,
    share,
    decode(prefix, textsLater) {
      const cursor = cursorOver(prefix)
      let definitionLevels: Uint32Array = noLevels
      let valuesBefore = first
      let valuesIn = end - first
      if (maxDef > 0) ({ levels: definitionLevels, valuesBefore, valuesIn } = windowLevels(cursor, maxDef, first, end))
      const hybrid = hybridValuesV1(context, cursor, prefix.length)
      const dataPage = windowValues(cursor, encoding, hybrid, context, valuesBefore, valuesIn, textsLater)
      return { definitionLevels, repetitionLevels: noLevels, ...dataPage }
    },
  }
}

/** A DATA_PAGE_V2 of a flat column over entries `first` to `end` − 1, or nothing where only the whole-page decode will do. */
export function flatWindowV2(
  stored: Uint8Array, header: PageHeader, dataHeader: DataPageHeaderV2, context: ColumnReadContext, first: number, end: number,
): WindowRead | undefined {
  const { encoding } = dataHeader
  const repLength = dataHeader.repetition_levels_byte_length ?? 0
  const defLength = dataHeader.definition_levels_byte_length ?? 0
  if (!windowEncodings.has(encoding) || !Number.isInteger(repLength) || !Number.isInteger(defLength) || repLength < 0
    || defLength < 0 || repLength + defLength > stored.length) return undefined
  const maxDef = maxDefLevel(context.schemaPath)
  // The levels are stored uncompressed: read as far as the window, as the whole-page decode places them.
  const cursor = cursorOver(stored)
  cursor.offset = repLength
  let definitionLevels: Uint32Array = noLevels
  let valuesBefore = first
  let valuesIn = end - first
  if (maxDef > 0) {
    try {
      ({ levels: definitionLevels, valuesBefore, valuesIn } = windowLevels(cursor, maxDef, first, end, defLength))
    } catch {
      return undefined
    }
  } else if (requireEntries(dataHeader.num_values) - (dataHeader.num_nulls ?? 0) < 0) {
    return undefined
  }
  if (cursor.offset > stored.length) return undefined
  const section = stored.subarray(cursor.offset)
  const sectionSize = (header.uncompressed_page_size ?? NaN) - defLength - repLength
  let bytes: PagePrefix
  try {
    bytes = dataHeader.is_compressed
      ? inflatePagePrefix(section, sectionSize, context.codec, context.compressors)
      : { size: section.length, through: () => section }
  } catch {
    return undefined
  }
  const share = end / requireEntries(dataHeader.num_values)
  const hybrid = hybridValuesV2(encoding, sectionSize)
  return {
    bytes,
    share,
    decode(prefix, textsLater) {
      const dataPage = windowValues(cursorOver(prefix), encoding, hybrid, context, valuesBefore, valuesIn, textsLater)
      return { definitionLevels, repetitionLevels: noLevels, ...dataPage }
    },
  }
}

/** The encodings whose values a window decodes: each value's place follows from those before it. */
const windowEncodings = new Set<Encoding | undefined>(['PLAIN', 'RLE', 'PLAIN_DICTIONARY', 'RLE_DICTIONARY'])

const plainWidths: Partial<Record<string, number>> = { INT32: 4, FLOAT: 4, INT64: 8, DOUBLE: 8, INT96: 12 }

/** Values `skip` to `skip + count` − 1 of a page's values section, which starts at the cursor; PLAIN texts pending when `textsLater`. */
function windowValues(
  cursor: ByteCursor, encoding: Encoding | undefined, hybrid: HybridValues, context: ColumnReadContext, skip: number,
  count: number, textsLater: boolean,
): { dataPage: DecodedValues | string[], converted: boolean, pendingTexts?: PendingTexts } {
  const { type } = context
  const typeLength = context.element.type_length
  if (encoding !== 'PLAIN') {
    const values = hybridValues(cursor, skip + count, hybrid)
    return { dataPage: Array.isArray(values) ? values.slice(skip) : values.subarray(skip), converted: false }
  }
  if (type === 'BOOLEAN') return { dataPage: plainBooleans(cursor, skip + count).slice(skip), converted: false }
  if (type === 'BYTE_ARRAY') {
    passByteArrays(cursor, skip)
    if (convertsToBuiltInText(context) && textsLater) {
      const dataPage: string[] = []
      return { dataPage, converted: true, pendingTexts: plainTextsLater(cursor, count, dataPage, 0) }
    }
    if (convertsToBuiltInText(context)) return { dataPage: plainTexts(cursor, count), converted: true }
    return { dataPage: decodePlainValues(cursor, type, count, typeLength), converted: false }
  }
  const width = type === 'FIXED_LEN_BYTE_ARRAY' ? typeLength : plainWidths[type ?? '']
  if (!width) throw new Error(`parquet unhandled type: ${type}`)
  cursor.offset += skip * width
  return { dataPage: decodePlainValues(cursor, type, count, typeLength), converted: false }
}

/** Moves the cursor past `count` length-prefixed values. */
function passByteArrays(cursor: ByteCursor, count: number): void {
  const { view } = cursor
  const end = view.byteLength
  let offset = cursor.offset
  for (let i = 0; i < count; i++) {
    if (offset + 4 > end) throw new Error(`parquet plain byte array length at offset ${offset} out of range`)
    offset += 4 + view.getUint32(offset, true)
  }
  if (offset > end) throw new Error(`parquet plain byte array value at offset ${offset} out of range`)
  cursor.offset = offset
}
