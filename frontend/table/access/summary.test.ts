import { describe, expect, it } from 'vitest'
import type { FileMetaData, RowGroup, SchemaElement } from '../../parquet/types.js'
import { summarizeMetadata } from './summary.js'

const group = (rows: bigint): RowGroup => ({ columns: [], num_rows: rows })

function metadata(schema: SchemaElement[], rowGroups: RowGroup[], extra: Partial<FileMetaData> = {}): FileMetaData {
  return { schema, row_groups: rowGroups, num_rows: 0n, metadata_length: 0, ...extra }
}

describe('summarizeMetadata', () => {
  it('describes the top-level columns only, groups as "UNKNOWN"', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 3 },
      { name: 'point', repetition_type: 'OPTIONAL', num_children: 2 },
      { name: 'x', type: 'DOUBLE', repetition_type: 'REQUIRED' },
      { name: 'y', type: 'DOUBLE', repetition_type: 'REQUIRED' },
      { name: 'id', type: 'INT64', repetition_type: 'REQUIRED' },
      { name: 'tags', type: 'BYTE_ARRAY', repetition_type: 'REPEATED' },
    ]
    expect(summarizeMetadata(metadata(schema, [])).columns).toEqual([
      { name: 'point', type: 'UNKNOWN', nullable: true },
      { name: 'id', type: 'INT64', nullable: false },
      { name: 'tags', type: 'BYTE_ARRAY', nullable: true },
    ])
  })

  it('counts a column without a repetition type as nullable', () => {
    const schema: SchemaElement[] = [{ name: 'root', num_children: 1 }, { name: 'v', type: 'INT32' }]
    expect(summarizeMetadata(metadata(schema, [])).columns[0].nullable).toBe(true)
  })

  it.each([
    { case: 'agrees', fileRows: 500n },
    { case: 'is one short', fileRows: 499n },
    { case: 'is 0, as some writers leave it', fileRows: 0n },
    { case: 'claims far more', fileRows: 1n << 40n },
  ])('counts the rows the row groups hold where the file\'s count $case', ({ fileRows }) => {
    const schema: SchemaElement[] = [{ name: 'root', num_children: 0 }]
    const summary = summarizeMetadata(
      metadata(schema, [group(300n), group(0n), group(200n)], { num_rows: fileRows, created_by: 'writer 1.0' }),
    )
    expect(summary).toEqual({
      rowCount: 500,
      columns: [],
      rowGroups: 3,
      rowGroupOffsets: [0, 300, 300, 500],
      createdBy: 'writer 1.0',
    })
  })

  it.each([
    { case: 'negative', rows: [100n, -2000n], message: 'parquet row group 1 num_rows -2000 out of range' },
    { case: 'past the largest safe total', rows: [1n << 52n, 1n << 52n], message: `parquet row group 1 num_rows ${1n << 52n} out of range` },
  ])('fails on a row group count that is $case, which no read of the file can go by', ({ rows, message }) => {
    const schema: SchemaElement[] = [{ name: 'root', num_children: 0 }]
    expect(() => summarizeMetadata(metadata(schema, rows.map(group), { num_rows: 100n }))).toThrow(message)
  })

  it('summarises a file without row groups or writer', () => {
    const summary = summarizeMetadata(metadata([{ name: 'root', num_children: 0 }], []))
    expect(summary.rowGroups).toBe(0)
    expect(summary.rowGroupOffsets).toEqual([0])
    expect('createdBy' in summary).toBe(false)
  })
})
