import { convertsToBuiltInText, pendingTextsInSlices, textsInSlices } from '../convert.js'
import type { DecodedPage } from './dataPage.js'
import { type Compressors, inflatePage, inflatePageInSlices, type PagePrefix } from '../inflate.js'
import { giveBackLargePageBuffer, leavesPageBytesFree, lentLargePageBuffer } from './lentPageBuffer.js'
import type { PageHeader } from './pageHeader.js'
import { prefixAttempts, type WindowRead } from './pageWindow.js'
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

/**
 * A large page's read in turns: it runs a slice only while it holds the turn, and it hands the
 * turn on at a pause to a waiting read started later than its own (a larger `order`), which then
 * runs first; reads of one order go in the order they came. A read for a file since closed, or
 * for rows scrolled out of view, thus holds up a newer read by one slice at most. One read at a
 * time holds the turn; the buffer lent to large pages stays with the read that took it until that
 * read ends, and one that takes the turn from it meanwhile gets a buffer of its own.
 */
export interface LargePageTurn {
  order: number
  arrival: number
  held: boolean
  wake?: () => void
  /** Awaited between slices. */
  pause: () => Promise<void>
}

const waitingTurns: LargePageTurn[] = []
let turnHolder: LargePageTurn | undefined
let turnArrivals = 0
let readOrders = 0

/** The order of a read starting now: after every read started before it. */
export function nextReadOrder(): number {
  return ++readOrders
}

function isBefore(a: LargePageTurn, b: LargePageTurn): boolean {
  return a.order > b.order || (a.order === b.order && a.arrival < b.arrival)
}

/** The waiting turn to run next. */
function firstWaiting(): LargePageTurn | undefined {
  let first: LargePageTurn | undefined
  for (const turn of waitingTurns) if (first === undefined || isBefore(turn, first)) first = turn
  return first
}

function handTo(turn: LargePageTurn): void {
  waitingTurns.splice(waitingTurns.indexOf(turn), 1)
  turnHolder = turn
  turn.held = true
  turn.wake?.()
}

function waitForTurn(turn: LargePageTurn): Promise<void> {
  return new Promise((resolve) => {
    turn.wake = resolve
    waitingTurns.push(turn)
  })
}

async function claimTurn(turn: LargePageTurn): Promise<void> {
  if (turn.held) return
  const first = firstWaiting()
  if (turnHolder === undefined && (first === undefined || isBefore(turn, first))) {
    turnHolder = turn
    turn.held = true
    return
  }
  await waitForTurn(turn)
}

/** A turn's pause between slices: a turn of the event loop, then the turn again once no newer read waits for it. */
async function pauseTurn(turn: LargePageTurn): Promise<void> {
  await yieldByMessage()
  if (!turn.held) return claimTurn(turn)
  const first = firstWaiting()
  if (first === undefined || !isBefore(first, turn)) return
  turn.held = false
  const waiting = waitForTurn(turn)
  handTo(first)
  await waiting
}

function releaseTurn(turn: LargePageTurn): void {
  giveBackLargePageBuffer(turn)
  if (!turn.held) return
  turn.held = false
  turnHolder = undefined
  const first = firstWaiting()
  if (first !== undefined) handTo(first)
}

/**
 * Runs `read` in a large-page turn of `order` (see `LargePageTurn`), which it awaits the pause
 * of between its slices. Unless `lazily`, the turn is claimed before `read` starts; `lazily`, at
 * its first pause, for a read whose first slice uses no buffer but its own.
 */
export async function inLargePageTurn<T>(order: number, read: (turn: LargePageTurn) => Promise<T>, lazily = false): Promise<T> {
  const turn: LargePageTurn = { order, arrival: turnArrivals++, held: false, pause: () => pauseTurn(turn) }
  if (!lazily) await claimTurn(turn)
  try {
    return await read(turn)
  } finally {
    releaseTurn(turn)
  }
}

/**
 * A large page's window: only the bytes it needs decompressed, as a small page's window, in
 * slices with `pause` between them (see `prefixInSlices`), and where they are large its PLAIN
 * texts left pending to be decoded in slices too. Nothing where the window cannot be read: the
 * whole page then is.
 */
export async function windowInSlices(window: WindowRead, pause: () => Promise<void>): Promise<DecodedPage | undefined> {
  const { largePageBytes } = pageSlicing
  const attempts = prefixAttempts(window, (prefix) => prefix.length > largePageBytes)
  let step = attempts.next()
  while (!step.done) {
    let prefix: Uint8Array | undefined
    try {
      prefix = await prefixInSlices(window.bytes, step.value, pause)
    } catch {
      prefix = undefined
    }
    step = attempts.next(prefix)
  }
  return step.value
}

// The bytes windows of large pages decompressed since the last pause of any of them. A scattered
// read takes windows of many large pages one after another from bytes already fetched: each
// decompressed at once, under a large page's size, they held the page for all of them (seconds
// for a block of rows from every row group); a pause after every slice of every window, a turn of
// the event loop each, made such a block's read half as long again.
let windowBytesSincePause = 0

/**
 * At least the first `want` bytes of a large page, `sliceBytes` at a time, with `pause` after a
 * slice once the windows' bytes since the last pause reach a large page's size: no more is
 * decompressed at once than a page below that size is.
 */
async function prefixInSlices(bytes: PagePrefix, want: number, pause: () => Promise<void>): Promise<Uint8Array> {
  const { largePageBytes, sliceBytes } = pageSlicing
  // The buffer is made once for all the slices, as large as a decode of the prefix at once makes
  // it: grown slice by slice, it left twice the garbage, and collections that mark a large cached
  // column take long.
  const room = want + (want >>> 1)
  for (let out = 0; ;) {
    const prefix = bytes.through(Math.min(want, out + sliceBytes), room)
    windowBytesSincePause += prefix.length - out
    if (windowBytesSincePause >= largePageBytes) {
      windowBytesSincePause = 0
      await pause()
    }
    if (prefix.length >= want || prefix.length >= bytes.size) return prefix
    out = prefix.length
  }
}

/**
 * The context a large page is decoded under in its turn once its compressed bytes (a
 * DATA_PAGE_V2's values section) are decompressed in slices: its decompressor hands out those
 * bytes, and its PLAIN texts are left pending for `textsAhead`. A DATA_PAGE whose entries leave
 * its bytes free (`direct`: they go into a column read's list) is decompressed into the buffer
 * lent to large pages. Nothing when the page's layout or its decompression fails: the page's
 * whole decode then meets the fault in its own words.
 */
export async function inflatedAhead(
  stored: Uint8Array, header: PageHeader, context: ColumnReadContext, direct: boolean, turn: LargePageTurn,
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
    ? lentLargePageBuffer(size, turn) : undefined
  let bytes: Uint8Array
  try {
    bytes = await inflatePageInSlices(compressed, size, codec, compressors, pageSlicing.sliceBytes, turn.pause, lent)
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
export async function textsAhead(
  page: DecodedPage, context: ColumnReadContext, indices: boolean, pause: () => Promise<void>,
): Promise<void> {
  const { sliceBytes } = pageSlicing
  if (page.pendingTexts) {
    await pendingTextsInSlices(page.pendingTexts, sliceBytes, pause)
    return
  }
  if (page.converted || indices || !convertsToBuiltInText(context) || !Array.isArray(page.dataPage)) return
  page.dataPage = await textsInSlices(page.dataPage as Uint8Array[], sliceBytes, pause) as string[]
  page.converted = true
}
