// Files with one field of a valid file damaged (scripts/fixtures/damaged.mjs writes them into
// build/damaged): each read ends soon, in bounded memory, with the reader's own message, never
// with rows the file does not hold.
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { countingSource, fileBytes } from '../../test/bytes.js'
import { fixtureDir } from '../../test/files.js'
import { readParquetRows } from './read.js'

const damagedDir = join(fixtureDir, '..', 'damaged')
// Headroom over the test process itself: a read that allocated by a damaged count would pass it.
const memoryLimit = 1.5 * 1024 ** 3
const whole: [number, number] = [0, Infinity]

/** The number of rows read, or the Error's message. */
async function outcome(name: string, [rowStart, rowEnd]: [number, number]): Promise<number | string> {
  let count = 0
  try {
    await readParquetRows({ file: countingSource(fileBytes(join(damagedDir, name))), rowStart, rowEnd, onComplete: (rows) => { count = rows.length } })
    return count
  } catch (error) {
    expect(error).toBeInstanceOf(Error)
    return (error as Error).message
  }
}

describe('damaged files', () => {
  // The file holds 2,000 rows in one row group: id (OPTIONAL INT64), price (dictionary DOUBLE),
  // name (dictionary text) and flag (BOOLEAN), each over several DATA_PAGEs.
  it.each<[string, [number, number], number | string | RegExp]>([
    ['intact.parquet', whole, 2000],
    ['group-rows-huge.parquet', whole, /^parquet column \w+ holds 2000 values for a row group of 4294967295 rows$/],
    // The first rows are there; rows past the decoded ones are not made up.
    ['group-rows-huge.parquet', [0, 10], 10],
    ['group-rows-huge.parquet', [1995, 2005], /^parquet column \w+ holds 2000 values for a row group of 4294967295 rows$/],
    ['group-rows-two-more.parquet', whole, /^parquet column \w+ holds 2000 values for a row group of 2002 rows$/],
    ['group-rows-two-more.parquet', [1990, 2002], /^parquet column \w+ holds 2000 values for a row group of 2002 rows$/],
    ['group-rows-two-fewer.parquet', whole, /^parquet column \w+ holds 2000 values for a row group of 1998 rows$/],
    ['group-rows-negative.parquet', whole, 'parquet row group 0 num_rows -2000 out of range'],
    ['page-values-huge.parquet', whole, 'parquet page of 8191 values exceeds the 2000 values left in its column chunk'],
    ['page-values-past-levels.parquet', whole, /^parquet hybrid runs of \d+ bytes end after \d+ of \d+ values$/],
    ['dictionary-offset-zero.parquet', whole, 'parquet RLE_DICTIONARY page without a dictionary page'],
    ['dictionary-short.parquet', whole, 'parquet dictionary index 2 out of range for 2 entries'],
    ['chunk-type.parquet', whole, 'parquet column name is BOOLEAN in its chunk but BYTE_ARRAY in the schema'],
    ['chunk-missing.parquet', whole, 'parquet row group 0 has 3 column chunks for 4 columns'],
    ['converted-type.parquet', whole, 'parquet column price of type DOUBLE cannot hold UTF8 values'],
    ['page-encoding.parquet', whole, 'parquet DELTA_BINARY_PACKED page in a BOOLEAN column'],
  ])('%s, rows %j: %s', async (name, window, expected) => {
    const result = await outcome(name, window)
    if (expected instanceof RegExp) expect(result).toMatch(expected)
    else expect(result).toBe(expected)
    expect(process.memoryUsage().rss).toBeLessThan(memoryLimit)
  }, 30_000)
})
