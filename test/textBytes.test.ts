// Text cells against the bytes they were stored as: DuckDB's values in JavaScript drop a leading
// U+FEFF, as this reader once did, so the row comparison with DuckDB cannot see that fault.
import { describe, expect, it } from 'vitest'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import { countingSource, fileBytes } from './bytes.js'
import { duckdb, sqlString } from './duckdb.js'
import { fixturePath } from './files.js'
import { textByteOrderMarks } from './fixtures.js'

const keepingMarks = new TextDecoder('utf-8', { ignoreBOM: true })

describe('texts with a leading U+FEFF', () => {
  const path = fixturePath(textByteOrderMarks)

  it.each(['marked', 'marked_unique'])('%s: every cell is its stored bytes as text', async (column) => {
    const bytes = fileBytes(path)
    const metadata = await readFooterMetadata(countingSource(bytes))
    let rows: RowArray[] = []
    await readParquetRows({ file: countingSource(bytes), metadata, columns: [column], onComplete: (delivered) => { rows = delivered } })
    const reader = await (await duckdb()).runAndReadAll(`SELECT encode("${column}") FROM read_parquet(${sqlString(path)}) ORDER BY row_index`)
    const stored = reader.getRowsJS().map(([blob]) => blob as Uint8Array | null)
    expect(rows).toHaveLength(stored.length)
    const expected = stored.map((blob) => (blob === null ? null : keepingMarks.decode(blob)))
    expect(rows.map((row) => row[0])).toEqual(expected)
    expect(expected.filter((text) => text?.startsWith('\ufeff')).length).toBeGreaterThan(100)
  })

  it('keeps the mark in the statistics', async () => {
    const metadata = await readFooterMetadata(countingSource(fileBytes(path)))
    const chunk = metadata.row_groups[0].columns.find((c) => c.meta_data?.path_in_schema[0] === 'marked_unique')
    expect(chunk?.meta_data?.statistics?.min_value).toBe('\ufeffunique-0')
  })
})
