import { convertsToBuiltInText, textsInSlices } from './convert.js'
import type { DecodedPage } from './dataPage.js'
import { type Compressors, inflatePage, inflatePageInSlices } from './inflate.js'
import type { PageHeader } from './pageHeader.js'
import type { ColumnReadContext } from './plan.js'
import { maxDefLevel } from './schema.js'

/**
 * A page larger than `largePageBytes` uncompressed is decompressed and its texts decoded
 * `sliceBytes` at a time, with a yield to the event loop after each, so that input and scripts
 * run between them; smaller pages are decoded at once. Tests set smaller sizes.
 */
export const pageSlicing = { largePageBytes: 1 << 22, sliceBytes: 1 << 20 }

/** Completes from a zero-delay timer, behind input, drawing and other work already queued. */
export function yieldToEventLoop(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0))
}

export function isLargePage(header: PageHeader): boolean {
  const { type } = header
  return (type === 'DATA_PAGE' || type === 'DATA_PAGE_V2' || type === 'DICTIONARY_PAGE')
    && (header.uncompressed_page_size ?? 0) > pageSlicing.largePageBytes
}

/**
 * The context a large page is decoded under once its compressed bytes (a DATA_PAGE_V2's values
 * section) are decompressed in slices: its decompressor hands out those bytes, and it leaves the
 * texts as byte views for `textsAhead`. Nothing when the page's layout or its decompression fails:
 * the page's whole decode then meets the fault in its own words.
 */
export async function inflatedAhead(
  stored: Uint8Array, header: PageHeader, context: ColumnReadContext,
): Promise<ColumnReadContext | undefined> {
  const { codec, compressors } = context
  const later: ColumnReadContext = { ...context, textsLater: true }
  let compressed = stored
  let size = header.uncompressed_page_size ?? NaN
  if (header.type === 'DATA_PAGE_V2') {
    const dataHeader = header.data_page_header_v2
    if (!dataHeader) return undefined
    if (!dataHeader.is_compressed) return later
    const repLength = dataHeader.repetition_levels_byte_length ?? 0
    const defLength = dataHeader.definition_levels_byte_length ?? 0
    if (!Number.isInteger(repLength) || !Number.isInteger(defLength) || repLength < 0 || defLength < 0
      || repLength + defLength > stored.length) return undefined
    // The values section starts where the levels' reads leave it: past the definition levels only where there are any.
    compressed = stored.subarray(repLength + (maxDefLevel(context.schemaPath) > 0 ? defLength : 0))
    size -= repLength + defLength
  }
  if (codec === 'UNCOMPRESSED') return later
  if (codec === undefined) return undefined
  let bytes: Uint8Array
  try {
    bytes = await inflatePageInSlices(compressed, size, codec, compressors, pageSlicing.sliceBytes, yieldToEventLoop)
  } catch {
    return undefined
  }
  const ahead = (input: Uint8Array, outputLength: number) => input.buffer === compressed.buffer
    && input.byteOffset === compressed.byteOffset && input.length === compressed.length && outputLength === size
    ? bytes
    : inflatePage(input, outputLength, codec, compressors)
  const withAhead: Compressors = { ...compressors, [codec]: ahead }
  return { ...later, compressors: withAhead }
}

/**
 * A large page's byte views made texts in slices, as its conversion would make them at once,
 * where the column's values become text by the built-in decode.
 */
export async function textsAhead(page: DecodedPage, context: ColumnReadContext): Promise<void> {
  if (!convertsToBuiltInText(context) || !Array.isArray(page.dataPage)) return
  page.dataPage = await textsInSlices(page.dataPage as Uint8Array[], pageSlicing.sliceBytes, yieldToEventLoop) as string[]
  page.converted = true
}
