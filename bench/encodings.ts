// Decode throughput of the value encodings (hybrid runs, delta, PLAIN, byte stream split) over
// synthetic pages, in values per second. Prints figures; asserts nothing.
import { cursorOver } from '../frontend/parquet/cursor.js'
import { decodeDeltaIntegers, decodeDeltaLengthBytes, decodeDeltaPrefixBytes } from '../frontend/parquet/delta.js'
import { decodeHybridRuns } from '../frontend/parquet/hybrid.js'
import { decodePlainValues } from '../frontend/parquet/plain.js'
import { decodeSplitStreams } from '../frontend/parquet/splitStreams.js'
import { encodeDelta, packBits, unsignedVarint } from '../test/deltaEncoder.js'
import { random } from '../test/random.js'
import { bestRate } from './timing.js'

const minimumMillis = 400
const rounds = 5
const count = 200_000


/** Values per second, best of several rounds. */
const rate = (values: number, decode: () => unknown) => bestRate(values, decode, rounds, minimumMillis)

/** One bit-packed run holding every value. */
function bitPackedRuns(values: number[], width: number): Uint8Array {
  const header = unsignedVarint((Math.ceil(values.length / 8) << 1) | 1)
  return new Uint8Array([...header, ...packBits(values.map(BigInt), width)])
}

/** Alternating RLE runs of 1 to 40 values and bit-packed groups, as definition levels often are. */
function mixedRuns(n: number, next: () => number): Uint8Array {
  const bytes: number[] = []
  for (let produced = 0; produced < n;) {
    if (next() % 2) {
      const run = 1 + (next() % 40)
      bytes.push(...unsignedVarint(run << 1), next() & 1)
      produced += run
    } else {
      const groups = 1 + (next() % 3)
      bytes.push(...unsignedVarint((groups << 1) | 1))
      for (let g = 0; g < groups; g++) bytes.push(next() & 255)
      produced += groups * 8
    }
  }
  return new Uint8Array(bytes)
}

const next = random(7)
const results: [string, number][] = []
const measure = (name: string, values: number, decode: () => unknown) => results.push([name, rate(values, decode)])

for (const width of [1, 3, 8, 12, 20, 32]) {
  const page = bitPackedRuns(Array.from({ length: count }, () => next() % 2 ** width), width)
  const output = new Uint32Array(count)
  measure(`hybrid bit-packed, width ${width}`, count, () => decodeHybridRuns(cursorOver(page), width, output, page.length))
}
{
  const page = mixedRuns(count, next)
  const output = new Uint32Array(count)
  measure('hybrid mixed short runs, width 1', count, () => decodeHybridRuns(cursorOver(page), 1, output, page.length))
}

const steps = (scale: number) => {
  const values: bigint[] = [1_700_000_000_000n]
  for (let i = 1; i < count; i++) values.push(values[i - 1] + BigInt(next() % scale))
  return values
}
for (const [name, values] of [['small steps', steps(100)], ['wide steps', steps(2 ** 30)]] as const) {
  const page = new Uint8Array(encodeDelta(values))
  const narrow = new Int32Array(count)
  const wide = new BigInt64Array(count)
  measure(`delta integers, ${name}, 32-bit`, count, () => decodeDeltaIntegers(cursorOver(page), count, narrow))
  measure(`delta integers, ${name}, 64-bit`, count, () => decodeDeltaIntegers(cursorOver(page), count, wide))
}

const words = Array.from({ length: count }, (_, i) => `customer-${String(i).padStart(7, '0')}-${next() % 100}`)
const ascii = (s: string) => Array.from(s, (c) => c.charCodeAt(0))
{
  const page = new Uint8Array([...encodeDelta(words.map((w) => w.length)), ...words.flatMap(ascii)])
  const output: Uint8Array[] = new Array(count)
  measure('delta length byte arrays', count, () => decodeDeltaLengthBytes(cursorOver(page), count, output))
}
{
  const prefixes = words.map((w, i) => {
    if (i === 0) return 0
    let p = 0
    while (p < w.length && w[p] === words[i - 1][p]) p++
    return p
  })
  const page = new Uint8Array([
    ...encodeDelta(prefixes), ...encodeDelta(words.map((w, i) => w.length - prefixes[i])),
    ...words.flatMap((w, i) => ascii(w.slice(prefixes[i]))),
  ])
  const output: Uint8Array[] = new Array(count)
  measure('delta prefix byte arrays', count, () => decodeDeltaPrefixBytes(cursorOver(page), count, output))
}

for (const [type, width] of [['INT32', 4], ['INT64', 8], ['DOUBLE', 8]] as const) {
  const buffer = new Uint8Array(count * width + 8)
  for (let i = 0; i < buffer.length; i++) buffer[i] = next() & 255
  measure(`plain ${type}, aligned`, count, () => decodePlainValues(cursorOver(buffer.subarray(0, count * width)), type, count, undefined))
  measure(`plain ${type}, unaligned`, count, () => decodePlainValues(cursorOver(buffer.subarray(1, 1 + count * width)), type, count, undefined))
  measure(`byte stream split ${type}`, count, () => decodeSplitStreams(cursorOver(buffer), count, type, undefined))
}
{
  const page = new Uint8Array(count / 8)
  for (let i = 0; i < page.length; i++) page[i] = next() & 255
  measure('plain BOOLEAN', count, () => decodePlainValues(cursorOver(page), 'BOOLEAN', count, undefined))
}
{
  const page = new Uint8Array(words.flatMap((w) => [w.length, 0, 0, 0, ...ascii(w)]))
  measure('plain BYTE_ARRAY', count, () => decodePlainValues(cursorOver(page), 'BYTE_ARRAY', count, undefined))
}

for (const [name, perSecond] of results) {
  console.log(`${name.padEnd(40)} ${(perSecond / 1e6).toFixed(1).padStart(9)} M values/s`)
}
