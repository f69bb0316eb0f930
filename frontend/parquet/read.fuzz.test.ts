// Bad input must end in rows or a thrown Error: never a hang, a thrown non-Error, or unbounded memory.
import { describe, expect, it } from 'vitest'
import { countingSource, fileBytes } from '../../test/bytes.js'
import { displayName, fixturePath, parquetTestingPath } from '../../test/files.js'
import { loopTurnDue } from '../../test/loopTurn.js'
import { readdirSync } from 'node:fs'
import { readFooterMetadata } from './footer.js'
import { readParquetRows } from './read.js'
import { readParquetColumns } from './readColumns.js'
import { schemaRoot } from './schema.js'
import type { FileMetaData } from './types.js'

/**
 * Reads every row, or the rows `window` holds (which decode pages only in part); the outcome is
 * "rows" or the Error's message, anything else fails the test.
 */
async function outcome(bytes: Uint8Array, metadata?: FileMetaData, window: [number, number] = [0, Infinity]): Promise<string> {
  try {
    await readParquetRows({ file: countingSource(bytes), metadata, rowStart: window[0], rowEnd: window[1], onComplete: () => {} })
    return 'rows'
  } catch (error) {
    expect(error).toBeInstanceOf(Error)
    return (error as Error).message
  }
}

/** The outcome of a column read of every top-level column, where the metadata is known: it must be the row read's. */
async function columnOutcome(bytes: Uint8Array, metadata: FileMetaData, window: [number, number] = [0, Infinity]): Promise<string> {
  const columns = schemaRoot(metadata).children.map((child) => child.element.name ?? '')
  try {
    await readParquetColumns({
      file: countingSource(bytes), metadata, columns, lists: columns.map(() => []), rowStart: window[0], rowEnd: window[1],
    })
    return 'rows'
  } catch (error) {
    expect(error).toBeInstanceOf(Error)
    return (error as Error).message
  }
}

describe('bad_data files', () => {
  const dir = parquetTestingPath('bad_data')
  const names = readdirSync(dir).filter((name) => name.endsWith('.parquet')).sort()
  it.each(names)('%s ends in rows or an Error', async (name) => {
    const result = await outcome(fileBytes(`${dir}/${name}`))
    expect(typeof result).toBe('string')
  })

  it('names the size a page header lacks', async () => {
    const file = countingSource(fileBytes(`${dir}/ARROW-RS-GH-6229-DICTHEADER.parquet`))
    await expect(readParquetRows({ file, columns: ['region_key'], onComplete: () => {} }))
      .rejects.toThrow('parquet page at offset 3 has no compressed_page_size')
  })
})

// Small files covering v1 and v2 pages, dictionaries, Snappy, nested lists and maps.
const seeds = [
  'data/alltypes_plain.parquet', 'data/alltypes_dictionary.parquet', 'data/datapage_v2.snappy.parquet',
  'data/nested_lists.snappy.parquet', 'data/nullable.impala.parquet', 'data/nested_maps.snappy.parquet',
  'data/delta_binary_packed.parquet', 'data/repeated_no_annotation.parquet',
].map((name) => parquetTestingPath(name)).concat(fixturePath('nested-required.parquet'))
const mutationsPerSeed = 400
// Headroom for a whole run: a mutation that made the reader allocate without bound would pass it.
const memoryLimit = 1.5 * 1024 ** 3

/** A fixed pseudo-random sequence, so a failing mutation is the same on every run. */
function random(seed: number): () => number {
  let state = seed >>> 0
  return () => {
    state ^= state << 13; state >>>= 0
    state ^= state >>> 17
    state ^= state << 5; state >>>= 0
    return state / 4294967296
  }
}

/** One damaged copy: bytes flipped, a run overwritten with 0xFF (huge varints and sizes), or cut short. */
function mutate(bytes: Uint8Array, dataEnd: number, next: () => number): Uint8Array {
  const kind = Math.floor(next() * 4)
  const copy = bytes.slice()
  const at = Math.floor(next() * dataEnd)
  if (kind === 0) {
    for (let i = 0, n = 1 + Math.floor(next() * 4); i < n; i++) copy[Math.floor(next() * dataEnd)] ^= 1 << Math.floor(next() * 8)
  } else if (kind === 1) {
    copy.fill(0xff, at, Math.min(dataEnd, at + 1 + Math.floor(next() * 5)))
  } else if (kind === 2) {
    copy[at] = Math.floor(next() * 256)
  } else {
    // Keep the footer, cut a hole of zeros into the data: pages end early or read as garbage.
    copy.fill(0, at, Math.min(dataEnd, at + 1 + Math.floor(next() * 64)))
  }
  return copy
}

describe('mutated files', () => {
  it.each(seeds.map((path) => [displayName(path), path]))('%s: every damaged copy ends in rows or an Error', async (_name, path) => {
    const bytes = fileBytes(path)
    const metadata = await readFooterMetadata(countingSource(bytes))
    const dataEnd = bytes.length - 8 - metadata.metadata_length
    const next = random(bytes.length * 7919)
    const seen = new Set<string>()
    for (let i = 0; i < mutationsPerSeed; i++) {
      await loopTurnDue()
      const copy = mutate(bytes, dataEnd, next)
      // Half the copies are read with the intact metadata, so the damage lands in the pages; those
      // also as columns, which must end alike.
      if (i % 2 === 0) {
        const result = await outcome(copy, metadata)
        expect(await columnOutcome(copy, metadata)).toBe(result)
        seen.add(result)
      } else {
        seen.add(await outcome(copy))
      }
      // And a window starting inside the first pages, read with the intact metadata.
      if (i % 4 === 0) {
        const result = await outcome(copy, metadata, [1, 3])
        expect(await columnOutcome(copy, metadata, [1, 3])).toBe(result)
        seen.add(result)
      }
    }
    // Truncated copies: the footer is gone or moved.
    for (let cut = 1; cut < bytes.length; cut += Math.max(1, Math.floor(bytes.length / 50))) {
      await loopTurnDue()
      seen.add(await outcome(bytes.subarray(0, cut)))
    }
    expect(seen.size).toBeGreaterThan(1)
    expect(process.memoryUsage().rss).toBeLessThan(memoryLimit)
  }, 120_000)
})
