import { inflateSnappy, inflateSnappyInto, snappyInPieces, snappyOnward, snappyPrefix, snappyThrough } from './snappy.js'

/** Decompressors by codec name, consulted before the built-in Snappy decoder. */
export type Compressors = Partial<Record<string, (input: Uint8Array, outputLength: number) => Uint8Array>>

/**
 * A page's uncompressed bytes as far as asked: `through(n)` holds at least the first n (all of them
 * from `size` on); `room`, where more is to be asked in steps, is what the buffer is made for at once.
 */
export interface PagePrefix {
  size: number
  through(want: number, room?: number): Uint8Array
}

/**
 * `inflatePage` done lazily where the codec allows it: a built-in Snappy page is decompressed only
 * as far as its reader asks, and meets a fault only where that reaches it. Any other page is
 * inflated whole, now, with `inflatePage`'s checks.
 */
export function inflatePagePrefix(
  compressed: Uint8Array, expectedSize: number, codec: string | undefined, compressors?: Compressors,
): PagePrefix {
  const custom = codec !== undefined && compressors && Object.hasOwn(compressors, codec)
  if (codec !== 'SNAPPY' || custom || !Number.isInteger(expectedSize) || expectedSize < 0) {
    const whole = inflatePage(compressed, expectedSize, codec, compressors)
    return { size: whole.length, through: () => whole }
  }
  const prefix = snappyPrefix(compressed, expectedSize)
  return { size: expectedSize, through: (want, room) => snappyThrough(prefix, want, room) }
}

/**
 * `inflatePage` into a buffer of the page's own (or the start of `into`, where it is long enough),
 * a built-in Snappy page `sliceBytes` of output at a time with `pause` awaited after each, so that
 * a huge page leaves room for other work. It meets a fault where `inflatePage` meets it, with the
 * same words; any other page is inflated now.
 */
export async function inflatePageInSlices(
  compressed: Uint8Array, expectedSize: number, codec: string | undefined, compressors: Compressors | undefined,
  sliceBytes: number, pause: () => Promise<void>, into?: Uint8Array,
): Promise<Uint8Array> {
  const custom = codec !== undefined && compressors && Object.hasOwn(compressors, codec)
  if (codec !== 'SNAPPY' || custom || !Number.isInteger(expectedSize) || expectedSize < 0) {
    return inflatePage(compressed, expectedSize, codec, compressors)
  }
  const pieces = snappyInPieces(compressed, expectedSize, into !== undefined && into.length >= expectedSize ? into : undefined)
  for (let want = sliceBytes; want < expectedSize; want += sliceBytes) {
    snappyOnward(pieces, want)
    // Short of `want`, the block has met its end or a fault: the rest is for the whole decode's checks.
    if (pieces.produced < want) break
    await pause()
  }
  snappyOnward(pieces, expectedSize)
  return pieces.output
}

/**
 * The uncompressed bytes of one page (or DATA_PAGE_V2 values section): the stored view itself for
 * UNCOMPRESSED, a new buffer for SNAPPY (or the start of `into`, where it is long enough); always
 * exactly `expectedSize` bytes.
 */
export function inflatePage(
  compressed: Uint8Array, expectedSize: number, codec: string | undefined, compressors?: Compressors, into?: Uint8Array,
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
    result = into !== undefined && into.length >= expectedSize
      ? inflateSnappyInto(compressed, into.subarray(0, expectedSize))
      : inflateSnappy(compressed, expectedSize)
  } else {
    throw new Error(`parquet unsupported compression codec: ${codec}`)
  }
  if (result.length !== expectedSize) {
    throw new Error(`parquet decompressed page length ${result.length} does not match header ${expectedSize}`)
  }
  return result
}
