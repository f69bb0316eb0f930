import { describe, expect, it } from 'vitest'
import { fetchCoalesceLimit, parquetPlan } from './plan.js'
import type { ColumnChunk, FileMetaData, RowGroup, SchemaElement } from './types.js'

function chunk(name: string, start: number, end: number, dictionary?: number): ColumnChunk {
  return {
    meta_data: {
      path_in_schema: [name],
      type: 'INT32',
      codec: 'UNCOMPRESSED',
      data_page_offset: BigInt(start),
      dictionary_page_offset: dictionary === undefined ? undefined : BigInt(dictionary),
      total_compressed_size: BigInt(end - start),
    },
  }
}

function group(rows: number, ...columns: ColumnChunk[]): RowGroup {
  return { num_rows: BigInt(rows), columns }
}

/** A file of these row groups, its schema made of their chunks' paths (a name and a leaf under it at most). */
function metadata(...row_groups: RowGroup[]): FileMetaData {
  const leaves = new Map<string, string[]>()
  for (const { columns } of row_groups) {
    for (const { meta_data } of columns) if (meta_data) leaves.set(meta_data.path_in_schema.join('.'), meta_data.path_in_schema)
  }
  const tops = new Map<string, string[]>()
  for (const [top, leaf] of leaves.values()) tops.set(top, leaf === undefined ? [] : [...(tops.get(top) ?? []), leaf])
  const schema: SchemaElement[] = [{ name: 'schema', num_children: tops.size }]
  for (const [name, children] of tops) {
    schema.push(children.length ? { name, num_children: children.length } : { name, type: 'INT32' })
    for (const child of children) schema.push({ name: child, type: 'INT32' })
  }
  return { schema, row_groups, metadata_length: 0 }
}

const threeGroups = metadata(
  group(300, chunk('a', 4, 100)),
  group(300, chunk('a', 100, 200)),
  group(300, chunk('a', 200, 300)),
)

describe('parquetPlan', () => {
  it('plans the groups that hold the rows, with their selections', () => {
    const plan = parquetPlan({ metadata: threeGroups, rowStart: 0, rowEnd: 500 })
    expect(plan.groups.map((g) => [g.groupStart, g.selectStart, g.selectEnd])).toEqual([[0, 0, 300], [300, 0, 200]])
    expect(plan.fetches).toEqual([{ startByte: 4, endByte: 100 }, { startByte: 100, endByte: 200 }])
  })

  it.each([
    ['a start beyond the last row', 900, undefined],
    ['an end at the start', 10, 10],
    ['an end before the start', 10, 5],
  ])('plans nothing for %s', (_name, rowStart, rowEnd) => {
    const plan = parquetPlan({ metadata: threeGroups, rowStart, rowEnd })
    expect(plan.groups).toEqual([])
    expect(plan.fetches).toEqual([])
  })

  it('reads to the end of the file without an end, and clips an end beyond it', () => {
    expect(parquetPlan({ metadata: threeGroups, rowStart: 650 }).rowEnd).toBe(900)
    const plan = parquetPlan({ metadata: threeGroups, rowStart: 650, rowEnd: 10_000 })
    expect(plan.groups.map((g) => [g.groupStart, g.selectStart, g.selectEnd])).toEqual([[600, 50, 300]])
  })

  it('never plans an empty row group but counts it toward later starts', () => {
    const plan = parquetPlan({ metadata: metadata(group(0, chunk('a', 4, 10)), group(5, chunk('a', 10, 20))) })
    expect(plan.groups.map((g) => g.groupStart)).toEqual([0])
    const later = parquetPlan({ metadata: metadata(group(5, chunk('a', 4, 10)), group(0), group(5, chunk('a', 10, 20))) })
    expect(later.groups.map((g) => g.groupStart)).toEqual([0, 5])
  })

  it('merges chunk ranges into runs of at most the limit, unless a column list is given', () => {
    const meta = metadata(group(10, chunk('a', 100, 1_100_000), chunk('b', 1_100_000, 2_000_000), chunk('c', 2_000_000, 2_200_000)))
    expect(parquetPlan({ metadata: meta }).fetches).toEqual([
      { startByte: 100, endByte: 2_000_000 }, { startByte: 2_000_000, endByte: 2_200_000 },
    ])
    expect(parquetPlan({ metadata: meta, columns: ['a', 'b', 'c'] }).fetches).toHaveLength(3)
    expect(parquetPlan({ metadata: meta, columns: ['b'] }).fetches).toEqual([{ startByte: 1_100_000, endByte: 2_000_000 }])
  })

  it('gives a chunk larger than the limit a run of its own, and merges across gaps', () => {
    const big = 3 * 1024 * 1024
    const meta = metadata(group(10, chunk('a', 4, 4 + big), chunk('b', 4 + big, 5 + big), chunk('c', 10 + big, 20 + big)))
    expect(parquetPlan({ metadata: meta }).fetches).toEqual([
      { startByte: 4, endByte: 4 + big }, { startByte: 4 + big, endByte: 20 + big },
    ])
  })

  it('never merges across row groups, and keeps every chunk of an out-of-order layout inside a run', () => {
    const meta = metadata(group(1, chunk('a', 4, 10), chunk('b', 30, 34)), group(1, chunk('a', 10, 20), chunk('b', 0, 4)))
    expect(parquetPlan({ metadata: meta }).fetches).toEqual([
      { startByte: 4, endByte: 34 }, { startByte: 10, endByte: 20 }, { startByte: 0, endByte: 4 },
    ])
    expect(fetchCoalesceLimit).toBe(2 * 1024 * 1024)
  })

  it('starts a range at the dictionary page, or at the data page when the dictionary offset is 0', () => {
    const meta = metadata(group(1, chunk('a', 50, 90, 20), chunk('b', 4, 50, 0)))
    expect(parquetPlan({ metadata: meta, columns: ['a', 'b'] }).fetches).toEqual([
      { startByte: 20, endByte: 60 }, { startByte: 4, endByte: 50 },
    ])
  })

  it('selects chunks by the first name of their path', () => {
    const nested: ColumnChunk = { meta_data: { ...chunk('s', 30, 40).meta_data!, path_in_schema: ['s', 'x'] } }
    const plan = parquetPlan({ metadata: metadata(group(1, chunk('a', 4, 30), nested)), columns: ['s', 'missing'] })
    expect(plan.groups[0].chunks.map((c) => c.columnMetadata.path_in_schema)).toEqual([['s', 'x']])
    expect(parquetPlan({ metadata: metadata(group(1, chunk('a', 4, 30))), columns: [] }).fetches).toEqual([])
  })

  it.each<[string, RowGroup, string]>([
    ['a chunk in another file', group(1, chunk('a', 4, 10), { ...chunk('b', 10, 20), file_path: 'other.parquet' }),
      'parquet file_path not supported'],
    ['a chunk without metadata', group(1, chunk('a', 4, 10), {}), 'parquet column metadata is undefined'],
  ])('fails on %s whatever columns are asked for', (_name, rowGroup, message) => {
    expect(() => parquetPlan({ metadata: metadata(rowGroup), columns: ['a'] })).toThrow(message)
  })

  // Without its chunk, a column's cells would all read as missing, or another column's values take its place.
  it.each<[string, RowGroup[], string]>([
    ['a chunk missing', [group(1, chunk('a', 4, 10), chunk('b', 10, 20)), group(1, chunk('a', 20, 30))],
      'parquet row group 1 has 1 column chunks for 2 columns'],
    ['chunks out of schema order', [group(1, chunk('a', 4, 10), chunk('b', 10, 20)), group(1, chunk('b', 20, 30), chunk('a', 30, 40))],
      'parquet row group 1 column chunk 0 is b where the schema has a'],
  ])('fails a row group with %s, whatever columns are asked for', (_name, groups, message) => {
    expect(() => parquetPlan({ metadata: metadata(...groups), columns: ['a'] })).toThrow(message)
  })

  it.each([
    ['negative', -5n],
    ['beyond the integers a double holds', 2n ** 53n],
  ])('fails on a num_rows that is %s, in any row group', (_name, rows) => {
    const meta = metadata(group(5, chunk('a', 4, 10)), { num_rows: rows, columns: [chunk('a', 10, 20)] })
    expect(() => parquetPlan({ metadata: meta, rowStart: 0, rowEnd: 2 })).toThrow(`parquet row group 1 num_rows ${rows} out of range`)
  })

  it('fails without metadata', () => {
    expect(() => parquetPlan({})).toThrow('parquetPlan requires metadata')
  })
})
