import { describe, expect, it } from 'vitest'
import { cursorOver, type ByteCursor } from './cursor.js'
import { decodeDeltaIntegers, decodeDeltaLengthBytes, decodeDeltaPrefixBytes } from './delta.js'
import type { DecodedValues } from './encodings.js'
import { decodeHybridRuns } from './hybrid.js'
import { decodePlainValues } from './plain.js'
import { decodeSplitStreams } from './splitStreams.js'
import { encodeDelta } from '../../test/deltaEncoder.js'
import { random } from '../../test/random.js'

const rounds = 1500
const types = ['BOOLEAN', 'INT32', 'INT64', 'INT96', 'FLOAT', 'DOUBLE', 'BYTE_ARRAY', 'FIXED_LEN_BYTE_ARRAY', 'BOGUS']


type Decoder = (cursor: ByteCursor, next: () => number) => DecodedValues | undefined

/** Small counts mostly, now and then one far beyond what the bytes could hold. */
const countFrom = (next: () => number) => (next() % 8 === 0 ? next() % 2 ** 31 : next() % 300)

const decoders: [string, Decoder][] = [
  ['decodeHybridRuns', (cursor, next) => {
    const output = new Uint32Array(next() % 300)
    decodeHybridRuns(cursor, next() % 40, output, next() % 2 ? undefined : next() % 64)
    return output
  }],
  ['decodeDeltaIntegers (32-bit)', (cursor, next) => {
    const output = new Int32Array(next() % 300)
    decodeDeltaIntegers(cursor, output.length, output)
    return output
  }],
  ['decodeDeltaIntegers (64-bit)', (cursor, next) => {
    const output = new BigInt64Array(next() % 300)
    decodeDeltaIntegers(cursor, output.length, output)
    return output
  }],
  ['decodeDeltaLengthBytes', (cursor, next) => {
    const output: Uint8Array[] = new Array(next() % 300)
    decodeDeltaLengthBytes(cursor, output.length, output)
    return output
  }],
  ['decodeDeltaPrefixBytes', (cursor, next) => {
    const output: Uint8Array[] = new Array(next() % 300)
    decodeDeltaPrefixBytes(cursor, output.length, output)
    return output
  }],
  ['decodeSplitStreams', (cursor, next) =>
    decodeSplitStreams(cursor, countFrom(next), types[next() % types.length], next() % 20)],
  ['decodePlainValues', (cursor, next) =>
    decodePlainValues(cursor, types[next() % types.length], countFrom(next), next() % 20)],
]

/** Random bytes, or a valid delta stream with some bytes changed, so decoding gets past headers. */
function page(next: () => number): number[] {
  const size = next() % 200
  const bytes = Array.from({ length: size }, () => next() & 255)
  if (next() % 2) return bytes
  // A first value of 0 lets prefix streams get past their first check.
  const values = Array.from({ length: next() % 200 }, (_, i) => (i === 0 ? 0 : next() % 1000))
  const stream = [...encodeDelta(values), ...encodeDelta(values), ...bytes]
  for (let n = next() % 3; n > 0; n--) stream[next() % stream.length] = next() & 255
  return stream
}

describe('decoders over random bytes', () => {
  it.each(decoders)('%s stays inside its bytes and fails only with its own errors', (name, decode) => {
    const next = random(name.length * 7919)
    for (let round = 0; round < rounds; round++) {
      const bytes = page(next)
      // The cursor's bytes sit inside a larger buffer: nothing may be read or viewed beyond them.
      const buffer = new Uint8Array(bytes.length + 64).fill(0x11)
      buffer.set(bytes, 32)
      const cursor = cursorOver(buffer.subarray(32, 32 + bytes.length))
      let values: DecodedValues | undefined
      try {
        values = decode(cursor, next)
      } catch (error) {
        expect(error).toBeInstanceOf(Error)
        expect((error as Error).constructor).toBe(Error)
        expect((error as Error).message).toMatch(/^(parquet |varint )/)
        continue
      }
      if (!Array.isArray(values)) continue
      for (const value of values) {
        if (!(value instanceof Uint8Array) || value.buffer !== buffer.buffer) continue
        expect(value.byteOffset).toBeGreaterThanOrEqual(32)
        expect(value.byteOffset + value.length).toBeLessThanOrEqual(32 + bytes.length)
      }
    }
  })
})
