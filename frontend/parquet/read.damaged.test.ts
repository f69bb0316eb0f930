// Files with one field of a valid file damaged (scripts/fixtures/damaged.mjs writes them into
// build/damaged): each read ends soon, in bounded memory, with the reader's own message, never
// with rows the file does not hold; and a read of rows and one of whole columns end alike.
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { countingSource, fileBytes } from '../../test/bytes.js'
import { topLevelNames } from '../../test/columnRows.js'
import { fixtureDir } from '../../test/files.js'
import type { ColumnValue } from './columnValue.js'
import { readFooterMetadata } from './footer.js'
import { readParquetRows } from './read.js'
import { readParquetColumns } from './readColumns.js'

const damagedDir = join(fixtureDir, '..', 'damaged')
// Headroom over the test process itself: a read that allocated by a damaged count would pass it.
const memoryLimit = 1.5 * 1024 ** 3
const whole: [number, number] = [0, Infinity]
const eachRow = 'in a column where each value is a row'

interface Outcome {
  /** The number of rows read, or the Error's message. */
  result: number | string
  /** The cells read, column by column. */
  cells?: ColumnValue[][]
}

/** Reads `window` of the file as rows: each row's cells go to their column's list. */
async function rowOutcome(bytes: Uint8Array, [rowStart, rowEnd]: [number, number]): Promise<Outcome> {
  let rows: ColumnValue[][] = []
  try {
    await readParquetRows({ file: countingSource(bytes), rowStart, rowEnd, onComplete: (read) => { rows = read } })
  } catch (error) {
    expect(error).toBeInstanceOf(Error)
    return { result: (error as Error).message }
  }
  const width = rows.length > 0 ? rows[0].length : 0
  const cells = Array.from({ length: width }, (_, k) => rows.map((row) => row[k]))
  return { result: rows.length, cells }
}

/** Reads `window` of the file as whole columns, every top-level one, as sorts read them. */
async function columnOutcome(bytes: Uint8Array, [rowStart, rowEnd]: [number, number]): Promise<Outcome> {
  try {
    const metadata = await readFooterMetadata(countingSource(bytes))
    const columns = topLevelNames(metadata)
    const cells = columns.map((): ColumnValue[] => [])
    const count = await readParquetColumns({ file: countingSource(bytes), metadata, columns, lists: cells, rowStart, rowEnd })
    return { result: count, cells: count > 0 ? cells : [] }
  } catch (error) {
    expect(error).toBeInstanceOf(Error)
    return { result: (error as Error).message }
  }
}

/** The outcome of both reads, which must be the same: equal cells, or the same message. */
async function outcome(name: string, window: [number, number]): Promise<number | string> {
  const bytes = fileBytes(join(damagedDir, name))
  const rows = await rowOutcome(bytes, window)
  const columns = await columnOutcome(bytes, window)
  expect(columns.result).toBe(rows.result)
  expect(columns.cells).toEqual(rows.cells)
  return rows.result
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
    ['chunk-size-negative.parquet', whole, /^parquet column id chunk of -1 bytes at offset \d+ out of range$/],
    ['chunk-size-negative.parquet', [250, 260], /^parquet column id chunk of -1 bytes at offset \d+ out of range$/],
    ['chunk-type.parquet', whole, 'parquet column name is BOOLEAN in its chunk but BYTE_ARRAY in the schema'],
    ['chunk-missing.parquet', whole, 'parquet row group 0 has 3 column chunks for 4 columns'],
    ['converted-type.parquet', whole, 'parquet column price of type DOUBLE cannot hold UTF8 values'],
    ['page-encoding.parquet', whole, 'parquet DELTA_BINARY_PACKED page in a BOOLEAN column'],
    // The same file in DATA_PAGE_V2s (id's ten pages of 200 rows): a page whose row count is not its
    // entry count fails alike whether it is passed over, cut to a window or read whole.
    ['v2-intact.parquet', whole, 2000],
    ['v2-intact.parquet', [250, 260], 10],
    ...[whole, [1, 3], [1995, 2005]].map((window): [string, [number, number], string] =>
      ['v2-page-rows-zero.parquet', window as [number, number], `parquet page of 2000 values holds 0 rows, ${eachRow}`]),
    ['v2-page-rows-negative.parquet', whole, `parquet page of 2000 values holds -64 rows, ${eachRow}`],
    ['v2-page-rows-negative.parquet', [250, 260], `parquet page of 2000 values holds -64 rows, ${eachRow}`],
    ['v2-page-rows-one-fewer.parquet', whole, `parquet page of 200 values holds 199 rows, ${eachRow}`],
    ['v2-page-rows-one-fewer.parquet', [250, 260], `parquet page of 200 values holds 199 rows, ${eachRow}`],
    ['v2-page-rows-one-fewer.parquet', [1995, 2005], `parquet page of 200 values holds 199 rows, ${eachRow}`],
    // The selection ends before the damaged page.
    ['v2-page-rows-one-fewer.parquet', [0, 10], 10],
    ['v2-page-rows-one-more.parquet', whole, `parquet page of 200 values holds 201 rows, ${eachRow}`],
    ['v2-page-rows-one-more.parquet', [1995, 2005], `parquet page of 200 values holds 201 rows, ${eachRow}`],
    // A level above the column's maximum, in the one RLE run of price's levels or of the tags lists', fails
    // rather than reading as null (or as a deeper list).
    ...['definition-level-high.parquet', 'v2-definition-level-high.parquet'].flatMap((name) => [whole, [1, 3], [1995, 2005]].map(
      (window): [string, [number, number], string] => [name, window as [number, number], "parquet definition level 2 exceeds the column's maximum of 1"])),
    ...['repetition-level-high.parquet', 'v2-repetition-level-high.parquet'].flatMap((name) => [whole, [1, 3]].map(
      (window): [string, [number, number], string] => [name, window as [number, number], "parquet repetition level 2 exceeds the column's maximum of 1"])),
  ])('%s, rows %j: %s', async (name, window, expected) => {
    const result = await outcome(name, window)
    if (expected instanceof RegExp) expect(result).toMatch(expected)
    else expect(result).toBe(expected)
    expect(process.memoryUsage().rss).toBeLessThan(memoryLimit)
  }, 30_000)
})
