import { convertsToBuiltInText } from '../convert.js'
import type { ColumnReadContext } from '../plan.js'
import { maxDefLevel, maxRepLevel } from '../schema.js'
import type { Encoding } from '../types.js'

// One buffer that DATA_PAGEs are decompressed into in turn, where no entry keeps a view of the
// page's bytes: fresh memory costs more than the decode. Pages beyond this size get their own.
const maxLentPageBytes = 1 << 24
let lentBuffer = new Uint8Array(0)

/** The buffer lent to a page of `size` bytes, or none where the page gets its own. */
export function lentPageBuffer(size: number | undefined): Uint8Array | undefined {
  if (size === undefined || !Number.isInteger(size) || size < 0 || size > maxLentPageBytes) return undefined
  if (lentBuffer.length < size) lentBuffer = new Uint8Array(size)
  return lentBuffer
}

// The buffer lent to one large DATA_PAGE at a time, until its read ends: other pages decode
// between its slices, into the buffer above, and a newer read that takes the turn from it gets
// its own.
let lentLargeBuffer = new Uint8Array(0)
let largeBufferBorrower: object | undefined

/** The buffer lent to `borrower`'s large page of `size` bytes, or none where the page gets its own. */
export function lentLargePageBuffer(size: number, borrower: object): Uint8Array | undefined {
  if (!Number.isInteger(size) || size < 0 || size > maxLentPageBytes) return undefined
  if (largeBufferBorrower !== undefined && largeBufferBorrower !== borrower) return undefined
  largeBufferBorrower = borrower
  if (lentLargeBuffer.length < size) lentLargeBuffer = new Uint8Array(size)
  return lentLargeBuffer
}

/** Ends `borrower`'s loan of the large pages' buffer, if it has it. */
export function giveBackLargePageBuffer(borrower: object): void {
  if (largeBufferBorrower === borrower) largeBufferBorrower = undefined
}

/**
 * Whether a DATA_PAGE's entries are made anew from its bytes, so that nothing views them once the
 * page is assembled: texts, dictionary indices and booleans, INT96 values, and numbers that
 * levels place into plain lists, or that go `direct` into a column read's list. Numbers of a
 * column without levels otherwise stay views of the bytes.
 */
export function leavesPageBytesFree(context: ColumnReadContext, encoding: Encoding | undefined, direct: boolean): boolean {
  // A large page's pending texts are decoded from its bytes after it is assembled.
  if (context.textsLater) return false
  if (encoding === 'RLE' || encoding === 'PLAIN_DICTIONARY' || encoding === 'RLE_DICTIONARY') return true
  if (encoding !== 'PLAIN') return false
  const { type, schemaPath } = context
  if (type === 'BYTE_ARRAY') return convertsToBuiltInText(context)
  if (type === 'BOOLEAN' || type === 'INT96') return true
  const numeric = type === 'INT32' || type === 'INT64' || type === 'FLOAT' || type === 'DOUBLE'
  return numeric && (direct || maxDefLevel(schemaPath) > 0 || maxRepLevel(schemaPath) > 0)
}
