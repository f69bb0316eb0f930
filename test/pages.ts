import { cursorOver } from '../frontend/parquet/cursor.js'
import { readThriftStruct, type ThriftRecord } from '../frontend/parquet/thrift.js'

// Kept here rather than taken from the reader, so fixture checks do not trust the code under test.
const pageTypes = ['DATA_PAGE', 'INDEX_PAGE', 'DICTIONARY_PAGE', 'DATA_PAGE_V2'] as const
const encodings = [
  'PLAIN', 'GROUP_VAR_INT', 'PLAIN_DICTIONARY', 'RLE', 'BIT_PACKED', 'DELTA_BINARY_PACKED',
  'DELTA_LENGTH_BYTE_ARRAY', 'DELTA_BYTE_ARRAY', 'RLE_DICTIONARY', 'BYTE_STREAM_SPLIT',
] as const

export interface PageSummary {
  type: string
  encoding: string
  numValues: number
  /** A DATA_PAGE_V2's `num_nulls` as written. */
  numNulls?: number
  compressedSize: number
}

/** The page headers of one column chunk, walked from its first page over `length` bytes. */
export function chunkPages(file: Uint8Array, start: number, length: number): PageSummary[] {
  const end = start + length
  const cursor = cursorOver(file.subarray(0, end), start)
  const pages: PageSummary[] = []
  while (cursor.offset < end) {
    const header = readThriftStruct(cursor)
    const type = pageTypes[header.field_1 as number] ?? `type ${String(header.field_1)}`
    const compressedSize = header.field_3 as number
    const detail = (header.field_5 ?? header.field_7 ?? header.field_8) as ThriftRecord | undefined
    const encodingId = type === 'DATA_PAGE_V2' ? detail?.field_4 : detail?.field_2
    pages.push({
      type,
      encoding: encodings[encodingId as number] ?? `encoding ${String(encodingId)}`,
      numValues: (detail?.field_1 as number | undefined) ?? 0,
      ...(type === 'DATA_PAGE_V2' ? { numNulls: detail?.field_2 as number | undefined } : {}),
      compressedSize,
    })
    if (!(compressedSize >= 0)) throw new Error(`page at ${cursor.offset} has no size`)
    cursor.offset += compressedSize
  }
  return pages
}
