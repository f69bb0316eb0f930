import { describe, expect, it } from 'vitest'
import { countingSource, fileBytes } from '../../test/bytes.js'
import { rowsByColumns } from '../../test/columnRows.js'
import { fixturePath } from '../../test/files.js'
import type { ColumnValue } from './columnValue.js'
import { readFooterMetadata } from './footer.js'
import { readParquetRows, type RowArray } from './read.js'
import { readParquetColumns } from './readColumns.js'

// 10,000 rows in row groups of 2,048: id, label (null every 7th row) and half.
const bytes = fileBytes(fixturePath('row-groups.parquet'))

async function rowsOf(rowStart: number, rowEnd: number): Promise<RowArray[]> {
  let rows: RowArray[] = []
  await readParquetRows({ file: countingSource(bytes), rowStart, rowEnd, onComplete: (delivered) => { rows = delivered } })
  return rows
}

describe('readParquetColumns', () => {
  it('writes the rows across row groups from the list offset, absent for a name that is no column', async () => {
    const lists: ColumnValue[][] = [['kept'], ['kept'], ['kept']]
    const count = await readParquetColumns({
      file: countingSource(bytes), columns: ['half', 'nope', 'id'], lists, listOffset: 1, rowStart: 2040, rowEnd: 2060,
    })
    const rows = await rowsOf(2040, 2060)
    expect(count).toBe(20)
    expect(lists[0]).toEqual(['kept', ...rows.map((row) => row[2])])
    expect(lists[1]).toEqual(['kept', ...rows.map(() => undefined)])
    expect(lists[1]).toHaveLength(21)
    expect(lists[2]).toEqual(['kept', ...rows.map((row) => row[0])])
  })

  it.each([[-3, 4], [2047, 2049], [4000, 4200], [9990, 10_010]])('places rows %i to %i at the list offset, each group at its place', async (rowStart, rowEnd) => {
    const lists: ColumnValue[][] = [['kept', 'kept'], ['kept', 'kept']]
    const count = await readParquetColumns({ file: countingSource(bytes), columns: ['label', 'id'], lists, listOffset: 2, rowStart, rowEnd })
    const rows = await rowsOf(rowStart, rowEnd)
    expect(count).toBe(rows.length)
    expect(lists[0]).toEqual(['kept', 'kept', ...rows.map((row) => row[1])])
    expect(lists[1]).toEqual(['kept', 'kept', ...rows.map((row) => row[0])])
  })

  it('fills each place of a name asked twice, and writes nothing outside the file', async () => {
    const metadata = await readFooterMetadata(countingSource(bytes))
    const lists: ColumnValue[][] = [[], []]
    expect(await readParquetColumns({ file: countingSource(bytes), metadata, columns: ['id', 'id'], lists, rowStart: 9998 })).toBe(2)
    expect(lists).toEqual([[9998n, 9999n], [9998n, 9999n]])
    expect(await readParquetColumns({ file: countingSource(bytes), metadata, columns: ['id'], lists: [[]], rowStart: 10_000 })).toBe(0)
  })

  it('fails whole when a row group fails, though the first were complete', async () => {
    const metadata = await readFooterMetadata(countingSource(bytes))
    const lastGroup = metadata.row_groups[metadata.row_groups.length - 1].columns[0].meta_data!
    const failAt = Number(lastGroup.dictionary_page_offset ?? lastGroup.data_page_offset)
    const base = countingSource(bytes)
    const file = {
      byteLength: bytes.length,
      slice: (start: number, end?: number) => (start === failAt ? Promise.reject(new Error('disk gone')) : base.slice(start, end)),
    }
    await expect(readParquetColumns({ file, metadata, columns: ['id'], lists: [[]] })).rejects.toThrow('disk gone')
  })

  it('gives the same values when later reads decode into the typed page copies that earlier ones handed back', async () => {
    // One page of typed numbers per chunk, read a row group a call as the data layer reads them.
    const file = countingSource(bytes)
    const metadata = await readFooterMetadata(file)
    const whole = await rowsOf(0, 10_000)
    for (let round = 0; round < 2; round++) {
      for (let start = 0; start < 10_000; start += 2048) {
        const rows = await rowsByColumns({ file, metadata, rowStart: start, rowEnd: start + 2048 })
        expect(rows).toEqual(whole.slice(start, start + 2048))
      }
    }
  })
})
