import { decodeFileMetadata, footerTrailerLength, parquetMagic, type DecodeMetadataOptions } from './metadata.js'
import { initialReadSize, type AsyncBuffer } from './source.js'
import type { FileMetaData } from './types.js'

export interface ReadFooterOptions extends DecodeMetadataOptions {
  /** Bytes read from the end of the file at first (default 512 KiB). */
  initialFetchSize?: number
}

/**
 * The file metadata, found with one read from the end of the file, or two when the metadata is
 * larger than that first read. The file's leading magic is never read.
 */
export async function readFooterMetadata(source: AsyncBuffer, options: ReadFooterOptions = {}): Promise<FileMetaData> {
  if (!source || typeof source.byteLength !== 'number' || !(source.byteLength >= 0)) {
    throw new Error('parquet expected AsyncBuffer')
  }
  const { initialFetchSize = initialReadSize, parsers, geoparquet } = options
  const size = source.byteLength
  const start = Math.max(0, size - initialFetchSize)
  const tail = await source.slice(start, size)
  const tailLength = tail.byteLength
  if (tailLength < 4) throw new Error('parquet file is too short')
  const view = new DataView(tail)
  if (view.getUint32(tailLength - 4, true) !== parquetMagic) throw new Error('parquet file invalid (footer != PAR1)')
  if (tailLength < footerTrailerLength) throw new Error('parquet file is too short')
  const metadataLength = view.getUint32(tailLength - footerTrailerLength, true)
  const available = size - footerTrailerLength
  if (metadataLength > available) {
    throw new Error(`parquet metadata length ${metadataLength} exceeds available buffer ${available}`)
  }
  const decodeOptions = { parsers, geoparquet }
  if (metadataLength + footerTrailerLength <= initialFetchSize) return decodeFileMetadata(tail, decodeOptions)

  const head = await source.slice(size - metadataLength - footerTrailerLength, start)
  const joined = new Uint8Array(head.byteLength + tailLength)
  joined.set(new Uint8Array(head), 0)
  joined.set(new Uint8Array(tail), head.byteLength)
  return decodeFileMetadata(joined.buffer, decodeOptions)
}
