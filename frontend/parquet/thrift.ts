import type { ByteCursor } from './cursor.js'

/** A Thrift struct decoded without a schema: `field_<id>` → value. */
export type ThriftRecord = { [field: `field_${number}`]: ThriftValue | undefined }
export type ThriftValue = boolean | number | bigint | Uint8Array | ThriftRecord | ThriftValue[]

// Parquet's structures nest a handful of levels; anything deeper is hostile input.
const maxNestingDepth = 64

// The record keys of the common field ids, made once rather than per field decoded.
const fieldKeys = Array.from({ length: 64 }, (_, id) => `field_${id}` as const)

const STOP = 0
const BOOLEAN_TRUE = 1
const BOOLEAN_FALSE = 2
const BYTE = 3
const I16 = 4
const I32 = 5
const I64 = 6
const DOUBLE = 7
const BINARY = 8
const LIST = 9
const STRUCT = 12

function readByte(cursor: ByteCursor): number {
  if (cursor.offset >= cursor.view.byteLength) throw new Error('thrift read past end of buffer')
  return cursor.view.getUint8(cursor.offset++)
}

/** Unsigned LEB128 in 32-bit arithmetic; the result is the 32 bits as a signed integer. */
export function readUnsignedVarint32(cursor: ByteCursor): number {
  const { view } = cursor
  const end = view.byteLength
  let result = 0
  let shift = 0
  let offset = cursor.offset
  for (;;) {
    if (offset >= end) throw new Error('varint read past end of buffer')
    const byte = view.getUint8(offset++)
    if (shift < 32) result |= (byte & 0x7f) << shift
    if ((byte & 0x80) === 0) break
    shift += 7
  }
  cursor.offset = offset
  return result
}

// Varints of Parquet's own fields fit in ten bytes; longer ones (hostile or not) are assembled by
// halves, since folding groups into one growing big integer costs time quadratic in the length.
const shortVarint64Bytes = 10
// Up to seven bytes (49 bits) a varint is exact in a double, so it costs one big integer, not several.
const numberVarintBytes = 7

/** The offset just past the varint that starts at `start`. */
function varintEnd(view: DataView, start: number): number {
  let end = start
  for (;;) {
    if (end >= view.byteLength) throw new Error('varint read past end of buffer')
    if ((view.getUint8(end++) & 0x80) === 0) return end
  }
}

function varintNumber(view: DataView, start: number, end: number): number {
  let value = 0
  let scale = 1
  for (let offset = start; offset < end; offset++, scale *= 128) value += (view.getUint8(offset) & 0x7f) * scale
  return value
}

function varintBigint(view: DataView, start: number, end: number): bigint {
  return end - start <= shortVarint64Bytes ? varintGroups(view, start, end) : varintHalves(view, start, end)
}

/** Unsigned LEB128 accumulated without loss into a big integer. */
export function readUnsignedVarint64(cursor: ByteCursor): bigint {
  const { view } = cursor
  const start = cursor.offset
  const end = varintEnd(view, start)
  cursor.offset = end
  return end - start <= numberVarintBytes ? BigInt(varintNumber(view, start, end)) : varintBigint(view, start, end)
}

// Bytes [start, end) as 28-bit groups folded into a big integer: few bigint steps per varint.
function varintGroups(view: DataView, start: number, end: number): bigint {
  let result = 0n
  let shift = 0n
  for (let offset = start; offset < end; shift += 28n) {
    const groupEnd = Math.min(end, offset + 4)
    let group = 0
    for (let groupShift = 0; offset < groupEnd; groupShift += 7) group |= (view.getUint8(offset++) & 0x7f) << groupShift
    result |= BigInt(group >>> 0) << shift
  }
  return result
}

function varintHalves(view: DataView, start: number, end: number): bigint {
  if (end - start <= shortVarint64Bytes) return varintGroups(view, start, end)
  const middle = start + ((end - start) >> 1)
  return varintHalves(view, start, middle) | (varintHalves(view, middle, end) << BigInt(7 * (middle - start)))
}

export function readSignedVarint32(cursor: ByteCursor): number {
  const u = readUnsignedVarint32(cursor)
  return (u >>> 1) ^ -(u & 1)
}

export function readSignedVarint64(cursor: ByteCursor): bigint {
  const { view } = cursor
  const start = cursor.offset
  const end = varintEnd(view, start)
  cursor.offset = end
  if (end - start <= numberVarintBytes) {
    const u = varintNumber(view, start, end)
    return BigInt(u % 2 === 0 ? u / 2 : -(u + 1) / 2)
  }
  const u = varintBigint(view, start, end)
  return (u >> 1n) ^ -(u & 1n)
}

/** One value of compact type `type`. */
export function readThriftField(cursor: ByteCursor, type: number): ThriftValue {
  return readField(cursor, type, 0)
}

/** A struct up to and including its STOP byte; the end of the view ends it as a STOP would. */
export function readThriftStruct(cursor: ByteCursor): ThriftRecord {
  return readStruct(cursor, 0)
}

function readStruct(cursor: ByteCursor, depth: number): ThriftRecord {
  if (depth > maxNestingDepth) throw new Error('thrift structure nested too deeply')
  const record: ThriftRecord = {}
  let lastId = 0
  while (cursor.offset < cursor.view.byteLength) {
    const header = readByte(cursor)
    const type = header & 0x0f
    if (type === STOP) break
    const delta = header >> 4
    const id = delta === 0 ? readSignedVarint32(cursor) : lastId + delta
    record[id >= 0 && id < fieldKeys.length ? fieldKeys[id] : `field_${id}` as const] = readField(cursor, type, depth)
    lastId = id
  }
  return record
}

function readField(cursor: ByteCursor, type: number, depth: number): ThriftValue {
  switch (type) {
    case BOOLEAN_TRUE: return true
    case BOOLEAN_FALSE: return false
    case BYTE: {
      const value = readByte(cursor)
      return value > 127 ? value - 256 : value
    }
    case I16:
    case I32: return readSignedVarint32(cursor)
    case I64: return readSignedVarint64(cursor)
    case DOUBLE: {
      if (cursor.offset + 8 > cursor.view.byteLength) throw new Error('thrift read past end of buffer')
      const value = cursor.view.getFloat64(cursor.offset, true)
      cursor.offset += 8
      return value
    }
    case BINARY: {
      const length = readUnsignedVarint32(cursor)
      const { view, offset } = cursor
      if (length < 0 || offset + length > view.byteLength) throw new Error(`thrift binary length ${length} out of bounds`)
      cursor.offset = offset + length
      return new Uint8Array(view.buffer, view.byteOffset + offset, length)
    }
    case LIST: return readList(cursor, depth + 1)
    case STRUCT: return readStruct(cursor, depth + 1)
    default: throw new Error(`thrift unhandled type: ${type}`)
  }
}

function readList(cursor: ByteCursor, depth: number): ThriftValue[] {
  if (depth > maxNestingDepth) throw new Error('thrift structure nested too deeply')
  const header = readByte(cursor)
  const elementType = header & 0x0f
  let size = header >> 4
  if (size === 15) size = readUnsignedVarint32(cursor)
  if (size < 0) throw new Error(`thrift list size ${size} out of bounds`)
  const remaining = cursor.view.byteLength - cursor.offset
  if (elementType === BOOLEAN_TRUE || elementType === BOOLEAN_FALSE) {
    if (size > remaining) throw new Error(`thrift list size ${size} out of bounds`)
    const values: boolean[] = new Array(size)
    for (let i = 0; i < size; i++) values[i] = readByte(cursor) === 1
    return values
  }
  // Every element takes at least one byte, so a size beyond the remaining bytes is refused before
  // anything is allocated for it.
  if (size > remaining) throw new Error(`thrift list size ${size} out of bounds`)
  const values: ThriftValue[] = new Array(size)
  for (let i = 0; i < size; i++) values[i] = readField(cursor, elementType, depth)
  return values
}
