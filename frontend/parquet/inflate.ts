import { inflateSnappy } from './snappy.js'

/** Decompressors by codec name, consulted before the built-in Snappy decoder. */
export type Compressors = Partial<Record<string, (input: Uint8Array, outputLength: number) => Uint8Array>>

/**
 * The uncompressed bytes of one page (or DATA_PAGE_V2 values section): the stored view itself for
 * UNCOMPRESSED, a new buffer for SNAPPY; always exactly `expectedSize` bytes.
 */
export function inflatePage(
  compressed: Uint8Array, expectedSize: number, codec: string | undefined, compressors?: Compressors,
): Uint8Array {
  let result: Uint8Array
  const custom = codec !== undefined && compressors && Object.hasOwn(compressors, codec) ? compressors[codec] : undefined
  if (codec === 'UNCOMPRESSED') {
    result = compressed
  } else if (custom) {
    result = custom(compressed, expectedSize)
  } else if (codec === 'SNAPPY') {
    if (!Number.isInteger(expectedSize) || expectedSize < 0) {
      throw new Error(`parquet decompressed page length 0 does not match header ${expectedSize}`)
    }
    result = inflateSnappy(compressed, expectedSize)
  } else {
    throw new Error(`parquet unsupported compression codec: ${codec}`)
  }
  if (result.length !== expectedSize) {
    throw new Error(`parquet decompressed page length ${result.length} does not match header ${expectedSize}`)
  }
  return result
}
