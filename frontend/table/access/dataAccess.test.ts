import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { countingSource, fileBytes } from '../../../test/bytes.js'
import { queryRows, sqlString } from '../../../test/duckdb.js'
import { fixtureDir, fixturePath, parquetTestingPath } from '../../../test/files.js'
import { initialReadSize } from '../../parquet/source.js'
import { loadMetadataSummary, readRowWindow, readWholeColumns } from './dataAccess.js'
import { sharedCachedSource, sharedMetadata } from './sourceTables.js'

// 10,000 rows in row groups of 2,048: id, label (null every 7th row) and half.
const rowGroupsFile = fixturePath('row-groups.parquet')
// One row group of 3,000 rows, larger than the first footer read (its INTERVAL column is never read).
const largeFile = fixturePath('types-plain.parquet')

async function reference(sql: string) {
  return queryRows(sql.replaceAll('FILE', sqlString(rowGroupsFile)))
}

describe('the metadata summary', () => {
  it('matches the file', async () => {
    const summary = await loadMetadataSummary(countingSource(fileBytes(rowGroupsFile)))
    expect(summary).toMatchObject({
      rowCount: 10_000,
      columns: [
        { name: 'id', type: 'INT64', nullable: true },
        { name: 'label', type: 'BYTE_ARRAY', nullable: true },
        { name: 'half', nullable: true },
      ],
      rowGroups: 5,
      rowGroupOffsets: [0, 2048, 4096, 6144, 8192, 10_000],
    })
    expect(summary.createdBy).toMatch(/DuckDB/i)
  })

  it('lists a struct column as "UNKNOWN" beside the plain ones', async () => {
    const summary = await loadMetadataSummary(countingSource(fileBytes(fixturePath('nested.parquet'))))
    expect(summary.columns[0]).toEqual({ name: 'row_index', type: 'INT32', nullable: true })
    expect(summary.columns.find((column) => column.name === 'simple_struct')?.type).toBe('UNKNOWN')
    expect(summary.columns.map((column) => column.name)).not.toContain('a')
  })
})

describe('row counts', () => {
  it('counts the rows the row groups hold where the footer says 0, as DuckDB reads them', async () => {
    const path = parquetTestingPath('data', 'repeated_no_annotation.parquet')
    const source = countingSource(fileBytes(path))
    const expected = await queryRows(`SELECT id FROM read_parquet(${sqlString(path)})`)
    expect(expected).toHaveLength(6)
    expect((await loadMetadataSummary(source)).rowCount).toBe(6)
    const window = await readRowWindow(source)
    expect(window.rows.map((row) => row.id)).toEqual(expected.map((row) => row.id))
  })

  // The damaged files hold 2,000 rows in one row group whose count was changed; ids are the rows'
  // own, null in every 7th.
  const damaged = (name: string) => countingSource(fileBytes(join(fixtureDir, '..', 'damaged', name)))
  const shortOf = (claimed: number) => `parquet column id holds 2000 values for a row group of ${claimed} rows`
  it.each([
    { name: 'group-rows-huge.parquet', rows: 4_294_967_295, blocks: [500, 500, shortOf(4_294_967_295)] },
    { name: 'group-rows-two-more.parquet', rows: 2002, blocks: [500, 500, shortOf(2002)] },
    { name: 'group-rows-two-fewer.parquet', rows: 1998, blocks: [500, shortOf(1998), 0] },
  ])('shows no row that $name does not hold: the blocks past its rows fail with the reader\'s message', async ({ name, rows, blocks }) => {
    const source = damaged(name)
    expect((await loadMetadataSummary(source)).rowCount).toBe(rows)
    const outcomes = await Promise.all([0, 1500, 2000].map((offset) => readRowWindow(source, { offset, limit: 500 }).then(
      (window) => {
        window.rows.forEach((row, k) => expect(row.id).toBe((offset + k) % 7 === 3 ? null : BigInt(offset + k)))
        return window.rows.length
      },
      (error: Error) => error.message,
    )))
    expect(outcomes).toEqual(blocks)
    await expect(readWholeColumns(source, ['id'])).rejects.toThrow(shortOf(rows))
  })

  it('fails the open of a file whose row group count is negative, which no read can go by', async () => {
    await expect(loadMetadataSummary(damaged('group-rows-negative.parquet'))).rejects.toThrow('parquet row group 0 num_rows -2000 out of range')
  })
})

describe('the per-source tables', () => {
  it('read the footer once per source object, and once for each of two objects', async () => {
    const bytes = fileBytes(largeFile)
    const footerReads = (source: ReturnType<typeof countingSource>) =>
      source.calls.filter(([start]) => start === bytes.length - initialReadSize).length
    const first = countingSource(bytes)
    const second = countingSource(bytes)
    await Promise.all([loadMetadataSummary(first), loadMetadataSummary(first), sharedMetadata(first)])
    await readRowWindow(first, { columns: ['row_index'], limit: 3 })
    await readWholeColumns(first, ['row_index'])
    await loadMetadataSummary(second)
    expect(footerReads(first)).toBe(1)
    expect(footerReads(second)).toBe(1)
    expect(sharedMetadata(first)).toBe(sharedMetadata(first))
    expect(sharedMetadata(first)).not.toBe(sharedMetadata(second))
    expect(sharedCachedSource(first)).toBe(sharedCachedSource(first))
  })

  it('read a small file once, whole, however often it is used', async () => {
    const source = countingSource(fileBytes(rowGroupsFile))
    await loadMetadataSummary(source)
    await readRowWindow(source, { offset: 5000, limit: 10 })
    await readWholeColumns(source, ['half'])
    expect(source.calls).toEqual([[0, source.byteLength]])
  })

  it('keep a failed footer read failed for that object', async () => {
    const bytes = fileBytes(rowGroupsFile)
    bytes[bytes.length - 1] = 0x30
    const source = countingSource(bytes)
    const message = 'parquet file invalid (footer != PAR1)'
    await expect(loadMetadataSummary(source)).rejects.toThrow(message)
    await expect(sharedMetadata(source)).rejects.toThrow(message)
    await expect(readRowWindow(source, { limit: 1 })).rejects.toThrow(message)
    await expect(readWholeColumns(source, ['id'])).rejects.toThrow(message)
    expect(source.calls).toHaveLength(1)
    await expect(loadMetadataSummary(countingSource(fileBytes(rowGroupsFile)))).resolves.toBeDefined()
  })

  it('keep a source whose reads fail at once failed', async () => {
    const failure = new Error('read refused')
    const source = { byteLength: 100, slice: () => { throw failure } }
    await expect(sharedMetadata(source)).rejects.toBe(failure)
    await expect(loadMetadataSummary(source)).rejects.toBe(failure)
  })
})

describe('readRowWindow', () => {
  it('gives records keyed by column name across row groups, as DuckDB reads them', async () => {
    const window = await readRowWindow(countingSource(fileBytes(rowGroupsFile)), { offset: 2040, limit: 20 })
    const expected = await reference('SELECT id, label, half::DOUBLE AS half FROM FILE LIMIT 20 OFFSET 2040')
    expect(window.rows).toEqual(expected)
    expect(window.metadata.rowCount).toBe(10_000)
  })

  it.each<[string, { offset?: number, limit?: number }, number, bigint | undefined]>([
    ['limit 0', { offset: 10, limit: 0 }, 0, undefined],
    ['an offset past the end', { offset: 20_000, limit: 5 }, 0, undefined],
    ['no limit', { offset: 9990 }, 10, 9990n],
    ['a window past the end', { offset: 9998, limit: 500 }, 2, 9998n],
    ['no options', {}, 10_000, 0n],
  ])('gives the rows that exist for %s', async (_name, options, count, firstId) => {
    const window = await readRowWindow(countingSource(fileBytes(rowGroupsFile)), options)
    expect(window.rows).toHaveLength(count)
    expect(window.rows[0]?.id).toBe(firstId)
  })

  it('reads only the named columns, absent for a name that is no column', async () => {
    const window = await readRowWindow(countingSource(fileBytes(rowGroupsFile)), { columns: ['half', 'nope'], offset: 7, limit: 2 })
    expect(window.rows).toEqual([{ half: 3.5, nope: undefined }, { half: 4, nope: undefined }])
  })

  it('gives a struct as one record under its name beside a plain column', async () => {
    const source = countingSource(fileBytes(fixturePath('nested.parquet')))
    const window = await readRowWindow(source, { columns: ['simple_struct', 'row_index'], limit: 2 })
    expect(window.rows).toEqual([
      { simple_struct: { a: 0n, b: 'b0' }, row_index: 0 },
      { simple_struct: undefined, row_index: 1 },
    ])
  })

  it('gives no rows for a file without row groups', async () => {
    const source = countingSource(fileBytes(fixturePath('empty.parquet')))
    const window = await readRowWindow(source)
    expect(window.rows).toEqual([])
    expect(window.metadata).toMatchObject({ rowCount: 0, rowGroups: 0, rowGroupOffsets: [0] })
  })
})

describe('readWholeColumns', () => {
  it('gives every row of each column in the order asked, as DuckDB reads them', async () => {
    const columns = await readWholeColumns(countingSource(fileBytes(rowGroupsFile)), ['label', 'id'])
    const expected = await reference('SELECT label, id FROM FILE')
    expect([...columns.keys()]).toEqual(['label', 'id'])
    expect(columns.get('label')).toEqual(expected.map((row) => row.label))
    expect(columns.get('id')).toEqual(expected.map((row) => row.id))
  })

  it.each([
    ['at once', 0, 0],
    ['after two row groups', 2, 4096],
  ])('stops between row groups when cancelled %s', async (_name, groups, rows) => {
    let tests = 0
    const columns = await readWholeColumns(countingSource(fileBytes(rowGroupsFile)), ['id'], () => tests++ >= groups)
    expect(columns.get('id')).toHaveLength(rows)
  })

  it('reads nothing but the metadata when cancelled at once', async () => {
    const source = countingSource(fileBytes(largeFile))
    const columns = await readWholeColumns(source, ['row_index', 'int64_col'], () => true)
    expect([...columns]).toEqual([['row_index', []], ['int64_col', []]])
    expect(source.calls).toEqual([[source.byteLength - initialReadSize, source.byteLength]])
  })

  it('gives absent values for a name that is no column, and empty lists without row groups', async () => {
    const columns = await readWholeColumns(countingSource(fileBytes(rowGroupsFile)), ['gone'])
    expect(columns.get('gone')).toHaveLength(10_000)
    expect(columns.get('gone')!.every((value) => value === undefined)).toBe(true)
    const empty = await readWholeColumns(countingSource(fileBytes(fixturePath('empty.parquet'))), ['int_col'])
    expect([...empty]).toEqual([['int_col', []]])
  })
})
