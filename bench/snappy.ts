// Snappy block decode throughput of our decoder beside snappyjs and the native snappy package,
// decompressing the same blocks in the same run. Prints MB/s of output and ratios; asserts nothing.
import { readFileSync } from 'node:fs'
import { compressSync, uncompressSync } from 'snappy'
import * as snappyjs from 'snappyjs'
import { inflateSnappy } from '../frontend/parquet/snappy.js'
import { parquetFilesUnder, parquetTestingDir } from '../test/files.js'
import { random } from '../test/random.js'
import { bestRate } from './timing.js'

const minimumMillis = 300
const rounds = 5


function sample(kind: string, size: number): Uint8Array {
  const next = random(size)
  const bytes = new Uint8Array(size)
  if (kind === 'random') {
    for (let i = 0; i < size; i++) bytes[i] = next() & 255
  } else if (kind === 'text') {
    const words = ['parquet', 'column', 'page', 'value', 'row', 'group', 'snappy', 'viewer', '2026-12-15', 'null']
    for (let i = 0; i < size;) {
      const word = words[next() % words.length] + (next() % 4 === 0 ? String(next() % 1000) : '') + ' '
      for (let k = 0; k < word.length && i < size; k++) bytes[i++] = word.charCodeAt(k)
    }
  } else if (kind === 'runs') {
    for (let i = 0; i < size;) {
      const value = next() & 255
      for (let n = next() % 300; n > 0 && i < size; n--) bytes[i++] = value
    }
  } else if (kind === 'int columns') {
    // little-endian integers rising slowly, like an id or timestamp column
    const view = new DataView(bytes.buffer)
    let value = 1_700_000_000
    for (let i = 0; i + 8 <= size; i += 8) view.setBigInt64(i, BigInt((value += next() % 1000)), true)
  } else {
    // the bytes of the test files themselves: real pages, footers and all
    let i = 0
    for (const path of parquetFilesUnder(parquetTestingDir)) {
      const file = readFileSync(path)
      const n = Math.min(file.length, size - i)
      bytes.set(file.subarray(0, n), i)
      i += n
      if (i >= size) break
    }
  }
  return bytes
}

/** Output megabytes per second, best of several rounds. */
const throughput = (size: number, decode: () => unknown) => bestRate(size, decode, rounds, minimumMillis) / 1e6

const kinds = ['text', 'runs', 'int columns', 'test files', 'random']
const sizes = [64 * 1024, 1024 * 1024, 8 * 1024 * 1024]
const mb = (v: number) => v.toFixed(0).padStart(7)
console.log('kind          size     ratio   ours MB/s  snappyjs MB/s  native MB/s  ours/snappyjs  ours/native')
let sumJs = 0
let sumNative = 0
let cases = 0
for (const kind of kinds) {
  for (const size of sizes) {
    const original = sample(kind, size)
    const buffer = compressSync(Buffer.from(original))
    const block = new Uint8Array(buffer) // a plain byte array, as a page's stored bytes are
    const check = inflateSnappy(block, size)
    if (Buffer.compare(check, original) !== 0) throw new Error(`decoded ${kind} differs`)
    const ours = throughput(size, () => inflateSnappy(block, size))
    const js = throughput(size, () => snappyjs.uncompress(block))
    const native = throughput(size, () => uncompressSync(buffer))
    sumJs += Math.log(ours / js)
    sumNative += Math.log(ours / native)
    cases++
    console.log(
      `${kind.padEnd(12)} ${String(size / 1024).padStart(5)}K  ${(size / block.length).toFixed(2).padStart(6)}  ` +
      `${mb(ours)}     ${mb(js)}        ${mb(native)}      ${(ours / js).toFixed(2).padStart(6)}        ${(ours / native).toFixed(2).padStart(6)}`,
    )
  }
}
console.log(`geometric mean: ours/snappyjs ${Math.exp(sumJs / cases).toFixed(2)}, ours/native ${Math.exp(sumNative / cases).toFixed(2)}`)
