// Windows of 500 rows of the 5,000,000-row DuckDB file whose text pages are over 4 MiB
// (`bench-md5-5m.parquet`), through the data layer as the grid reads a block: this build as built
// and with the large-page path turned off, and the same of each other checkout named as an argument
// (its `node_modules` linked, its `build/fixtures` holding the file), interleaved round by round in
// one process, beside DuckDB with one thread. Prints medians and ratios; asserts nothing.
// Run: npx vite-node bench/largePageWindows.ts [other checkout…]   (after `make bench-fixtures`)
import { existsSync, readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { fixturePath } from '../test/files.js'
import { benchMd5 } from '../test/fixtures.js'
import { duckdbRows } from './references.js'

const rounds = 15
const warmupRounds = 3
const windowRows = 500
const windows: [string, number][] = [['rows 0-499', 0], ['rows 2,500,000-2,500,499', 2_500_000]]

interface DataLayer {
  readRowWindow(source: unknown, options: { offset: number, limit: number }): Promise<{ rows: unknown[] }>
}
interface ByteSources {
  bufferByteSource(buffer: ArrayBuffer): unknown
}
interface Slicing {
  pageSlicing: { largePageBytes: number }
}

/** One way of reading: a checkout's data layer, with its large-page path on or off. */
interface Way {
  label: string
  read: (bytes: Uint8Array, offset: number) => Promise<number>
}

async function waysOf(root: string, name: string): Promise<Way[]> {
  const layer = await import(resolve(root, 'frontend/table/access/dataAccess.ts')) as DataLayer
  const sources = await import(resolve(root, 'frontend/table/access/byteSources.ts')) as ByteSources
  // The page reader has its own folder since; older checkouts keep it among the reader's files.
  const slicingFile = ['frontend/parquet/pages/largePages.ts', 'frontend/parquet/largePages.ts']
    .map((file) => resolve(root, file)).find((file) => existsSync(file))
  const slicing = slicingFile ? (await import(slicingFile) as Slicing).pageSlicing : undefined
  const readWith = (largePageBytes: number | undefined) => async (bytes: Uint8Array, offset: number) => {
    const saved = slicing?.largePageBytes
    if (slicing && largePageBytes !== undefined) slicing.largePageBytes = largePageBytes
    try {
      // A new source each time: its own range cache and footer read, as a newly opened file has.
      const source = sources.bufferByteSource(bytes.buffer as ArrayBuffer)
      const { rows } = await layer.readRowWindow(source, { offset, limit: windowRows })
      return rows.length
    } finally {
      if (slicing && saved !== undefined) slicing.largePageBytes = saved
    }
  }
  const ways: Way[] = [{ label: `${name}, as built`, read: readWith(undefined) }]
  if (slicing) ways.push({ label: `${name}, large-page path off`, read: readWith(Infinity) })
  return ways
}

const median = (values: number[]) => [...values].sort((a, b) => a - b)[values.length >> 1]
const ms = (value: number) => `${value.toFixed(1)} ms`

const path = fixturePath(benchMd5)
if (!existsSync(path)) {
  console.log('bench fixtures missing: run `make bench-fixtures` first')
} else {
  const bytes = new Uint8Array(readFileSync(path))
  const ways = await waysOf(resolve(import.meta.dirname, '..'), 'this build')
  for (const root of process.argv.slice(2)) ways.push(...await waysOf(root, root))
  const duckdb: Way = { label: 'DuckDB, one thread', read: (_, offset) => duckdbRows(path, offset, windowRows) }
  const all = [...ways, duckdb]
  for (const [label, offset] of windows) {
    const times = all.map(() => [] as number[])
    for (let round = 0; round < warmupRounds + rounds; round++) {
      for (let w = 0; w < all.length; w++) {
        const start = performance.now()
        const count = await all[w].read(bytes, offset)
        const took = performance.now() - start
        if (count !== windowRows) throw new Error(`${all[w].label} read ${count} rows`)
        if (round >= warmupRounds) times[w].push(took)
      }
    }
    const medians = times.map(median)
    const off = medians[1]
    const theirs = medians[medians.length - 1]
    console.log(`${label} (median of ${rounds}, interleaved):`)
    for (let w = 0; w < all.length; w++) {
      const ratios = w === all.length - 1 ? '' : `  ÷ this build off ${(medians[w] / off).toFixed(2)}  ÷ DuckDB ${(medians[w] / theirs).toFixed(2)}`
      console.log(`  ${all[w].label.padEnd(48)} ${ms(medians[w]).padStart(9)}${ratios}`)
    }
  }
}
