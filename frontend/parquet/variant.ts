import { type ColumnRecord, type ColumnValue, isMissing, isRecord, setField } from './columnValue.js'
import { type ByteCursor, cursorOver } from './cursor.js'
import { scaleDecimal } from './decimal.js'
import { builtInParsers, type ValueParsers } from './parsers.js'

/** The field-name dictionary of a Variant value. */
export interface VariantMetadata {
  dictionary: string[]
}

// Objects and arrays nest; anything this deep is hostile input, not data.
const maxVariantDepth = 256
// Sizes and offsets are unsigned and must stay below 2^31.
const sizeLimit = 2 ** 31

// Field names drop a leading byte-order mark, as the file's other names do; string values keep it.
const utf8 = new TextDecoder()
const textDecoder = new TextDecoder('utf-8', { ignoreBOM: true })

// Every value starts with its own header byte, so a value of n bytes holds at most n values. Object
// and array offsets may point at shared bytes; this bound stops a few hundred bytes of mutual
// references from unfolding into an exponential number of values.
interface PartBudget {
  left: number
}

// Keyed by the buffer the metadata bytes view (not keeping it alive), then by the view's place in it.
const metadataCache = new WeakMap<ArrayBufferLike, Map<string, VariantMetadata>>()

function outOfBounds(what: string): Error {
  return new Error(`parquet variant ${what} reaches past the end of its bytes`)
}

/** An unsigned little-endian integer of `size` (1 to 4) bytes at `position`, checked against the view. */
function readSize(view: DataView, position: number, size: number, what: string): number {
  if (position < 0 || position + size > view.byteLength) throw outOfBounds(what)
  let value = 0
  for (let i = size - 1; i >= 0; i--) value = value * 256 + view.getUint8(position + i)
  if (value >= sizeLimit) throw new Error(`parquet variant ${what} ${value} is too large`)
  return value
}

function bytesAt(view: DataView, start: number, length: number, what: string): Uint8Array {
  if (start < 0 || length < 0 || start + length > view.byteLength) throw outOfBounds(what)
  return new Uint8Array(view.buffer, view.byteOffset + start, length)
}

/** The decoded metadata of a row's metadata bytes; each distinct view is decoded once per buffer. */
export function readVariantMetadata(bytes: Uint8Array): VariantMetadata {
  let byView = metadataCache.get(bytes.buffer)
  const key = `${bytes.byteOffset},${bytes.byteLength}`
  const cached = byView?.get(key)
  if (cached) return cached
  const metadata = decodeMetadata(bytes)
  if (!byView) {
    byView = new Map()
    metadataCache.set(bytes.buffer, byView)
  }
  byView.set(key, metadata)
  return metadata
}

function decodeMetadata(bytes: Uint8Array): VariantMetadata {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  if (view.byteLength < 1) throw outOfBounds('metadata')
  const header = view.getUint8(0)
  const version = header & 0x0f
  if (version !== 1) throw new Error(`parquet unsupported variant metadata version: ${version}`)
  const offsetSize = (header >> 6) + 1
  const count = readSize(view, 1, offsetSize, 'metadata size')
  const offsetsStart = 1 + offsetSize
  // n + 1 offsets must fit before anything is allocated for n names.
  if (offsetsStart + (count + 1) * offsetSize > view.byteLength) throw outOfBounds('metadata offsets')
  const namesStart = offsetsStart + (count + 1) * offsetSize
  const dictionary: string[] = new Array(count)
  let start = readSize(view, offsetsStart, offsetSize, 'metadata offset')
  for (let i = 0; i < count; i++) {
    const end = readSize(view, offsetsStart + (i + 1) * offsetSize, offsetSize, 'metadata offset')
    if (end < start) throw outOfBounds('metadata name')
    dictionary[i] = utf8.decode(bytesAt(view, namesStart + start, end - start, 'metadata name'))
    start = end
  }
  return { dictionary }
}

/** The value encoded at the cursor; the cursor ends just past the value's own bytes. */
export function decodeVariantValue(
  cursor: ByteCursor, metadata: VariantMetadata, parsers: ValueParsers = builtInParsers,
): ColumnValue {
  const budget: PartBudget = { left: cursor.view.byteLength - cursor.offset }
  return decodeValue(cursor, metadata, parsers, 0, budget)
}

function decodeValue(
  cursor: ByteCursor, metadata: VariantMetadata, parsers: ValueParsers, depth: number, budget: PartBudget,
): ColumnValue {
  if (depth > maxVariantDepth) throw new Error('parquet variant value nested too deeply')
  const { view } = cursor
  const at = cursor.offset
  if (at >= view.byteLength) throw outOfBounds('value')
  if (--budget.left < 0) throw new Error('parquet variant value holds more parts than it has bytes')
  const header = view.getUint8(at)
  const basicType = header & 0x03
  const valueHeader = header >> 2
  cursor.offset = at + 1
  switch (basicType) {
    case 0: return decodePrimitive(cursor, valueHeader, parsers)
    case 1: {
      const text = textDecoder.decode(bytesAt(view, cursor.offset, valueHeader, 'short text'))
      cursor.offset += valueHeader
      return text
    }
    case 2: return decodeObject(cursor, valueHeader, metadata, parsers, depth, budget)
    default: return decodeArray(cursor, valueHeader, metadata, parsers, depth, budget)
  }
}

function decodeObject(
  cursor: ByteCursor, valueHeader: number, metadata: VariantMetadata, parsers: ValueParsers, depth: number,
  budget: PartBudget,
): ColumnRecord {
  const { view } = cursor
  const offsetSize = (valueHeader & 0x03) + 1
  const idSize = ((valueHeader >> 2) & 0x03) + 1
  const countSize = valueHeader & 0x10 ? 4 : 1
  let position = cursor.offset
  const count = readSize(view, position, countSize, 'object size')
  position += countSize
  const idsStart = position
  const offsetsStart = idsStart + count * idSize
  const valuesStart = offsetsStart + (count + 1) * offsetSize
  if (valuesStart > view.byteLength) throw outOfBounds('object')
  const record: ColumnRecord = {}
  const { dictionary } = metadata
  for (let i = 0; i < count; i++) {
    const id = readSize(view, idsStart + i * idSize, idSize, 'field id')
    const offset = readSize(view, offsetsStart + i * offsetSize, offsetSize, 'field offset')
    // An id outside the dictionary has no name of its own; its number keeps the field visible.
    const name = id < dictionary.length ? dictionary[id] : String(id)
    setField(record, name, decodeValue({ view, offset: valuesStart + offset }, metadata, parsers, depth + 1, budget))
  }
  const end = valuesStart + readSize(view, offsetsStart + count * offsetSize, offsetSize, 'field offset')
  if (end > view.byteLength) throw outOfBounds('object')
  cursor.offset = end
  return record
}

function decodeArray(
  cursor: ByteCursor, valueHeader: number, metadata: VariantMetadata, parsers: ValueParsers, depth: number,
  budget: PartBudget,
): ColumnValue[] {
  const { view } = cursor
  const offsetSize = (valueHeader & 0x03) + 1
  const countSize = valueHeader & 0x04 ? 4 : 1
  const count = readSize(view, cursor.offset, countSize, 'array size')
  const offsetsStart = cursor.offset + countSize
  const valuesStart = offsetsStart + (count + 1) * offsetSize
  if (valuesStart > view.byteLength) throw outOfBounds('array')
  const list: ColumnValue[] = new Array(count)
  for (let i = 0; i < count; i++) {
    const offset = readSize(view, offsetsStart + i * offsetSize, offsetSize, 'element offset')
    list[i] = decodeValue({ view, offset: valuesStart + offset }, metadata, parsers, depth + 1, budget)
  }
  const end = valuesStart + readSize(view, offsetsStart + count * offsetSize, offsetSize, 'element offset')
  if (end > view.byteLength) throw outOfBounds('array')
  cursor.offset = end
  return list
}

// Fixed byte widths after the header of primitive ids 0 to 20; -1 marks a length-prefixed one.
const primitiveWidths = [0, 0, 0, 1, 2, 4, 8, 8, 5, 9, 17, 4, 8, 8, 4, -1, -1, 8, 8, 8, 16]

function decodePrimitive(cursor: ByteCursor, type: number, parsers: ValueParsers): ColumnValue {
  const { view } = cursor
  const at = cursor.offset
  if (type >= primitiveWidths.length) throw new Error(`parquet unsupported variant primitive type: ${type}`)
  const width = primitiveWidths[type]
  if (width < 0) {
    const length = readSize(view, at, 4, 'length')
    const bytes = bytesAt(view, at + 4, length, 'value')
    cursor.offset = at + 4 + length
    return type === 15 ? bytes : textDecoder.decode(bytes)
  }
  if (at + width > view.byteLength) throw outOfBounds('primitive')
  cursor.offset = at + width
  switch (type) {
    case 0: return null
    case 1: return true
    case 2: return false
    case 3: return view.getInt8(at)
    case 4: return view.getInt16(at, true)
    case 5: return view.getInt32(at, true)
    case 6: return view.getBigInt64(at, true)
    case 7: return view.getFloat64(at, true)
    case 8: return scaleDecimal(view.getInt32(at + 1, true), view.getUint8(at))
    case 9: return scaleDecimal(view.getBigInt64(at + 1, true), view.getUint8(at))
    case 10: {
      const unscaled = (view.getBigInt64(at + 9, true) << 64n) | view.getBigUint64(at + 1, true)
      return scaleDecimal(unscaled, view.getUint8(at))
    }
    case 11: return parsers.dateFromDays(view.getInt32(at, true))
    case 12:
    case 13: return parsers.timestampFromMicroseconds(view.getBigInt64(at, true))
    case 14: return view.getFloat32(at, true)
    case 17: return view.getBigInt64(at, true)
    case 18:
    case 19: return parsers.timestampFromNanoseconds(view.getBigInt64(at, true))
    default: return uuidText(new Uint8Array(view.buffer, view.byteOffset + at, 16))
  }
}

function uuidText(bytes: Uint8Array): string {
  let hex = ''
  for (let i = 0; i < 16; i++) {
    if (i === 4 || i === 6 || i === 8 || i === 10) hex += '-'
    hex += bytes[i].toString(16).padStart(2, '0')
  }
  return hex
}

/** The value of a row's `typed_value`, with the row's metadata for its encoded parts. */
export function decodeShreddedValue(
  typed: ColumnValue, metadata: VariantMetadata, parsers: ValueParsers = builtInParsers,
): ColumnValue {
  // Typed bytes are a binary value shredded as itself, not an encoded Variant value.
  if (typed instanceof Uint8Array) return typed
  if (Array.isArray(typed)) {
    const list: ColumnValue[] = new Array(typed.length)
    for (let i = 0; i < typed.length; i++) list[i] = decodeShreddedValue(typed[i], metadata, parsers)
    return list
  }
  if (!isRecord(typed)) return typed
  if ('typed_value' in typed) return combine(typed.typed_value, typed.value, metadata, parsers)
  // A field group with only its encoded part: a missing one is a missing value, not a record of it.
  if ('value' in typed && !isRecord(typed.value)) {
    return typed.value instanceof Uint8Array ? decodeVariantValue(cursorOver(typed.value), metadata, parsers) : typed.value
  }
  const fields: ColumnRecord = {}
  for (const name of Object.keys(typed)) {
    const group = typed[name]
    // A shredded field with neither part is not in this row's object at all.
    if (isRecord(group) && isMissing(group.value) && isMissing(group.typed_value)) continue
    setField(fields, name, decodeShreddedValue(group, metadata, parsers))
  }
  return fields
}

/** A value from its typed part laid over its encoded part; either may be missing. */
function combine(typedValue: ColumnValue, value: ColumnValue, metadata: VariantMetadata, parsers: ValueParsers): ColumnValue {
  const typed = isMissing(typedValue) ? typedValue : decodeShreddedValue(typedValue, metadata, parsers)
  const encoded = value instanceof Uint8Array ? decodeVariantValue(cursorOver(value), metadata, parsers) : value
  if (isMissing(typed)) return encoded
  if (isMissing(encoded)) return typed
  // A partially shredded object: typed fields replace encoded fields of the same name.
  if (isRecord(typed) && isRecord(encoded)) return { ...encoded, ...typed }
  return typed
}

/** Decodes the zipped rows of a Variant group (entries, or wrapper lists of them), keeping their shape. */
export function decodeVariantColumn(data: ColumnValue, parsers: ValueParsers = builtInParsers): ColumnValue {
  if (Array.isArray(data)) {
    const out: ColumnValue[] = new Array(data.length)
    for (let i = 0; i < data.length; i++) out[i] = decodeVariantColumn(data[i], parsers)
    return out
  }
  if (!isRecord(data) || !('metadata' in data)) return data
  const bytes = data.metadata
  if (!(bytes instanceof Uint8Array)) throw new Error('parquet variant value without metadata')
  return combine(data.typed_value, data.value, readVariantMetadata(bytes), parsers)
}
