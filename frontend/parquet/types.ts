import type { ColumnValue } from './columnValue.js'
import type { ThriftRecord, ThriftValue } from './thrift.js'

// The decoded file metadata keeps the Parquet format's own snake_case field names; enums are held
// as their names, 64-bit counts and offsets as big integers, text fields as text.

export type PhysicalType =
  | 'BOOLEAN' | 'INT32' | 'INT64' | 'INT96' | 'FLOAT' | 'DOUBLE' | 'BYTE_ARRAY' | 'FIXED_LEN_BYTE_ARRAY'

export type Encoding =
  | 'PLAIN' | 'GROUP_VAR_INT' | 'PLAIN_DICTIONARY' | 'RLE' | 'BIT_PACKED' | 'DELTA_BINARY_PACKED'
  | 'DELTA_LENGTH_BYTE_ARRAY' | 'DELTA_BYTE_ARRAY' | 'RLE_DICTIONARY' | 'BYTE_STREAM_SPLIT'

export type FieldRepetitionType = 'REQUIRED' | 'OPTIONAL' | 'REPEATED'

export type ConvertedType =
  | 'UTF8' | 'MAP' | 'MAP_KEY_VALUE' | 'LIST' | 'ENUM' | 'DECIMAL' | 'DATE' | 'TIME_MILLIS'
  | 'TIME_MICROS' | 'TIMESTAMP_MILLIS' | 'TIMESTAMP_MICROS' | 'UINT_8' | 'UINT_16' | 'UINT_32'
  | 'UINT_64' | 'INT_8' | 'INT_16' | 'INT_32' | 'INT_64' | 'JSON' | 'BSON' | 'INTERVAL'

export type CompressionCodec =
  | 'UNCOMPRESSED' | 'SNAPPY' | 'GZIP' | 'LZO' | 'BROTLI' | 'LZ4' | 'ZSTD' | 'LZ4_RAW'

export type PageType = 'DATA_PAGE' | 'INDEX_PAGE' | 'DICTIONARY_PAGE' | 'DATA_PAGE_V2'

export type EdgeInterpolationAlgorithm = 'SPHERICAL' | 'VINCENTY' | 'THOMAS' | 'ANDOYER' | 'KARNEY'

export type TimeUnit = 'MILLIS' | 'MICROS' | 'NANOS'

/** Parquet's logical-type union, named by its first present member. */
export type LogicalType =
  | { type: 'STRING' }
  | { type: 'MAP' }
  | { type: 'LIST' }
  | { type: 'ENUM' }
  | { type: 'DECIMAL', scale?: number, precision?: number }
  | { type: 'DATE' }
  | { type: 'TIME', isAdjustedToUTC?: boolean, unit: TimeUnit }
  | { type: 'TIMESTAMP', isAdjustedToUTC?: boolean, unit: TimeUnit }
  | { type: 'INTEGER', bitWidth?: number, isSigned?: boolean }
  | { type: 'NULL' }
  | { type: 'JSON' }
  | { type: 'BSON' }
  | { type: 'UUID' }
  | { type: 'FLOAT16' }
  | { type: 'VARIANT', specification_version?: number }
  | { type: 'GEOMETRY', crs?: string }
  | { type: 'GEOGRAPHY', crs?: string, algorithm?: EdgeInterpolationAlgorithm }
  // A union holding no member we know: present, but it names no logical type.
  | UnknownLogicalType

export interface UnknownLogicalType extends ThriftRecord {
  type?: undefined
}

export type LogicalTypeName = Exclude<LogicalType['type'], undefined>

export interface SchemaElement {
  type?: PhysicalType
  type_length?: number
  repetition_type?: FieldRepetitionType
  name?: string
  num_children?: number
  converted_type?: ConvertedType
  scale?: number
  precision?: number
  field_id?: number
  logical_type?: LogicalType
}

export interface KeyValue {
  key?: string
  value?: string
}

/** A statistics value: converted by the value hooks, or the bytes themselves where no rule applies. */
export type StatisticsValue = ColumnValue

export interface Statistics {
  max?: StatisticsValue
  min?: StatisticsValue
  null_count?: bigint
  distinct_count?: bigint
  max_value?: StatisticsValue
  min_value?: StatisticsValue
  is_max_value_exact?: boolean
  is_min_value_exact?: boolean
}

export interface PageEncodingStats {
  page_type?: PageType
  encoding?: Encoding
  count?: number
}

export interface SizeStatistics {
  unencoded_byte_array_data_bytes?: bigint
  repetition_level_histogram?: bigint[]
  definition_level_histogram?: bigint[]
}

export interface BoundingBox {
  xmin?: number
  xmax?: number
  ymin?: number
  ymax?: number
  zmin?: number
  zmax?: number
  mmin?: number
  mmax?: number
}

export interface GeospatialStatistics {
  bbox?: BoundingBox
  geospatial_types?: number[]
}

export interface ColumnMetaData {
  type?: PhysicalType
  encodings?: Encoding[]
  path_in_schema: string[]
  codec?: CompressionCodec
  num_values?: bigint
  total_uncompressed_size?: bigint
  total_compressed_size?: bigint
  key_value_metadata?: KeyValue[]
  data_page_offset?: bigint
  index_page_offset?: bigint
  dictionary_page_offset?: bigint
  statistics?: Statistics
  encoding_stats?: PageEncodingStats[]
  bloom_filter_offset?: bigint
  bloom_filter_length?: number
  size_statistics?: SizeStatistics
  geospatial_statistics?: GeospatialStatistics
}

export interface ColumnChunk {
  file_path?: string
  file_offset?: bigint
  meta_data?: ColumnMetaData
  offset_index_offset?: bigint
  offset_index_length?: number
  column_index_offset?: bigint
  column_index_length?: number
  crypto_metadata?: ThriftValue
  encrypted_column_metadata?: ThriftValue
}

export interface SortingColumn {
  column_idx?: number
  descending?: boolean
  nulls_first?: boolean
}

export interface RowGroup {
  columns: ColumnChunk[]
  total_byte_size?: bigint
  num_rows?: bigint
  sorting_columns?: SortingColumn[]
  file_offset?: bigint
  total_compressed_size?: bigint
  ordinal?: number
}

export interface FileMetaData {
  version?: number
  schema: SchemaElement[]
  num_rows?: bigint
  row_groups: RowGroup[]
  key_value_metadata?: KeyValue[]
  created_by?: string
  /** The byte length of the Thrift structure, as the footer gives it. */
  metadata_length: number
}
