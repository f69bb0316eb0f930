import type { ColumnValue } from './columnValue.js'
import { cursorOver } from './cursor.js'
import { scaleDecimal, unscaledFromBytes } from './decimal.js'
import { applyGeoMetadata } from './geo.js'
import { halfFloatFromBytes } from './halfFloat.js'
import {
  codecNames, convertedTypeNames, edgeAlgorithmNames, encodingNames, nameOf, pageTypeNames, physicalTypeNames,
  repetitionTypeNames,
} from './names.js'
import { parsersInForce, type ValueParsers } from './parsers.js'
import { readThriftStruct, type ThriftRecord, type ThriftValue } from './thrift.js'
import type {
  BoundingBox, ColumnChunk, ColumnMetaData, Encoding, FileMetaData, GeospatialStatistics, KeyValue, LogicalType,
  PageEncodingStats, RowGroup, SchemaElement, SizeStatistics, SortingColumn, Statistics, TimeUnit,
  UnknownLogicalType,
} from './types.js'
import { asBigint, asBoolean, asBytes, asList, asNumber, asRecord, put } from './thriftFields.js'

export interface DecodeMetadataOptions {
  /** Hooks put in place of the built-in ones of the same name. */
  parsers?: Partial<ValueParsers>
  /** Mark the WKB columns that the file's "geo" metadata names (default true). */
  geoparquet?: boolean
}

/** "PAR1" read as an unsigned 32-bit little-endian integer. */
export const parquetMagic = 0x31524150
/** The footer's trailer: the metadata length and the magic. */
export const footerTrailerLength = 8

// Not fatal: malformed sequences become U+FFFD; a leading byte-order mark is dropped.
const utf8 = new TextDecoder('utf-8')

function asText(value: ThriftValue | undefined): string | undefined {
  return value instanceof Uint8Array ? textOf(value) : undefined
}

function requiredList(value: ThriftValue | undefined, what: string): ThriftValue[] {
  const list = asList(value)
  if (!list) throw new Error(`parquet metadata has no ${what}`)
  return list
}

/** The list's elements in one form, those of any other form left out. */
function listOf<T>(value: ThriftValue | undefined, read: (element: ThriftValue) => T | undefined): T[] | undefined {
  const list = asList(value)
  if (!list) return undefined
  const result: T[] = []
  for (let i = 0; i < list.length; i++) {
    const element = read(list[i])
    if (element !== undefined) result.push(element)
  }
  return result
}

function recordsOf<T>(value: ThriftValue | undefined, read: (record: ThriftRecord) => T): T[] | undefined {
  const list = asList(value)
  if (!list) return undefined
  const result: T[] = []
  for (let i = 0; i < list.length; i++) {
    const record = asRecord(list[i])
    if (record) result.push(read(record))
  }
  return result
}

// Column paths repeat in every row group and are nearly always short ASCII: decoded without a
// decoder call, byte by byte; anything else goes through the full UTF-8 decode.
const shortTextLength = 64

function textOf(bytes: Uint8Array): string {
  const length = bytes.length
  if (length > shortTextLength) return utf8.decode(bytes)
  let text = ''
  for (let i = 0; i < length; i++) {
    const byte = bytes[i]
    if (byte >= 0x80) return utf8.decode(bytes)
    text += String.fromCharCode(byte)
  }
  return text
}

function textList(value: ThriftValue | undefined): string[] | undefined {
  const list = asList(value)
  if (!list) return undefined
  const result: string[] = []
  for (let i = 0; i < list.length; i++) {
    const element = list[i]
    if (element instanceof Uint8Array) result.push(textOf(element))
  }
  return result
}

function nameList<T>(table: readonly T[], value: ThriftValue | undefined): T[] | undefined {
  const list = asList(value)
  if (!list) return undefined
  const result: T[] = []
  for (let i = 0; i < list.length; i++) {
    const name = nameOf(table, list[i])
    if (name !== undefined) result.push(name)
  }
  return result
}

/** "MILLIS", "MICROS" or "NANOS" from Parquet's time-unit union. */
export function decodeTimeUnit(unit: ThriftValue | undefined): TimeUnit {
  const record = asRecord(unit)
  if (record?.field_1 !== undefined) return 'MILLIS'
  if (record?.field_2 !== undefined) return 'MICROS'
  if (record?.field_3 !== undefined) return 'NANOS'
  throw new Error('parquet time unit required')
}

/** The logical type named by the union's first known member; a union without one stays as decoded. */
export function decodeLogicalType(union: ThriftRecord): LogicalType {
  if (union.field_1 !== undefined) return { type: 'STRING' }
  if (union.field_2 !== undefined) return { type: 'MAP' }
  if (union.field_3 !== undefined) return { type: 'LIST' }
  if (union.field_4 !== undefined) return { type: 'ENUM' }
  if (union.field_5 !== undefined) {
    const member = asRecord(union.field_5)
    const decimal: LogicalType = { type: 'DECIMAL' }
    put(decimal, 'scale', asNumber(member?.field_1))
    put(decimal, 'precision', asNumber(member?.field_2))
    return decimal
  }
  if (union.field_6 !== undefined) return { type: 'DATE' }
  if (union.field_7 !== undefined || union.field_8 !== undefined) {
    const member = asRecord(union.field_7 ?? union.field_8)
    const result: { type: 'TIME' | 'TIMESTAMP', isAdjustedToUTC?: boolean, unit: TimeUnit } = {
      type: union.field_7 !== undefined ? 'TIME' : 'TIMESTAMP',
      unit: decodeTimeUnit(member?.field_2),
    }
    put(result, 'isAdjustedToUTC', asBoolean(member?.field_1))
    return result as LogicalType
  }
  if (union.field_10 !== undefined) {
    const member = asRecord(union.field_10)
    const integer: LogicalType = { type: 'INTEGER' }
    put(integer, 'bitWidth', asNumber(member?.field_1))
    put(integer, 'isSigned', asBoolean(member?.field_2))
    return integer
  }
  if (union.field_11 !== undefined) return { type: 'NULL' }
  if (union.field_12 !== undefined) return { type: 'JSON' }
  if (union.field_13 !== undefined) return { type: 'BSON' }
  if (union.field_14 !== undefined) return { type: 'UUID' }
  if (union.field_15 !== undefined) return { type: 'FLOAT16' }
  if (union.field_16 !== undefined) {
    const variant: LogicalType = { type: 'VARIANT' }
    put(variant, 'specification_version', asNumber(asRecord(union.field_16)?.field_1))
    return variant
  }
  if (union.field_17 !== undefined) {
    const geometry: LogicalType = { type: 'GEOMETRY' }
    put(geometry, 'crs', asText(asRecord(union.field_17)?.field_1))
    return geometry
  }
  if (union.field_18 !== undefined) {
    const member = asRecord(union.field_18)
    const geography: LogicalType = { type: 'GEOGRAPHY' }
    put(geography, 'crs', asText(member?.field_1))
    put(geography, 'algorithm', nameOf(edgeAlgorithmNames, member?.field_2))
    return geography
  }
  return union as UnknownLogicalType
}

function fixedWidth(bytes: Uint8Array, width: number, leaf: SchemaElement): DataView {
  if (bytes.length < width) {
    throw new Error(`parquet statistics value of ${bytes.length} bytes is too short for ${leaf.type} ${leaf.converted_type ?? leaf.logical_type?.type ?? ''}`.trimEnd())
  }
  return new DataView(bytes.buffer, bytes.byteOffset, bytes.length)
}

/** One statistics value, converted by the leaf's types as written in the file. */
export function convertStatValue(bytes: Uint8Array | undefined, leaf: SchemaElement, parsers: ValueParsers): ColumnValue {
  if (bytes === undefined) return undefined
  const { type, converted_type: convertedType, logical_type: logicalType } = leaf
  const length = bytes.length
  if (type === 'BOOLEAN') return bytes[0] === 1
  if (type === 'BYTE_ARRAY') return parsers.stringFromBytes(bytes)
  if (type === 'FLOAT' && length === 4) return new DataView(bytes.buffer, bytes.byteOffset, 4).getFloat32(0, true)
  if (type === 'DOUBLE' && length === 8) return new DataView(bytes.buffer, bytes.byteOffset, 8).getFloat64(0, true)
  if (type === 'INT32' && convertedType === 'DATE') return parsers.dateFromDays(fixedWidth(bytes, 4, leaf).getInt32(0, true))
  if (type === 'INT64') {
    if (convertedType === 'TIMESTAMP_MILLIS') return parsers.timestampFromMilliseconds(fixedWidth(bytes, 8, leaf).getBigInt64(0, true))
    if (convertedType === 'TIMESTAMP_MICROS') return parsers.timestampFromMicroseconds(fixedWidth(bytes, 8, leaf).getBigInt64(0, true))
    if (logicalType?.type === 'TIMESTAMP') {
      const value = fixedWidth(bytes, 8, leaf).getBigInt64(0, true)
      if (logicalType.unit === 'NANOS') return parsers.timestampFromNanoseconds(value)
      if (logicalType.unit === 'MICROS') return parsers.timestampFromMicroseconds(value)
      return parsers.timestampFromMilliseconds(value)
    }
  }
  if (type === 'INT32' && length === 4) return new DataView(bytes.buffer, bytes.byteOffset, 4).getInt32(0, true)
  if (type === 'INT64' && length === 8) return new DataView(bytes.buffer, bytes.byteOffset, 8).getBigInt64(0, true)
  if (convertedType === 'DECIMAL') return scaleDecimal(unscaledFromBytes(bytes), leaf.scale ?? 0)
  if (logicalType?.type === 'FLOAT16') return halfFloatFromBytes(bytes)
  return bytes
}

/** A chunk's statistics with min and max values converted; absent when the struct is absent. */
export function decodeStatistics(
  struct: ThriftRecord | undefined, leaf: SchemaElement, parsers: ValueParsers,
): Statistics | undefined {
  if (!struct) return undefined
  const statistics: Statistics = {}
  const max = convertStatValue(asBytes(struct.field_1), leaf, parsers)
  if (max !== undefined) statistics.max = max
  const min = convertStatValue(asBytes(struct.field_2), leaf, parsers)
  if (min !== undefined) statistics.min = min
  const nullCount = asBigint(struct.field_3)
  if (nullCount !== undefined) statistics.null_count = nullCount
  const distinctCount = asBigint(struct.field_4)
  if (distinctCount !== undefined) statistics.distinct_count = distinctCount
  const maxValue = convertStatValue(asBytes(struct.field_5), leaf, parsers)
  if (maxValue !== undefined) statistics.max_value = maxValue
  const minValue = convertStatValue(asBytes(struct.field_6), leaf, parsers)
  if (minValue !== undefined) statistics.min_value = minValue
  const maxExact = asBoolean(struct.field_7)
  if (maxExact !== undefined) statistics.is_max_value_exact = maxExact
  const minExact = asBoolean(struct.field_8)
  if (minExact !== undefined) statistics.is_min_value_exact = minExact
  return statistics
}

function decodeKeyValue(record: ThriftRecord): KeyValue {
  const entry: KeyValue = {}
  put(entry, 'key', asText(record.field_1))
  put(entry, 'value', asText(record.field_2))
  return entry
}

function decodeSchemaElement(record: ThriftRecord): SchemaElement {
  const element: SchemaElement = {}
  put(element, 'type', nameOf(physicalTypeNames, record.field_1))
  put(element, 'type_length', asNumber(record.field_2))
  put(element, 'repetition_type', nameOf(repetitionTypeNames, record.field_3))
  put(element, 'name', asText(record.field_4))
  put(element, 'num_children', asNumber(record.field_5))
  put(element, 'converted_type', nameOf(convertedTypeNames, record.field_6))
  put(element, 'scale', asNumber(record.field_7))
  put(element, 'precision', asNumber(record.field_8))
  put(element, 'field_id', asNumber(record.field_9))
  const logicalType = asRecord(record.field_10)
  if (logicalType) element.logical_type = decodeLogicalType(logicalType)
  return element
}

function decodeEncodingStats(record: ThriftRecord): PageEncodingStats {
  const stats: PageEncodingStats = {}
  put(stats, 'page_type', nameOf(pageTypeNames, record.field_1))
  put(stats, 'encoding', nameOf(encodingNames, record.field_2))
  put(stats, 'count', asNumber(record.field_3))
  return stats
}

function decodeSizeStatistics(record: ThriftRecord): SizeStatistics {
  const stats: SizeStatistics = {}
  put(stats, 'unencoded_byte_array_data_bytes', asBigint(record.field_1))
  put(stats, 'repetition_level_histogram', listOf(record.field_2, asBigint))
  put(stats, 'definition_level_histogram', listOf(record.field_3, asBigint))
  return stats
}

const bboxKeys = ['xmin', 'xmax', 'ymin', 'ymax', 'zmin', 'zmax', 'mmin', 'mmax'] as const

function decodeGeospatialStatistics(record: ThriftRecord): GeospatialStatistics {
  const stats: GeospatialStatistics = {}
  const box = asRecord(record.field_1)
  if (box) {
    const bbox: BoundingBox = {}
    for (let i = 0; i < bboxKeys.length; i++) put(bbox, bboxKeys[i], asNumber(box[`field_${i + 1}`]))
    stats.bbox = bbox
  }
  put(stats, 'geospatial_types', listOf(record.field_2, asNumber))
  return stats
}

// One record per column chunk of every row group: the hottest part of the decode, so each field
// is a plain named store rather than a generic keyed one.
function decodeColumnMetaData(record: ThriftRecord, leaf: SchemaElement | undefined, parsers: ValueParsers): ColumnMetaData {
  const path = textList(record.field_3)
  if (!path) throw new Error('parquet metadata has no path_in_schema')
  const meta: ColumnMetaData = { path_in_schema: path }
  const type = nameOf(physicalTypeNames, record.field_1)
  if (type !== undefined) meta.type = type
  const encodings = nameList(encodingNames, record.field_2)
  if (encodings !== undefined) meta.encodings = encodings
  const codec = nameOf(codecNames, record.field_4)
  if (codec !== undefined) meta.codec = codec
  const numValues = asBigint(record.field_5)
  if (numValues !== undefined) meta.num_values = numValues
  const uncompressed = asBigint(record.field_6)
  if (uncompressed !== undefined) meta.total_uncompressed_size = uncompressed
  const compressed = asBigint(record.field_7)
  if (compressed !== undefined) meta.total_compressed_size = compressed
  const keyValueMetadata = recordsOf(record.field_8, decodeKeyValue)
  if (keyValueMetadata !== undefined) meta.key_value_metadata = keyValueMetadata
  const dataPageOffset = asBigint(record.field_9)
  if (dataPageOffset !== undefined) meta.data_page_offset = dataPageOffset
  const indexPageOffset = asBigint(record.field_10)
  if (indexPageOffset !== undefined) meta.index_page_offset = indexPageOffset
  const dictionaryPageOffset = asBigint(record.field_11)
  if (dictionaryPageOffset !== undefined) meta.dictionary_page_offset = dictionaryPageOffset
  const statistics = asRecord(record.field_12)
  if (statistics) {
    if (!leaf) throw new Error(`parquet column ${path.join('.')} has statistics but no schema leaf`)
    meta.statistics = decodeStatistics(statistics, leaf, parsers)
  }
  const encodingStats = recordsOf(record.field_13, decodeEncodingStats)
  if (encodingStats !== undefined) meta.encoding_stats = encodingStats
  const bloomFilterOffset = asBigint(record.field_14)
  if (bloomFilterOffset !== undefined) meta.bloom_filter_offset = bloomFilterOffset
  const bloomFilterLength = asNumber(record.field_15)
  if (bloomFilterLength !== undefined) meta.bloom_filter_length = bloomFilterLength
  const sizeStatistics = asRecord(record.field_16)
  if (sizeStatistics) meta.size_statistics = decodeSizeStatistics(sizeStatistics)
  const geospatial = asRecord(record.field_17)
  if (geospatial) meta.geospatial_statistics = decodeGeospatialStatistics(geospatial)
  return meta
}

function decodeColumnChunk(record: ThriftRecord, leaf: SchemaElement | undefined, parsers: ValueParsers): ColumnChunk {
  const chunk: ColumnChunk = {}
  const filePath = asText(record.field_1)
  if (filePath !== undefined) chunk.file_path = filePath
  const fileOffset = asBigint(record.field_2)
  if (fileOffset !== undefined) chunk.file_offset = fileOffset
  const meta = asRecord(record.field_3)
  if (meta) chunk.meta_data = decodeColumnMetaData(meta, leaf, parsers)
  const offsetIndexOffset = asBigint(record.field_4)
  if (offsetIndexOffset !== undefined) chunk.offset_index_offset = offsetIndexOffset
  const offsetIndexLength = asNumber(record.field_5)
  if (offsetIndexLength !== undefined) chunk.offset_index_length = offsetIndexLength
  const columnIndexOffset = asBigint(record.field_6)
  if (columnIndexOffset !== undefined) chunk.column_index_offset = columnIndexOffset
  const columnIndexLength = asNumber(record.field_7)
  if (columnIndexLength !== undefined) chunk.column_index_length = columnIndexLength
  if (record.field_8 !== undefined) chunk.crypto_metadata = record.field_8
  if (record.field_9 !== undefined) chunk.encrypted_column_metadata = record.field_9
  return chunk
}

function decodeSortingColumn(record: ThriftRecord): SortingColumn {
  const column: SortingColumn = {}
  put(column, 'column_idx', asNumber(record.field_1))
  put(column, 'descending', asBoolean(record.field_2))
  put(column, 'nulls_first', asBoolean(record.field_3))
  return column
}

function decodeRowGroup(record: ThriftRecord, leaves: SchemaElement[], parsers: ValueParsers): RowGroup {
  const chunks = requiredList(record.field_1, 'columns in a row group')
  const columns: ColumnChunk[] = []
  // Chunk K follows leaf K: a row group's chunks are in the schema's depth-first leaf order.
  for (let k = 0; k < chunks.length; k++) {
    const chunk = asRecord(chunks[k])
    if (chunk) columns.push(decodeColumnChunk(chunk, leaves[k], parsers))
  }
  const group: RowGroup = { columns }
  put(group, 'total_byte_size', asBigint(record.field_2))
  put(group, 'num_rows', asBigint(record.field_3))
  put(group, 'sorting_columns', recordsOf(record.field_4, decodeSortingColumn))
  put(group, 'file_offset', asBigint(record.field_5))
  put(group, 'total_compressed_size', asBigint(record.field_6))
  put(group, 'ordinal', asNumber(record.field_7))
  return group
}

function isArrayBuffer(value: unknown): value is ArrayBuffer {
  return value instanceof ArrayBuffer || Object.prototype.toString.call(value) === '[object ArrayBuffer]'
}

/** Checks the footer at the end of `buffer` and decodes the file metadata it holds. */
export function decodeFileMetadata(buffer: ArrayBuffer, options: DecodeMetadataOptions = {}): FileMetaData {
  if (!isArrayBuffer(buffer)) throw new Error('parquet expected ArrayBuffer')
  const parsers = parsersInForce(options.parsers)
  const length = buffer.byteLength
  if (length < footerTrailerLength) throw new Error('parquet file is too short')
  const view = new DataView(buffer)
  if (view.getUint32(length - 4, true) !== parquetMagic) throw new Error('parquet file invalid (footer != PAR1)')
  const metadataLength = view.getUint32(length - footerTrailerLength, true)
  const available = length - footerTrailerLength
  if (metadataLength > available) {
    throw new Error(`parquet metadata length ${metadataLength} exceeds available buffer ${available}`)
  }
  const record = readThriftStruct(cursorOver(buffer, available - metadataLength))

  const schema: SchemaElement[] = []
  for (const element of requiredList(record.field_2, 'schema')) {
    const elementRecord = asRecord(element)
    if (elementRecord) schema.push(decodeSchemaElement(elementRecord))
  }
  const leaves = schema.filter((element) => element.type !== undefined)
  const rowGroups: RowGroup[] = []
  for (const group of requiredList(record.field_4, 'row_groups')) {
    const groupRecord = asRecord(group)
    if (groupRecord) rowGroups.push(decodeRowGroup(groupRecord, leaves, parsers))
  }
  const keyValueMetadata = recordsOf(record.field_5, decodeKeyValue)
  const createdBy = asText(record.field_6)
  const version = asNumber(record.field_1)
  const numRows = asBigint(record.field_3)
  // After the row groups, so statistics are converted by the types as the file wrote them.
  if (options.geoparquet ?? true) applyGeoMetadata(schema, keyValueMetadata)

  const metadata: FileMetaData = { schema, row_groups: rowGroups, metadata_length: metadataLength }
  put(metadata, 'version', version)
  put(metadata, 'num_rows', numRows)
  put(metadata, 'key_value_metadata', keyValueMetadata)
  put(metadata, 'created_by', createdBy)
  return metadata
}
