import { convertsToBuiltInText, pendingTextsInSlices, textsInSlices } from '../convert.js'
import type { DecodedPage } from './dataPage.js'
import { type Compressors, inflatePage, inflatePageInSlices } from '../inflate.js'
import { leavesPageBytesFree, lentLargePageBuffer } from './lentPageBuffer.js'
import type { PageHeader } from './pageHeader.js'
import type { ColumnReadContext } from '../plan.js'
import { maxDefLevel } from '../schema.js'

/**
 * A page larger than `largePageBytes` uncompressed is decompressed and its texts decoded
 * `sliceBytes` at a time, with a yield to the event loop after each, so that input and scripts
 * run between them; smaller pages are decoded at once. Tests set smaller sizes.
 */
export const pageSlicing = { largePageBytes: 1 << 22, sliceBytes: 1 << 20 }

/**
 * Completes from a task of its own, behind input, scripts and other work already queued: a posted
 * message, which engines do not delay as they delay nested zero-delay timers (to 1 or 4 ms, where
 * a 50 MiB page takes over a hundred slices). The channel closes once used, so it keeps nothing alive.
 */
export function yieldByMessage(): Promise<void> {
  return new Promise((resolve) => {
    const { port1, port2 } = new MessageChannel()
    port1.onmessage = () => {
      port1.close()
      resolve()
    }
    port2.postMessage(null)
  })
}

export function isLargePage(header: PageHeader): boolean {
  const { type } = header
  return (type === 'DATA_PAGE' || type === 'DATA_PAGE_V2' || type === 'DICTIONARY_PAGE')
    && (header.uncompressed_page_size ?? 0) > pageSlicing.largePageBytes
}

let largePageTurns: Promise<unknown> = Promise.resolve()

/**
 * Runs `read` once the large pages before it are read: one at a time, they need one lent buffer
 * and hold one page's bytes, and a page's reads still take turns with every other task.
 */
export function inLargePageTurn<T>(read: () => Promise<T>): Promise<T> {
  const turn = largePageTurns.then(read)
  largePageTurns = turn.then(ignore, ignore)
  return turn
}

function ignore(): void {}

/**
 * The context a large page is decoded under in its turn once its compressed bytes (a
 * DATA_PAGE_V2's values section) are decompressed in slices: its decompressor hands out those
 * bytes, and its PLAIN texts are left pending for `textsAhead`. A DATA_PAGE whose entries leave
 * its bytes free (`direct`: they go into a column read's list) is decompressed into the buffer
 * lent to large pages. Nothing when the page's layout or its decompression fails: the page's
 * whole decode then meets the fault in its own words.
 */
export async function inflatedAhead(
  stored: Uint8Array, header: PageHeader, context: ColumnReadContext, direct: boolean,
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
  const lent = header.type === 'DATA_PAGE' && leavesPageBytesFree(context, header.data_page_header?.encoding, direct)
    ? lentLargePageBuffer(size) : undefined
  let bytes: Uint8Array
  try {
    bytes = await inflatePageInSlices(compressed, size, codec, compressors, pageSlicing.sliceBytes, yieldByMessage, lent)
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
 * A large page's pending texts decoded in slices, and byte views (of the other encodings, which
 * are not dictionary indices) made texts in slices where the conversion would make them at once.
 */
export async function textsAhead(page: DecodedPage, context: ColumnReadContext, indices: boolean): Promise<void> {
  const { sliceBytes } = pageSlicing
  if (page.pendingTexts) {
    await pendingTextsInSlices(page.pendingTexts, sliceBytes, yieldByMessage)
    return
  }
  if (page.converted || indices || !convertsToBuiltInText(context) || !Array.isArray(page.dataPage)) return
  page.dataPage = await textsInSlices(page.dataPage as Uint8Array[], sliceBytes, yieldByMessage) as string[]
  page.converted = true
}
