// Cells against the exact values stored, where the row comparison with DuckDB cannot tell: DuckDB's
// values in JavaScript drop a leading U+FEFF from texts, and its decimals are doubles of its own
// making. Here texts are compared with their stored bytes and decimals with their exact digits.
import { describe, expect, it } from 'vitest'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import { countingSource, fileBytes } from './bytes.js'
import { duckdb, sqlString } from './duckdb.js'
import { fixturePath } from './files.js'
import { decimalDigits, textByteOrderMarks } from './fixtures.js'

const keepingMarks = new TextDecoder('utf-8', { ignoreBOM: true })

/** One column of every row, as this reader gives it. */
async function ourColumn(path: string, column: string): Promise<unknown[]> {
  const bytes = fileBytes(path)
  const metadata = await readFooterMetadata(countingSource(bytes))
  let rows: RowArray[] = []
  await readParquetRows({ file: countingSource(bytes), metadata, columns: [column], onComplete: (delivered) => { rows = delivered } })
  return rows.map((row) => row[0])
}

/** One SQL expression over the file, for every row in file order. */
async function duckdbColumn(path: string, expression: string): Promise<unknown[]> {
  const reader = await (await duckdb()).runAndReadAll(`SELECT ${expression} FROM read_parquet(${sqlString(path)}) ORDER BY row_index`)
  return reader.getRowsJS().map(([value]) => value)
}

describe('texts with a leading U+FEFF', () => {
  const path = fixturePath(textByteOrderMarks)

  it.each(['marked', 'marked_unique'])('%s: every cell is its stored bytes as text', async (column) => {
    const stored = await duckdbColumn(path, `encode("${column}")`)
    const expected = stored.map((blob) => (blob === null ? null : keepingMarks.decode(blob as Uint8Array)))
    expect(await ourColumn(path, column)).toEqual(expected)
    expect(expected.filter((text) => text?.startsWith('\ufeff')).length).toBeGreaterThan(100)
  })

  it('keeps the mark in the statistics', async () => {
    const metadata = await readFooterMetadata(countingSource(fileBytes(path)))
    const chunk = metadata.row_groups[0].columns.find((c) => c.meta_data?.path_in_schema[0] === 'marked_unique')
    expect(chunk?.meta_data?.statistics?.min_value).toBe('\ufeffunique-0')
  })
})

describe('decimals', () => {
  const path = fixturePath(decimalDigits)

  it.each(['d38_38', 'd38_38_small', 'd38_20', 'd38_10', 'd38_6_narrow', 'd18_6', 'd9_4'])(
    '%s: every cell is the double nearest its exact digits', async (column) => {
      const digits = await duckdbColumn(path, `"${column}"::VARCHAR`)
      expect(await ourColumn(path, column)).toEqual(digits.map((text) => (text === null ? null : Number(text))))
    },
  )

  it.each(['d38_38', 'd38_10'])('%s: the statistics are the doubles nearest their digits', async (column) => {
    const metadata = await readFooterMetadata(countingSource(fileBytes(path)))
    const statistics = metadata.row_groups[0].columns.find((c) => c.meta_data?.path_in_schema[0] === column)?.meta_data?.statistics
    const [[min, max]] = (await (await duckdb()).runAndReadAll(
      `SELECT min("${column}")::VARCHAR, max("${column}")::VARCHAR FROM read_parquet(${sqlString(path)})`,
    )).getRowsJS()
    expect([statistics?.min_value, statistics?.max_value]).toEqual([Number(min), Number(max)])
  })
})
