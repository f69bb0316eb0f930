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
  if (size > Math.floor(input.length * maxExpansion)) {
    // Decoding into nothing meets the same element checks in the same order, and fails with
    // "premature end of input" when any element produces a byte; only an empty block gets through.
    inflateSnappyBlock(input, new Uint8Array(0))
    throw new Error('invalid snappy length header')
  }
  const output = new Uint8Array(size)
  inflateSnappyBlock(input, output)
  return output
}

/** Fills `output` (whose length is the expected size) from the block `input`, or fails. */
export function inflateSnappyBlock(input: Uint8Array, output: Uint8Array): void {
  const inputLength = input.length
  const outputLength = output.length
  // The preamble's length is not trusted: the output's length governs.
  let pos = preambleLength(input)
  if (outputLength > 0 && pos >= inputLength) throw new Error('invalid snappy length header')
  const inWords = new DataView(input.buffer, input.byteOffset, inputLength)
  const outWords = new DataView(output.buffer, output.byteOffset, outputLength)
  // Away from both ends, every element's header lies in the input and every element's bytes,
  // rounded up to whole words, fit in the output: elements then skip the end checks and move
  // words, writing up to 7 bytes beyond their end that the following elements overwrite.
  const fastInputEnd = inputLength - fastInputMargin
  const fastOutputEnd = outputLength - fastOutputMargin
  let produced = 0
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
  if (produced !== outputLength) throw new Error('premature end of input')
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
