// Throughput of the value primitives and the schema tree: 16-byte decimals (beside a hex-text
// BigInt parse of the same bytes), narrow decimals, decimal cells (unscaled values to scaled
// numbers, as a page converts them), WKB polygons, and schemaPathOf for every column of a
// 500-column schema. Prints figures and ratios; asserts nothing.
import { convertValues } from '../frontend/parquet/convert.js'
import { cursorOver } from '../frontend/parquet/cursor.js'
import { decimalFromBytes } from '../frontend/parquet/decimal.js'
import { builtInParsers } from '../frontend/parquet/parsers.js'
import { schemaPathOf } from '../frontend/parquet/schema.js'
import type { SchemaElement } from '../frontend/parquet/types.js'
import { readWkbGeometry } from '../frontend/parquet/wkb.js'

const warmupRuns = 3
const measuredRuns = 11
const decimalCount = 200_000
const polygonCount = 20_000
const polygonPoints = 64
const wideColumns = 500

function median(run: () => void): number {
  for (let i = 0; i < warmupRuns; i++) run()
  const times: number[] = []
  for (let i = 0; i < measuredRuns; i++) {
    const start = performance.now()
    run()
    times.push(performance.now() - start)
  }
  times.sort((a, b) => a - b)
  return times[times.length >> 1]
}

function randomBytes(count: number, width: number): Uint8Array[] {
  const all = new Uint8Array(count * width)
  let seed = 12345
  for (let i = 0; i < all.length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0
    all[i] = seed >>> 24
  }
  return Array.from({ length: count }, (_, i) => all.subarray(i * width, (i + 1) * width))
}

function hexDecimal(bytes: Uint8Array): number {
  let hex = '0x'
  for (let i = 0; i < bytes.length; i++) hex += bytes[i].toString(16).padStart(2, '0')
  let value = BigInt(hex)
  if (bytes[0] & 0x80) value -= 1n << BigInt(8 * bytes.length)
  return Number(value)
}

function polygons(): Uint8Array[] {
  const size = 1 + 4 + 4 + 4 + polygonPoints * 16
  return Array.from({ length: polygonCount }, (_, n) => {
    const view = new DataView(new ArrayBuffer(size))
    view.setUint8(0, 1)
    view.setUint32(1, 3, true)
    view.setUint32(5, 1, true)
    view.setUint32(9, polygonPoints, true)
    for (let i = 0; i < polygonPoints; i++) {
      view.setFloat64(13 + i * 16, n + i, true)
      view.setFloat64(21 + i * 16, n - i, true)
    }
    return new Uint8Array(view.buffer)
  })
}

const rate = (count: number, millis: number) => `${((count / millis) * 1000 / 1e6).toFixed(2)} M/s`

function main(): void {
  console.log(`median of ${measuredRuns} runs after ${warmupRuns} warm-up runs`)
  let sink = 0

  const wide = randomBytes(decimalCount, 16)
  const ours = median(() => { for (const bytes of wide) sink += decimalFromBytes(bytes) })
  const hex = median(() => { for (const bytes of wide) sink += hexDecimal(bytes) })
  console.log(`decimalFromBytes, 16 bytes: ${ours.toFixed(2)} ms (${rate(decimalCount, ours)}); hex BigInt parse ${hex.toFixed(2)} ms; ratio ${(hex / ours).toFixed(2)}x`)

  const narrow = randomBytes(decimalCount, 4)
  const narrowMillis = median(() => { for (const bytes of narrow) sink += decimalFromBytes(bytes) })
  console.log(`decimalFromBytes, 4 bytes: ${narrowMillis.toFixed(2)} ms (${rate(decimalCount, narrowMillis)})`)

  // Decimal cells: full-width random decimal(38)s, the same bytes holding small unscaled values (the
  // usual content of a wide decimal column), and INT64 decimal(18)s.
  const small = randomBytes(decimalCount, 16).map((bytes) => {
    bytes.fill(bytes[15] & 0x80 ? 0xff : 0, 0, 10)
    return bytes
  })
  const int64s = new BigInt64Array(decimalCount)
  for (let i = 0; i < decimalCount; i++) int64s[i] = BigInt.asIntN(64, BigInt(i) * 7919n * 1_000_003_001n)
  const cells: [string, ArrayLike<unknown>, string, number][] = [
    ['decimal(38, 10), 16 random bytes', wide, 'FIXED_LEN_BYTE_ARRAY', 10],
    ['decimal(38, 38), 16 random bytes', wide, 'FIXED_LEN_BYTE_ARRAY', 38],
    ['decimal(38, 10), small unscaled values', small, 'FIXED_LEN_BYTE_ARRAY', 10],
    ['decimal(18, 4), INT64', int64s, 'INT64', 4],
  ]
  for (const [label, values, type, scale] of cells) {
    const element: SchemaElement = { name: 'd', type: type as SchemaElement['type'], converted_type: 'DECIMAL', scale, precision: 38 }
    const context = { element, schemaPath: [], parsers: builtInParsers }
    const millis = median(() => { sink += convertValues(values as Uint8Array[], context).length })
    console.log(`decimal cells, ${label}: ${millis.toFixed(2)} ms (${rate(values.length, millis)})`)
  }

  const shapes = polygons()
  const megabytes = shapes.reduce((total, bytes) => total + bytes.length, 0) / 1e6
  const wkbMillis = median(() => { for (const bytes of shapes) sink += readWkbGeometry(cursorOver(bytes)).type.length })
  console.log(`readWkbGeometry, ${polygonPoints}-point polygons: ${wkbMillis.toFixed(2)} ms for ${polygonCount} (${(megabytes / wkbMillis * 1000).toFixed(0)} MB/s)`)

  const schema: SchemaElement[] = [{ name: 'root', num_children: wideColumns }]
  for (let i = 0; i < wideColumns; i++) schema.push({ name: `c${i}`, type: 'INT64', repetition_type: 'OPTIONAL' })
  const pathMillis = median(() => { for (let i = 0; i < wideColumns; i++) sink += schemaPathOf(schema, [`c${i}`]).length })
  console.log(`schemaPathOf for each of ${wideColumns} columns: ${pathMillis.toFixed(2)} ms per row group (${(pathMillis / wideColumns * 1000).toFixed(1)} µs a column)`)

  if (sink === 0.5) console.log('')
}

main()
