import type { ColumnValue } from './columnValue.js'
import type { ByteCursor } from './cursor.js'
import { scaleDecimal, unscaledFromBytes } from './decimal.js'
import type { DecodedValues } from './encodings.js'
import { halfFloatFromBytes } from './halfFloat.js'
import { int96ToNanos } from './int96.js'
import { builtInParsers, type ValueParsers } from './parsers.js'
import type { SchemaNode } from './schema.js'
import type { ConvertedType, LogicalTypeName, PhysicalType, SchemaElement } from './types.js'

/** What conversion reads of a chunk's read context. */
export interface ConvertContext {
  element: SchemaElement
  schemaPath: SchemaNode[]
  parsers: ValueParsers
  /** BYTE_ARRAY without annotation read as text; absent means true. */
  utf8?: boolean
}

/** A page's values, decoded or converted: typed arrays stay typed where the conversion allows it. */
export type ConvertedValues = DecodedValues | ArrayLike<ColumnValue>

const twoTo32 = 4_294_967_296

// Not fatal: malformed sequences become U+FFFD. Texts keep a leading U+FEFF, as the built-in
// `stringFromBytes` does; a JSON document drops it, as a byte-order mark, before it is parsed.
const utf8Decoder = new TextDecoder('utf-8', { ignoreBOM: true })
const jsonDecoder = new TextDecoder('utf-8')
// One character per byte, so offsets into a page carry over to its decoded text; ASCII is the same in both.
const latin1Decoder = new TextDecoder('latin1')
// A page's texts are cut out of one decoded span only while the span is not mostly other bytes.
const maxTextSpan = 1 << 28
const textSpanSlack = 2
const textSpanPerValue = 16

/** The page's values as cell values, by the first rule of the column's annotations that applies. */
export function convertValues(values: ConvertedValues, context: ConvertContext): ConvertedValues {
  const { element, schemaPath, parsers } = context
  const physical = element.type
  const converted = element.converted_type
  const logical = element.logical_type
  const logicalType = logical?.type
  const count = values.length

  // Inside a Variant, unannotated byte arrays are encoded parts or binary values for the Variant
  // decoder; an annotated typed_value leaf (text, a decimal) converts like any other column.
  if (physical === 'BYTE_ARRAY' && converted === undefined && logical === undefined
    && schemaPath.some((node) => node.element.logical_type?.type === 'VARIANT')) {
    return values
  }
  if (converted === 'DECIMAL') {
    const scale = element.scale ?? 0
    const output = new Float64Array(count)
    for (let i = 0; i < count; i++) {
      const value = values[i]
      output[i] = scaleDecimal(value instanceof Uint8Array ? unscaledFromBytes(value) : value as number | bigint, scale)
    }
    return output
  }
  if (physical === 'INT96' && converted === undefined) {
    return mapEach(values, (value) => parsers.timestampFromNanoseconds(int96ToNanos(value as bigint)))
  }
  if (converted === 'DATE') {
    const output: ColumnValue[] = new Array(count)
    for (let i = 0; i < count; i++) output[i] = parsers.dateFromDays(values[i] as number)
    return output
  }
  if (converted === 'TIMESTAMP_MILLIS') return timestamps(values, parsers, 'MILLIS')
  if (converted === 'TIMESTAMP_MICROS') return timestamps(values, parsers, 'MICROS')
  if (converted === 'JSON') {
    return mapEach(values, (value) => JSON.parse(jsonDecoder.decode(value as Uint8Array)) as ColumnValue)
  }
  if (converted === 'BSON') throw new Error('parquet bson not supported')
  if (converted === 'INTERVAL') throw new Error('parquet interval not supported')
  if (logicalType === 'GEOMETRY') return mapEach(values, (value) => parsers.geometryFromBytes(value as Uint8Array))
  if (logicalType === 'GEOGRAPHY') return mapEach(values, (value) => parsers.geographyFromBytes(value as Uint8Array))
  if (converted === 'UTF8' || logicalType === 'STRING' || (context.utf8 !== false && physical === 'BYTE_ARRAY')) {
    return texts(values, parsers)
  }
  if (converted === 'UINT_64' || (logical?.type === 'INTEGER' && logical.bitWidth === 64 && logical.isSigned === false)) {
    if (values instanceof BigInt64Array) return new BigUint64Array(values.buffer, values.byteOffset, count)
    return mapEach(values, (value) => BigInt.asUintN(64, BigInt(value as bigint)))
  }
  if (converted === 'UINT_32' || (logical?.type === 'INTEGER' && logical.bitWidth === 32 && logical.isSigned === false)) {
    if (values instanceof Int32Array) return new Uint32Array(values.buffer, values.byteOffset, count)
    return mapEach(values, (value) => {
      const number = Number(value)
      return number < 0 ? number + twoTo32 : number
    })
  }
  if (logicalType === 'FLOAT16') return mapEach(values, (value) => halfFloatFromBytes(value as Uint8Array))
  if (logical?.type === 'TIMESTAMP') {
    return timestamps(values, parsers, logical.unit)
  }
  return values
}

const byteTypes: PhysicalType[] = ['BYTE_ARRAY', 'FIXED_LEN_BYTE_ARRAY']
// The physical types each converting annotation is read from: on any other, its conversion would
// meet values of another kind (texts decoded from numbers, days from doubles).
const convertedFrom: Partial<Record<ConvertedType, PhysicalType[]>> = {
  DECIMAL: ['INT32', 'INT64', ...byteTypes], DATE: ['INT32'], TIMESTAMP_MILLIS: ['INT64'], TIMESTAMP_MICROS: ['INT64'],
  JSON: byteTypes, UTF8: byteTypes, ENUM: byteTypes, UINT_64: ['INT64'], UINT_32: ['INT32'],
}
const logicalFrom: Partial<Record<LogicalTypeName, PhysicalType[]>> = {
  STRING: byteTypes, JSON: byteTypes, GEOMETRY: byteTypes, GEOGRAPHY: byteTypes, FLOAT16: ['FIXED_LEN_BYTE_ARRAY'], TIMESTAMP: ['INT64'],
}

/** Fails a leaf whose converting annotations do not fit its physical type (a damaged schema), before any page is read. */
export function requireConvertible(element: SchemaElement, path: string): void {
  const { type, converted_type: converted, logical_type: logical } = element
  const fits = (types: PhysicalType[] | undefined) => types === undefined || (type !== undefined && types.includes(type))
  const unsigned = logical?.type === 'INTEGER' && logical.isSigned === false && (logical.bitWidth === 64 || logical.bitWidth === 32)
  if (!fits(converted && convertedFrom[converted])) {
    throw new Error(`parquet column ${path} of type ${type} cannot hold ${converted} values`)
  }
  if (!fits(logical?.type && logicalFrom[logical.type]) || (unsigned && type !== (logical.bitWidth === 64 ? 'INT64' : 'INT32'))) {
    throw new Error(`parquet column ${path} of type ${type} cannot hold ${logical?.type} values`)
  }
}

/**
 * A data page's values through the chunk's dictionary when the page is dictionary-encoded (an
 * index beyond the dictionary fails: it is damage, and no entry stands for it); any other page is
 * converted by `convertValues`.
 */
export function mapThroughDictionary(
  values: ConvertedValues,
  dictionary: ArrayLike<ColumnValue> | undefined,
  encoding: string | undefined,
  context: ConvertContext,
): ConvertedValues {
  if (dictionary && encoding?.endsWith('_DICTIONARY')) {
    const count = values.length
    const size = dictionary.length
    const output: ColumnValue[] = new Array(count)
    for (let i = 0; i < count; i++) {
      const index = values[i] as number
      if (!(index < size)) throw new Error(`parquet dictionary index ${index} out of range for ${size} entries`)
      output[i] = dictionary[index]
    }
    return output
  }
  return convertValues(values, context)
}

function texts(values: ConvertedValues, parsers: ValueParsers): ColumnValue[] {
  const { stringFromBytes } = parsers
  const count = values.length
  const output: ColumnValue[] = new Array(count)
  if (stringFromBytes === builtInParsers.stringFromBytes && Array.isArray(values) && pageTextsInto(values, 0, count, output, 0)) {
    return output
  }
  for (let i = 0; i < count; i++) output[i] = stringFromBytes(values[i] as Uint8Array)
  return output
}

/**
 * The built-in UTF-8 decode of the byte views `first` to `end` − 1 into `output` from `at`, fast:
 * the span of the page that holds them is decoded once, byte for character (latin1), and each
 * ASCII value is cut out of that text; only values with other bytes go through the UTF-8 decoder.
 * Writes nothing and gives false when the views do not lie close together in one buffer.
 */
function pageTextsInto(values: ColumnValue[], first: number, end: number, output: ColumnValue[], at: number): boolean {
  const count = end - first
  if (count === 0) return true
  const { starts, ends } = lentSpans(count)
  const span = viewBounds(values, first, end, starts, ends)
  if (span === undefined) return false
  textsOfSpan(span, 0, starts, ends, 0, count, output, at)
  return true
}

/**
 * The span of one buffer that holds the byte views `first` to `end` − 1, their bounds written
 * into `starts` and `ends` from index 0, relative to the span; nothing when they do not lie close
 * together in one buffer.
 */
function viewBounds(values: ColumnValue[], first: number, end: number, starts: Float64Array, ends: Float64Array): Uint8Array | undefined {
  const count = end - first
  const head = values[first]
  if (!(head instanceof Uint8Array)) return undefined
  const buffer = head.buffer
  let low = Infinity
  let high = 0
  let total = 0
  for (let i = 0; i < count; i++) {
    const view = values[first + i]
    if (!(view instanceof Uint8Array) || view.buffer !== buffer) return undefined
    const start = view.byteOffset
    const stop = start + view.length
    starts[i] = start
    ends[i] = stop
    if (start < low) low = start
    if (stop > high) high = stop
    total += stop - start
  }
  const span = high - low
  if (span > maxTextSpan || span > total * textSpanSlack + count * textSpanPerValue) return undefined
  for (let i = 0; i < count; i++) {
    starts[i] -= low
    ends[i] -= low
  }
  return new Uint8Array(buffer, low, span)
}

/**
 * A page's texts whose bounds are read and whose decode waits for `pendingTextsInSlices`: the
 * text of [starts[i], ends[i]) of `bytes` goes to `list[at + i]`.
 */
export interface PendingTexts {
  bytes: Uint8Array
  starts: Float64Array
  ends: Float64Array
  list: ColumnValue[]
  at: number
}

/**
 * The built-in texts of a page's byte views, as `convertValues` makes them, a slice of about
 * `sliceBytes` at a time with `pause` awaited after each, as `pendingTextsInSlices` decodes them;
 * for the one large page decoded at a time.
 */
export async function textsInSlices(values: Uint8Array[], sliceBytes: number, pause: () => Promise<void>): Promise<ColumnValue[]> {
  const count = values.length
  const output: ColumnValue[] = new Array(count)
  if (count === 0) return output
  const { starts, ends } = pendingSpans(count)
  const bytes = viewBounds(values, 0, count, starts, ends)
  if (bytes !== undefined) {
    await pendingTextsInSlices({ bytes, starts, ends, list: output, at: 0 }, sliceBytes, pause)
    return output
  }
  let sincePause = 0
  for (let i = 0; i < count; i++) {
    const value = values[i]
    output[i] = value.length > sliceBytes ? await longText(value, sliceBytes, pause) : builtInParsers.stringFromBytes(value)
    sincePause += value.length
    if (sincePause > sliceBytes) {
      sincePause = 0
      await pause()
    }
  }
  return output
}

/**
 * Decodes pending texts a slice of about `sliceBytes` at a time with `pause` awaited after each,
 * as `textsOfSpan` decodes them at once. A text longer than a slice is decoded in pieces by a
 * streaming decoder, which gives what one decode of the whole text gives.
 */
export async function pendingTextsInSlices(
  { bytes, starts, ends, list, at }: PendingTexts, sliceBytes: number, pause: () => Promise<void>,
): Promise<void> {
  const count = starts.length
  // Texts are cut one by one out of a slice's decode: their count too is bounded.
  const sliceValues = Math.max(sliceBytes >>> 4, 1)
  let i = 0
  while (i < count) {
    let low = starts[i]
    let high = ends[i]
    if (high - low > sliceBytes) {
      list[at + i] = await longText(bytes.subarray(low, high), sliceBytes, pause)
      i++
      continue
    }
    let end = i + 1
    while (end < count && end - i < sliceValues) {
      const from = Math.min(low, starts[end])
      const to = Math.max(high, ends[end])
      if (to - from > sliceBytes) break
      low = from
      high = to
      end++
    }
    textsOfSpan(bytes.subarray(low, high), low, starts, ends, i, end, list, at)
    i = end
    if (i < count) await pause()
  }
}

/**
 * The pieces are concatenated, not joined: the engine keeps them as one string without copying
 * them, and makes it flat only where its characters are read, if ever, as one copy at memory speed.
 */
async function longText(bytes: Uint8Array, sliceBytes: number, pause: () => Promise<void>): Promise<string> {
  // A decoder of its own: a stream in progress must not meet another page's decode.
  const decoder = new TextDecoder('utf-8', { ignoreBOM: true })
  let text = ''
  for (let at = 0; at < bytes.length; at += sliceBytes) {
    text += decoder.decode(bytes.subarray(at, at + sliceBytes), { stream: true })
    await pause()
  }
  return text + decoder.decode()
}

// The value bounds of a page's texts go into buffers lent to every page in turn: fresh memory
// costs more here than the decode. A page with more values than this gets buffers of its own.
const maxLentSpans = 1 << 21

/** Bounds of `count` values, in buffers lent to each caller in turn. */
function spanLender(): (count: number) => { starts: Float64Array, ends: Float64Array } {
  let starts = new Float64Array(0)
  let ends = new Float64Array(0)
  return (count) => {
    if (count > maxLentSpans) return { starts: new Float64Array(count), ends: new Float64Array(count) }
    if (starts.length < count) {
      starts = new Float64Array(count)
      ends = new Float64Array(count)
    }
    return { starts: starts.subarray(0, count), ends: ends.subarray(0, count) }
  }
}

const lentSpans = spanLender()
// Pending texts keep their bounds while other pages decode: in buffers of their own, lent to the
// one large page decoded at a time.
const pendingSpans = spanLender()

/** Whether every byte is below 0x80, tested a word at a time: a test per byte costs several times more. */
function isAscii(bytes: Uint8Array): boolean {
  const { byteOffset, length } = bytes
  let bits = 0
  let i = 0
  const head = Math.min((4 - (byteOffset & 3)) & 3, length)
  for (; i < head; i++) bits |= bytes[i]
  const words = (length - i) >>> 2
  if (words > 0) {
    const view = new Uint32Array(bytes.buffer, byteOffset + i, words)
    for (let k = 0; k < words; k++) bits |= view[k]
    i += words * 4
  }
  for (; i < length; i++) bits |= bytes[i]
  return (bits & 0x80808080) === 0
}

/**
 * Text of each [start, end) of bounds `first` to `last` − 1, less `base`, of `bytes` into `output`
 * from `at` + `first`: cut from one latin1 decode when ASCII, else decoded as UTF-8.
 */
function textsOfSpan(
  bytes: Uint8Array, base: number, starts: Float64Array, ends: Float64Array, first: number, last: number, output: ColumnValue[],
  at: number,
): void {
  const ascii = isAscii(bytes)
  const text = latin1Decoder.decode(bytes)
  for (let i = first; i < last; i++) {
    const start = starts[i] - base
    const end = ends[i] - base
    if (!ascii) {
      let j = start
      while (j < end && bytes[j] < 0x80) j++
      if (j < end) {
        output[at + i] = utf8Decoder.decode(bytes.subarray(start, end))
        continue
      }
    }
    output[at + i] = text.substring(start, end)
  }
}

/**
 * Whether a page's BYTE_ARRAY values become text by the built-in decode: rule 12 is the first
 * that applies and its hook is the built-in one. Such pages may skip their byte views altogether.
 */
export function convertsToBuiltInText(context: ConvertContext): boolean {
  const { element, schemaPath, parsers } = context
  if (element.type !== 'BYTE_ARRAY' || parsers.stringFromBytes !== builtInParsers.stringFromBytes) return false
  const converted = element.converted_type
  const logicalType = element.logical_type?.type
  if (converted !== undefined && converted !== 'UTF8' && converted !== 'ENUM') return false
  if (logicalType === 'GEOMETRY' || logicalType === 'GEOGRAPHY') return false
  if (converted === undefined && element.logical_type === undefined
    && schemaPath.some((node) => node.element.logical_type?.type === 'VARIANT')) return false
  return converted === 'UTF8' || logicalType === 'STRING' || context.utf8 !== false
}

/**
 * PLAIN BYTE_ARRAY values read straight into text, for pages where `convertsToBuiltInText`
 * holds: the same texts as the byte views through the built-in decode, without the views.
 */
export function plainTexts(cursor: ByteCursor, count: number): string[] {
  const output: string[] = new Array(count)
  plainTextsInto(cursor, count, output, 0)
  return output
}

/** `plainTexts` written into `list` from index `at`, with no list of their own. */
export function plainTextsInto(cursor: ByteCursor, count: number, list: ColumnValue[], at: number): void {
  const { bytes, starts, ends } = plainTextBounds(cursor, count, lentSpans)
  textsOfSpan(bytes, 0, starts, ends, 0, count, list, at)
}

/**
 * `plainTextsInto` with the texts' bounds read and checked now, and their decode left pending, for
 * the one large page decoded at a time: its bounds are lent to it until the next one's.
 */
export function plainTextsLater(cursor: ByteCursor, count: number, list: ColumnValue[], at: number): PendingTexts {
  return { ...plainTextBounds(cursor, count, pendingSpans), list, at }
}

/** The bounds of `count` length-prefixed values from the cursor, relative to the span they take, which the cursor moves past. */
function plainTextBounds(
  cursor: ByteCursor, count: number, spansFor: (count: number) => { starts: Float64Array, ends: Float64Array },
): { bytes: Uint8Array, starts: Float64Array, ends: Float64Array } {
  const { view } = cursor
  const begin = cursor.offset
  const end = view.byteLength
  if (!Number.isInteger(count) || count < 0 || begin + count * 4 > end) {
    throw new Error(`parquet plain byte array lengths of ${count} values out of range`)
  }
  const { starts, ends } = spansFor(count)
  let offset = begin
  for (let i = 0; i < count; i++) {
    if (offset + 4 > end) throw new Error(`parquet plain byte array length at offset ${offset} out of range`)
    const length = view.getUint32(offset, true)
    offset += 4
    if (offset + length > end) throw new Error(`parquet plain byte array value of ${length} bytes at offset ${offset} out of range`)
    starts[i] = offset - begin
    ends[i] = offset - begin + length
    offset += length
  }
  cursor.offset = offset
  return { bytes: new Uint8Array(view.buffer, view.byteOffset + begin, offset - begin), starts, ends }
}

function timestamps(values: ConvertedValues, parsers: ValueParsers, unit: string): ColumnValue[] {
  const count = values.length
  const output: ColumnValue[] = new Array(count)
  if (unit === 'MICROS') {
    for (let i = 0; i < count; i++) output[i] = parsers.timestampFromMicroseconds(BigInt(values[i] as bigint))
  } else if (unit === 'NANOS') {
    for (let i = 0; i < count; i++) output[i] = parsers.timestampFromNanoseconds(BigInt(values[i] as bigint))
  } else {
    for (let i = 0; i < count; i++) output[i] = parsers.timestampFromMilliseconds(values[i] as bigint)
  }
  return output
}

// One callback per page, not per value: the loop itself stays on plain indices.
function mapEach(values: ConvertedValues, convert: (value: ColumnValue) => ColumnValue): ColumnValue[] {
  const count = values.length
  const output: ColumnValue[] = new Array(count)
  for (let i = 0; i < count; i++) output[i] = convert(values[i])
  return output
}
