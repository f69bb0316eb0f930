import type { Comparator, SliceSorter } from './sortInSlices.js'

/** Where the keys of rows come from: doubles whose ascending order is the sort's, NaN for a row without one. */
export interface RowKeySource {
  /** Writes the key of every row in rows[start..end) at the same position of keys. */
  fill(rows: Int32Array, start: number, end: number, keys: Float64Array): void
}

export interface KeyedOrder {
  keys: RowKeySource
  descending: boolean
  /** The whole order, for pairs in which a row has no key. */
  full: Comparator<number>
  /** The order of two rows of equal keys. */
  tie: Comparator<number>
  /** Two rows of equal finite keys go in row order, so stable passes need no `tie` for them. */
  finiteTiesInRowOrder: boolean
}

/** Whether a double's high word follows its low one in memory, as the radix passes read them. */
export const littleEndian = new Uint32Array(new Float64Array([1]).buffer)[1] === 0x3ff00000

/** A sorted slice: positions start..end of one of the sorter's two buffers. */
interface KeyedSlice {
  start: number
  end: number
  buffer: number
}

// 11-bit digits: six passes cover 64 bits, and the 2,048 counters of a digit stay in cache.
const digitBits = 11
const digitValues = 1 << digitBits
const digitMask = digitValues - 1
const digitsPerWord = Math.ceil(32 / digitBits)
const passes = 2 * digitsPerWord
// Keys that are integers over a range of at most 53 bits sort on their offsets from the least,
// held as two words of 24 and 29 bits in the key's place: 12-bit digits that never straddle the
// words, so that 48 bits (the text keys) take four passes rather than six.
const offsetDigitBits = 12
const offsetDigitValues = 1 << offsetDigitBits
const offsetDigitMask = offsetDigitValues - 1
const offsetLowBits = 24
const offsetLow = 2 ** offsetLowBits
const maxOffsetPasses = 2 + Math.ceil((53 - offsetLowBits) / offsetDigitBits)

/**
 * Turns a pass's counts of each digit into the positions where its keys go; false where one
 * digit holds every key, so that the pass moves nothing.
 */
function startPositions(counts: Int32Array, base: number, digits: number, start: number, end: number): boolean {
  let position = start
  let moves = true
  for (let d = 0; d < digits; d++) {
    const count = counts[base + d]
    if (count === end - start) moves = false
    counts[base + d] = position
    position += count
  }
  return moves
}

/** A sort's two buffers of rows and of keys (the keys' IEEE bits, low word first, in `words`), at least its list's length. */
interface SortBuffers {
  rows: Int32Array[]
  keys: Float64Array[]
  words: Uint32Array[]
}

// The buffers of the last sort, kept for the next: a 5,000,000-row sort's are 120 MB, and that
// much made anew for every sort has the engine collect garbage there and then, which held the
// page for some hundred ms, longer with a large column cached. A sort has them to itself until it
// ends; one that starts meanwhile makes its own.
let keptBuffers: SortBuffers | undefined

function sortBuffers(length: number): SortBuffers {
  const kept = keptBuffers
  if (kept !== undefined && kept.rows[0].length >= length) {
    keptBuffers = undefined
    return kept
  }
  const keys = [new Float64Array(length), new Float64Array(length)]
  return { rows: [new Int32Array(length), new Int32Array(length)], keys, words: keys.map((list) => new Uint32Array(list.buffer)) }
}

/**
 * Sorts slices by a stable least-significant-digit radix sort on the bits of their keys and merges
 * them by key, falling back to the order's comparators only where keys cannot decide. The list
 * must hold ascending rows, so that stable passes leave ties in row order. Two buffers of the
 * list's length serve every slice and merge pass: a merge writes its slices' positions in the other.
 * Every position is written before it is read, so buffers kept from an earlier sort serve as they are.
 */
export class KeyedSlices implements SliceSorter<number, KeyedSlice> {
  private readonly buffers: SortBuffers
  private readonly rows: Int32Array[]
  private readonly keys: Float64Array[]
  private readonly words: Uint32Array[]
  private readonly counts = new Int32Array(Math.max(passes * digitValues, maxOffsetPasses * offsetDigitValues))

  constructor(private readonly order: KeyedOrder, length: number) {
    this.buffers = sortBuffers(length)
    ;({ rows: this.rows, keys: this.keys, words: this.words } = this.buffers)
  }

  /** Keeps the buffers for the next sort, the larger where another sort kept its own meanwhile. */
  release(): void {
    if (keptBuffers === undefined || keptBuffers.rows[0].length < this.rows[0].length) keptBuffers = this.buffers
  }

  sortSlice(list: readonly number[], start: number, end: number): KeyedSlice {
    const rows = this.rows[0]
    const keys = this.keys[0]
    for (let k = start; k < end; k++) rows[k] = list[k]
    this.order.keys.fill(rows, start, end, keys)
    if (this.order.descending) for (let k = start; k < end; k++) keys[k] = -keys[k]
    // Rows without keys leave the radix passes and are merged in by the comparator.
    let unkeyed: number[] | null = null
    let keyedEnd = start
    for (let k = start; k < end; k++) {
      const key = keys[k]
      if (key !== key) {
        (unkeyed ??= []).push(rows[k])
        continue
      }
      rows[keyedEnd] = rows[k]
      keys[keyedEnd] = key
      keyedEnd++
    }
    const buffer = this.radixSort(start, keyedEnd)
    this.orderTies(buffer, start, keyedEnd)
    if (unkeyed === null) return { start, end, buffer }
    return this.mergeUnkeyed(buffer, start, keyedEnd, unkeyed.sort(this.order.full))
  }

  merge(a: KeyedSlice, b: KeyedSlice): KeyedSlice {
    const target = 1 - a.buffer
    const rowsA = this.rows[a.buffer], keysA = this.keys[a.buffer]
    const rowsB = this.rows[b.buffer], keysB = this.keys[b.buffer]
    const rows = this.rows[target], keys = this.keys[target]
    let i = a.start
    let j = b.start
    let k = a.start
    // When b already lies in the target buffer, k stays at or below j, so no entry of b is overwritten unread.
    const rowTies = this.order.finiteTiesInRowOrder
    // Slices that follow each other in order (a sorted or nearly sorted column) are only copied.
    if (a.end > a.start && b.end > b.start && this.precedes(keysA[a.end - 1], rowsA[a.end - 1], keysB[b.start], rowsB[b.start])) {
      i = a.end
      k = a.end
      rows.set(rowsA.subarray(a.start, a.end), a.start)
      keys.set(keysA.subarray(a.start, a.end), a.start)
    }
    const endA = a.end
    const endB = b.end
    while (i < endA && j < endB) {
      const keyA = keysA[i]
      const keyB = keysB[j]
      // Equal keys, and NaN (no key), leave the order to the comparators.
      const takeA = keyA < keyB ? true : keyB < keyA ? false
        : (rowTies && keyA - keyA === 0) || this.precedes(keyA, rowsA[i], keyB, rowsB[j])
      if (takeA) {
        rows[k] = rowsA[i]
        keys[k] = keyA
        i++
      } else {
        rows[k] = rowsB[j]
        keys[k] = keyB
        j++
      }
      k++
    }
    if (i < a.end) {
      rows.set(rowsA.subarray(i, a.end), k)
      keys.set(keysA.subarray(i, a.end), k)
    }
    if (j < b.end && b.buffer !== target) {
      rows.set(rowsB.subarray(j, b.end), k)
      keys.set(keysB.subarray(j, b.end), k)
    }
    return { start: a.start, end: b.end, buffer: target }
  }

  /** Whether entry a goes before entry b, b being from a later part of the list. */
  private precedes(keyA: number, rowA: number, keyB: number, rowB: number): boolean {
    if (keyA < keyB) return true
    if (keyB < keyA) return false
    const { full, tie, finiteTiesInRowOrder } = this.order
    if (keyA !== keyA || keyB !== keyB) return full(rowA, rowB) <= 0
    return (finiteTiesInRowOrder && keyA - keyA === 0) || tie(rowA, rowB) <= 0
  }

  entries(slice: KeyedSlice): number[] {
    const rows = this.rows[slice.buffer]
    const sorted = new Array<number>(slice.end - slice.start)
    for (let k = slice.start; k < slice.end; k++) sorted[k - slice.start] = rows[k]
    return sorted
  }

  /** Sorts positions start..end of buffer 0 and gives the buffer that holds the result. */
  private radixSort(start: number, end: number): number {
    const keys0 = this.keys[0]
    let ordered = true
    let integers = true
    let least = Infinity
    let most = -Infinity
    for (let k = start; k < end; k++) {
      const key = keys0[k]
      if (k > start && keys0[k - 1] > key) ordered = false
      if (key < least) least = key
      if (key > most) most = key
      if (Math.floor(key) !== key || key - key !== 0) integers = false
    }
    if (ordered) return 0
    if (integers && most - least <= Number.MAX_SAFE_INTEGER) return this.radixSortOffsets(start, end, least, most - least)
    const counts = this.counts
    counts.fill(0)
    const words0 = this.words[0]
    for (let k = start; k < end; k++) {
      // The bits made unsigned-ordered: negative keys flipped whole, the others' sign bit set.
      const flip = words0[2 * k + 1] >> 31
      const low = (words0[2 * k] ^ flip) >>> 0
      const high = (words0[2 * k + 1] ^ (flip | 0x80000000)) >>> 0
      for (let d = 0; d < digitsPerWord; d++) {
        counts[d * digitValues + ((low >>> (d * digitBits)) & digitMask)]++
        counts[(digitsPerWord + d) * digitValues + ((high >>> (d * digitBits)) & digitMask)]++
      }
    }
    let source = 0
    for (let pass = 0; pass < passes; pass++) {
      const base = pass * digitValues
      if (!startPositions(counts, base, digitValues, start, end)) continue
      const target = 1 - source
      const high = pass >= digitsPerWord ? 1 : 0
      const shift = (pass % digitsPerWord) * digitBits
      const words = this.words[source], rowsS = this.rows[source], keysS = this.keys[source]
      const rows = this.rows[target], keys = this.keys[target]
      for (let k = start; k < end; k++) {
        const flip = words[2 * k + 1] >> 31
        const word = words[2 * k + high] ^ (high === 1 ? flip | 0x80000000 : flip)
        const at = counts[base + ((word >>> shift) & digitMask)]++
        rows[at] = rowsS[k]
        keys[at] = keysS[k]
      }
      source = target
    }
    return source
  }

  /** `radixSort` of integer keys by their offsets from the least, over a range below 2^53. */
  private radixSortOffsets(start: number, end: number, least: number, range: number): number {
    let bits = 1
    while (2 ** bits <= range) bits++
    const highPasses = Math.max(0, Math.ceil((bits - offsetLowBits) / offsetDigitBits))
    const passCount = 2 + highPasses
    const counts = this.counts
    counts.fill(0, 0, passCount * offsetDigitValues)
    const keys0 = this.keys[0]
    const words0 = this.words[0]
    for (let k = start; k < end; k++) {
      // Moved as doubles, the words keep their bits: a high word below 2^29 makes no NaN.
      const offset = keys0[k] - least
      const high = Math.floor(offset / offsetLow)
      const low = offset - high * offsetLow
      words0[2 * k] = low
      words0[2 * k + 1] = high
      counts[low & offsetDigitMask]++
      counts[offsetDigitValues + (low >>> offsetDigitBits)]++
      for (let pass = 0; pass < highPasses; pass++) {
        counts[(2 + pass) * offsetDigitValues + ((high >>> (pass * offsetDigitBits)) & offsetDigitMask)]++
      }
    }
    let source = 0
    for (let pass = 0; pass < passCount; pass++) {
      const base = pass * offsetDigitValues
      if (!startPositions(counts, base, offsetDigitValues, start, end)) continue
      const target = 1 - source
      const word = pass < 2 ? 0 : 1
      const shift = (pass < 2 ? pass : pass - 2) * offsetDigitBits
      const words = this.words[source], rowsS = this.rows[source], keysS = this.keys[source]
      const rows = this.rows[target], keys = this.keys[target]
      for (let k = start; k < end; k++) {
        const at = counts[base + ((words[2 * k + word] >>> shift) & offsetDigitMask)]++
        rows[at] = rowsS[k]
        keys[at] = keysS[k]
      }
      source = target
    }
    const keys = this.keys[source]
    const words = this.words[source]
    for (let k = start; k < end; k++) keys[k] = words[2 * k + 1] * offsetLow + words[2 * k] + least
    return source
  }

  /** Puts each run of equal keys in the order's tie order, where row order is not already it. */
  private orderTies(buffer: number, start: number, end: number): void {
    const rows = this.rows[buffer], keys = this.keys[buffer]
    const { tie, finiteTiesInRowOrder } = this.order
    let runStart = start
    for (let k = start + 1; k <= end; k++) {
      if (k < end && keys[k] === keys[runStart]) continue
      if (k - runStart > 1 && !(finiteTiesInRowOrder && keys[runStart] - keys[runStart] === 0)) {
        rows.set(Array.from(rows.subarray(runStart, k)).sort(tie), runStart)
      }
      runStart = k
    }
  }

  /** Merges the keyed rows start..keyedEnd with the sorted unkeyed ones into the other buffer. */
  private mergeUnkeyed(buffer: number, start: number, keyedEnd: number, unkeyed: number[]): KeyedSlice {
    const target = 1 - buffer
    const rowsS = this.rows[buffer], keysS = this.keys[buffer]
    const rows = this.rows[target], keys = this.keys[target]
    const full = this.order.full
    let i = start
    let j = 0
    let k = start
    while (i < keyedEnd || j < unkeyed.length) {
      if (j === unkeyed.length || (i < keyedEnd && full(rowsS[i], unkeyed[j]) <= 0)) {
        rows[k] = rowsS[i]
        keys[k] = keysS[i++]
      } else {
        rows[k] = unkeyed[j++]
        keys[k] = NaN
      }
      k++
    }
    return { start, end: k, buffer: target }
  }
}
