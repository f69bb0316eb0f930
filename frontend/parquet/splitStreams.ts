import type { ByteCursor } from './cursor.js'
import { cursorBytes, requireBytes, requireCount, type DecodedValues } from './encodings.js'

/** Bytes per value for BYTE_STREAM_SPLIT, settled before any byte is read. */
export function byteWidth(type: string | undefined, typeLength: number | undefined): number {
  switch (type) {
    case 'INT32':
    case 'FLOAT':
      return 4
    case 'INT64':
    case 'DOUBLE':
      return 8
    case 'FIXED_LEN_BYTE_ARRAY':
      if (!typeLength) throw new Error('parquet byteWidth missing type_length')
      return typeLength
    default:
      throw new Error(`parquet unsupported type: ${type}`)
  }
}

/** BYTE_STREAM_SPLIT: `width` streams of `count` bytes gathered into one new buffer in value order. */
export function decodeSplitStreams(
  cursor: ByteCursor, count: number, type: string | undefined, typeLength: number | undefined,
): DecodedValues {
  const width = byteWidth(type, typeLength)
  requireCount(count)
  const { offset } = cursor
  const size = count * width
  requireBytes(cursor, offset, size, 'byte stream split values')
  const bytes = cursorBytes(cursor)
  const gathered = new Uint8Array(size)
  if (width === 4 || width === 8) {
    // Whole 32-bit words per value: the typed arrays share the platform's (little-endian) byte order.
    const words = new Uint32Array(gathered.buffer)
    const step = width >>> 2
    for (let half = 0; half < step; half++) {
      const s0 = offset + 4 * half * count
      const s1 = s0 + count
      const s2 = s1 + count
      const s3 = s2 + count
      for (let i = 0, w = half; i < count; i++, w += step) {
        words[w] = bytes[s0 + i] | (bytes[s1 + i] << 8) | (bytes[s2 + i] << 16) | (bytes[s3 + i] << 24)
      }
    }
  } else {
    for (let k = 0; k < width; k++) {
      const stream = offset + k * count
      for (let i = 0, at = k; i < count; i++, at += width) gathered[at] = bytes[stream + i]
    }
  }
  cursor.offset = offset + size
  switch (type) {
    case 'INT32': return new Int32Array(gathered.buffer)
    case 'FLOAT': return new Float32Array(gathered.buffer)
    case 'INT64': return new BigInt64Array(gathered.buffer)
    case 'DOUBLE': return new Float64Array(gathered.buffer)
    default: {
      const values: Uint8Array[] = new Array(count)
      for (let i = 0; i < count; i++) values[i] = gathered.subarray(i * width, i * width + width)
      return values
    }
  }
}
