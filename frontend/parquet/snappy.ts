// The Snappy raw block format (no framing), decoded into an output sized in advance.

/** Masks for the 1 to 4 length bytes of an extended literal; entry 0 is never used. */
export const snappyLengthMasks = [0, 0xff, 0xffff, 0xffffff, 0xffffffff]

/** Literals and copies up to this length go byte by byte: cheaper than a bulk copy's setup. */
const shortCopyLength = 16

/** The fast path keeps this far from the input's end: a tag and four offset bytes, and word reads. */
const fastInputMargin = 8

/** …and this far from the output's end: the longest copy (64 bytes) plus a word of overrun. */
const fastOutputMargin = 72

/** No element yields more than 64 bytes from 3 input bytes, so no block expands further. */
const maxExpansion = 64 / 3

/**
 * A new buffer of `size` bytes decoded from `input`. A size the input cannot possibly fill fails
 * before the buffer is allocated, so a corrupt page header cannot make a huge allocation.
 */
export function inflateSnappy(input: Uint8Array, size: number): Uint8Array {
  refuseUnreachableSize(input, size)
  const output = new Uint8Array(size)
  inflateSnappyBlock(input, output)
  return output
}

/** `output` (whose length is the expected size) filled from `input`, checked as `inflateSnappy` checks. */
export function inflateSnappyInto(input: Uint8Array, output: Uint8Array): Uint8Array {
  refuseUnreachableSize(input, output.length)
  inflateSnappyBlock(input, output)
  return output
}

function refuseUnreachableSize(input: Uint8Array, size: number): void {
  if (size > Math.floor(input.length * maxExpansion)) {
    // Decoding into nothing meets the same element checks in the same order, and fails with
    // "premature end of input" when any element produces a byte; only an empty block gets through.
    inflateSnappyBlock(input, new Uint8Array(0))
    throw new Error('invalid snappy length header')
  }
}

/** Fills `output` (whose length is the expected size) from the block `input`, or fails. */
export function inflateSnappyBlock(input: Uint8Array, output: Uint8Array): void {
  // The preamble's length is not trusted: the output's length governs.
  const pos = preambleLength(input)
  if (output.length > 0 && pos >= input.length) throw new Error('invalid snappy length header')
  const progress = { pos, produced: 0 }
  decodeElements(input, output, progress, 0, false)
  if (progress.produced !== output.length) throw new Error('premature end of input')
}

/**
 * A block decoded only as far as its reader asks: `output` holds the block's first `produced`
 * bytes, and `pos` is where the next element starts in `input`.
 */
export interface SnappyPrefix {
  input: Uint8Array
  size: number
  output: Uint8Array
  pos: number
  produced: number
}

/** The smallest buffer a prefix decode makes, so a few small asks do not each copy. */
const minimumPrefixLength = 16_384

/** A prefix decode of `input` towards `size` bytes, checked as `inflateSnappy` checks, with nothing decoded yet. */
export function snappyPrefix(input: Uint8Array, size: number): SnappyPrefix {
  refuseUnreachableSize(input, size)
  const pos = preambleLength(input)
  if (size > 0 && pos >= input.length) throw new Error('invalid snappy length header')
  return { input, size, output: new Uint8Array(0), pos, produced: 0 }
}

/**
 * The block's bytes decoded at least through `want` (all of them from `size` on), as a view of
 * exactly the bytes out so far. Elements decode in order, so a fault is met exactly where a whole
 * decode meets it, provided it lies before `want`; asking for the whole block checks it as
 * `inflateSnappyBlock` does. A buffer that must grow is made at least `room` long (up to `size`).
 */
export function snappyThrough(prefix: SnappyPrefix, want: number, room = 0): Uint8Array {
  const { input, size } = prefix
  if (want >= size) {
    if (prefix.produced < size || prefix.output.length < size) {
      const output = grown(prefix, size)
      decodeElements(input, output, prefix, 0, false)
      if (prefix.produced !== size) throw new Error('premature end of input')
    }
    return prefix.output
  }
  while (prefix.produced < want) {
    // The buffer grows only once what it has room for is out, so that asks in small steps do not each double it.
    if (prefix.output.length > prefix.produced) {
      decodeElements(input, prefix.output, prefix, want, true)
      if (prefix.produced >= want) break
    }
    const length = prefix.output.length
    // An element that would run past the buffer is left for a larger one; at full size it is a
    // fault that only the whole decode reports in its own words.
    if (length >= size) return snappyThrough(prefix, size)
    grown(prefix, Math.min(size, Math.max(room, want + (want >>> 1), length * 2, minimumPrefixLength)))
  }
  return prefix.output.subarray(0, prefix.produced)
}

/**
 * A decode of `input` into a new buffer of all `size` bytes (or the start of `into`), to be done
 * piece by piece with `snappyOnward`; checked as `inflateSnappy` checks.
 */
export function snappyInPieces(input: Uint8Array, size: number, into?: Uint8Array): SnappyPrefix {
  const prefix = snappyPrefix(input, size)
  prefix.output = into ? into.subarray(0, size) : new Uint8Array(size)
  return prefix
}

/**
 * Decodes the elements of a decode made by `snappyInPieces` on until at least `want` bytes are
 * out; from `size` on, all the rest, with `inflateSnappyBlock`'s checks. Elements decode in order
 * into the one buffer, so the pieces meet every fault where the whole decode meets it.
 */
export function snappyOnward(prefix: SnappyPrefix, want: number): void {
  const { input, size, output } = prefix
  if (want < size) {
    decodeElements(input, output, prefix, want, true)
    return
  }
  decodeElements(input, output, prefix, 0, false)
  if (prefix.produced !== size) throw new Error('premature end of input')
}

/** The prefix's buffer at `length` bytes, its decoded bytes kept. */
function grown(prefix: SnappyPrefix, length: number): Uint8Array {
  if (prefix.output.length === length) return prefix.output
  const output = new Uint8Array(length)
  output.set(prefix.output.subarray(0, prefix.produced))
  prefix.output = output
  return output
}

/**
 * Decodes elements from `progress` on. A `resumable` decode stops once `want` bytes are out, or
 * before an element that would run past `output`, so it can go on in a larger buffer; any other
 * decode runs to the end of the input, clipping such an element and counting its bytes for the
 * caller's length check.
 */
function decodeElements(
  input: Uint8Array, output: Uint8Array, progress: { pos: number, produced: number }, want: number, resumable: boolean,
): void {
  const inputLength = input.length
  const outputLength = output.length
  let pos = progress.pos | 0
  let produced = progress.produced | 0
  const inWords = new DataView(input.buffer, input.byteOffset, inputLength)
  const outWords = new DataView(output.buffer, output.byteOffset, outputLength)
  // Away from both ends, every element's header lies in the input and every element's bytes,
  // rounded up to whole words, fit in the output: elements then skip the end checks and move
  // words, writing up to 7 bytes beyond their end that the following elements overwrite.
  const fastInputEnd = inputLength - fastInputMargin
  // The fast path also ends at `want`, so the check for it stays out of the fast path.
  const fastOutputEnd = resumable ? Math.min(outputLength - fastOutputMargin, want) | 0 : outputLength - fastOutputMargin
  while (pos < inputLength) {
    if (pos < fastInputEnd && produced < fastOutputEnd) {
      const tag = input[pos]
      const kind = tag & 3
      if (kind === 0) {
        const length = (tag >>> 2) + 1
        if (length <= 60 && pos + 1 + length + 8 <= inputLength) {
          pos += 1
          for (let k = 0; k < length; k += 8) {
            outWords.setUint32(produced + k, inWords.getUint32(pos + k, true), true)
            outWords.setUint32(produced + k + 4, inWords.getUint32(pos + k + 4, true), true)
          }
          pos += length
          produced += length
          continue
        }
      } else {
        let length: number
        let offset: number
        if (kind === 1) {
          length = ((tag >>> 2) & 7) + 4
          offset = ((tag >>> 5) << 8) | input[pos + 1]
          pos += 2
        } else if (kind === 2) {
          length = (tag >>> 2) + 1
          offset = input[pos + 1] | (input[pos + 2] << 8)
          pos += 3
        } else {
          length = (tag >>> 2) + 1
          offset = inWords.getUint32(pos + 1, true)
          pos += 5
        }
        if (offset === 0) throw new Error(`invalid offset ${offset} pos ${pos} inputLength ${inputLength}`)
        if (offset > produced) throw new Error('cannot copy from before start of buffer')
        const from = produced - offset
        // A word read lies wholly before the word it is written to, so overlaps still repeat
        // their pattern in forward order.
        if (offset >= 8) {
          for (let k = 0; k < length; k += 8) {
            outWords.setUint32(produced + k, outWords.getUint32(from + k, true), true)
            outWords.setUint32(produced + k + 4, outWords.getUint32(from + k + 4, true), true)
          }
        } else if (offset >= 4) {
          for (let k = 0; k < length; k += 4) outWords.setUint32(produced + k, outWords.getUint32(from + k, true), true)
        } else if (offset === 1) {
          output.fill(output[from], produced, produced + length)
        } else {
          copyForward(output, from, output, produced, length)
        }
        produced += length
        continue
      }
    }
    if (resumable && produced >= want) break
    const start = pos
    const tag = input[pos++]
    if (pos >= inputLength) throw new Error('missing eof marker')
    const kind = tag & 3
    if (kind === 0) {
      let length = (tag >>> 2) + 1
      if (length > 60) {
        if (pos + 3 >= inputLength) throw new Error('snappy error literal pos + 3 >= inputLength')
        const lengthBytes = length - 60
        const word = input[pos] | (input[pos + 1] << 8) | (input[pos + 2] << 16) | (input[pos + 3] << 24)
        length = ((word & snappyLengthMasks[lengthBytes]) >>> 0) + 1
        pos += lengthBytes
      }
      if (pos + length > inputLength) throw new Error('snappy error literal exceeds input length')
      if (resumable && produced + length > outputLength) {
        pos = start
        break
      }
      if (produced < outputLength) {
        const n = produced + length > outputLength ? outputLength - produced : length
        if (n > shortCopyLength) output.set(input.subarray(pos, pos + n), produced)
        else for (let k = 0; k < n; k++) output[produced + k] = input[pos + k]
      }
      pos += length
      produced += length
      continue
    }
    let length: number
    let offset: number
    if (kind === 1) {
      length = ((tag >>> 2) & 7) + 4
      offset = ((tag >>> 5) << 8) | input[pos]
      pos += 1
    } else if (kind === 2) {
      if (pos + 1 >= inputLength) throw new Error('snappy error end of input')
      length = (tag >>> 2) + 1
      offset = input[pos] | (input[pos + 1] << 8)
      pos += 2
    } else {
      if (pos + 3 >= inputLength) throw new Error('snappy error end of input')
      length = (tag >>> 2) + 1
      offset = (input[pos] | (input[pos + 1] << 8) | (input[pos + 2] << 16) | (input[pos + 3] << 24)) >>> 0
      pos += 4
    }
    if (offset === 0) throw new Error(`invalid offset ${offset} pos ${pos} inputLength ${inputLength}`)
    if (offset > produced) throw new Error('cannot copy from before start of buffer')
    if (resumable && produced + length > outputLength) {
      pos = start
      break
    }
    if (produced < outputLength) {
      const n = produced + length > outputLength ? outputLength - produced : length
      const from = produced - offset
      if (offset >= n) {
        if (n > shortCopyLength) output.copyWithin(produced, from, from + n)
        else for (let k = 0; k < n; k++) output[produced + k] = output[from + k]
      } else if (offset === 1) {
        output.fill(output[from], produced, produced + n)
      } else {
        copyForward(output, from, output, produced, n)
      }
    }
    produced += length
  }
  progress.pos = pos
  progress.produced = produced
}

/**
 * Copies byte by byte in increasing order, so a copy whose source overlaps its target repeats
 * the bytes it has just written.
 */
export function copyForward(
  source: Uint8Array, sourcePosition: number, target: Uint8Array, targetPosition: number, length: number,
): void {
  for (let k = 0; k < length; k++) target[targetPosition + k] = source[sourcePosition + k]
}

/** Bytes of the leading varint: every byte up to and including the first below 128. */
function preambleLength(input: Uint8Array): number {
  let pos = 0
  while (pos < input.length) if (input[pos++] < 128) break
  return pos
}
