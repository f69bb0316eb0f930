import type { ByteCursor } from '../cursor.js'
import { encodingNames, nameOf, pageTypeNames } from '../names.js'
import { readThriftStruct, type ThriftRecord, type ThriftValue } from '../thrift.js'
import { asNumber, asRecord, put } from '../thriftFields.js'
import type { Encoding, PageType } from '../types.js'

export interface PageStatistics {
  max?: ThriftValue
  min?: ThriftValue
  null_count?: ThriftValue
  distinct_count?: ThriftValue
  max_value?: ThriftValue
  min_value?: ThriftValue
}

export interface DataPageHeader {
  num_values?: number
  encoding?: Encoding
  definition_level_encoding?: Encoding
  repetition_level_encoding?: Encoding
  statistics?: PageStatistics
}

export interface DictionaryPageHeader {
  num_values?: number
  encoding?: Encoding
  is_sorted?: boolean
}

export interface DataPageHeaderV2 {
  num_values?: number
  num_nulls?: number
  num_rows?: number
  encoding?: Encoding
  definition_levels_byte_length?: number
  repetition_levels_byte_length?: number
  is_compressed: boolean
  statistics?: ThriftRecord
}

export interface PageHeader {
  type?: PageType
  uncompressed_page_size?: number
  compressed_page_size?: number
  crc?: number
  data_page_header?: DataPageHeader
  index_page_header?: ThriftRecord
  dictionary_page_header?: DictionaryPageHeader
  data_page_header_v2?: DataPageHeaderV2
}

// A page entry count beyond this is a corrupt header, not data: refused before anything is allocated.
export const maxPageEntries = 1 << 28

/** One page header from the chunk cursor, which ends after it. Nothing is validated here. */
export function decodePageHeader(cursor: ByteCursor): PageHeader {
  const record = readThriftStruct(cursor)
  const header: PageHeader = {}
  put(header, 'type', nameOf(pageTypeNames, record.field_1))
  put(header, 'uncompressed_page_size', asNumber(record.field_2))
  put(header, 'compressed_page_size', asNumber(record.field_3))
  put(header, 'crc', asNumber(record.field_4))
  const v1 = asRecord(record.field_5)
  if (v1) {
    const page: DataPageHeader = {}
    put(page, 'num_values', asNumber(v1.field_1))
    put(page, 'encoding', nameOf(encodingNames, v1.field_2))
    put(page, 'definition_level_encoding', nameOf(encodingNames, v1.field_3))
    put(page, 'repetition_level_encoding', nameOf(encodingNames, v1.field_4))
    const stats = asRecord(v1.field_5)
    if (stats) {
      const statistics: PageStatistics = {}
      put(statistics, 'max', stats.field_1)
      put(statistics, 'min', stats.field_2)
      put(statistics, 'null_count', stats.field_3)
      put(statistics, 'distinct_count', stats.field_4)
      put(statistics, 'max_value', stats.field_5)
      put(statistics, 'min_value', stats.field_6)
      page.statistics = statistics
    }
    header.data_page_header = page
  }
  put(header, 'index_page_header', asRecord(record.field_6))
  const dictionary = asRecord(record.field_7)
  if (dictionary) {
    const page: DictionaryPageHeader = {}
    put(page, 'num_values', asNumber(dictionary.field_1))
    put(page, 'encoding', nameOf(encodingNames, dictionary.field_2))
    if (typeof dictionary.field_3 === 'boolean') page.is_sorted = dictionary.field_3
    header.dictionary_page_header = page
  }
  const v2 = asRecord(record.field_8)
  if (v2) {
    const page: DataPageHeaderV2 = { is_compressed: v2.field_7 !== false }
    put(page, 'num_values', asNumber(v2.field_1))
    put(page, 'num_nulls', asNumber(v2.field_2))
    put(page, 'num_rows', asNumber(v2.field_3))
    put(page, 'encoding', nameOf(encodingNames, v2.field_4))
    put(page, 'definition_levels_byte_length', asNumber(v2.field_5))
    put(page, 'repetition_levels_byte_length', asNumber(v2.field_6))
    put(page, 'statistics', asRecord(v2.field_8))
    header.data_page_header_v2 = page
  }
  return header
}

/** A header's entry count, checked where it is used. */
export function requireEntries(count: number | undefined): number {
  if (count === undefined || !Number.isInteger(count) || count < 0 || count > maxPageEntries) {
    throw new Error(`parquet page value count ${count} out of range`)
  }
  return count
}
