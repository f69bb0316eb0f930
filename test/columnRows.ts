import { expect } from 'vitest'
import type { ColumnValue } from '../frontend/parquet/columnValue.js'
import type { RowArray } from '../frontend/parquet/read.js'
import { readParquetColumns, type ReadColumnsOptions } from '../frontend/parquet/readColumns.js'
import { schemaRoot } from '../frontend/parquet/schema.js'
import type { FileMetaData } from '../frontend/parquet/types.js'

/** The top-level column names in schema order, as a row read without a column list gives them. */
export function topLevelNames(metadata: FileMetaData): string[] {
  return schemaRoot(metadata).children.map((child) => child.element.name ?? '')
}

/** Whether a list has a value (absent included) at every index, as one filled row by row has. */
export function expectNoHoles(list: readonly ColumnValue[]): void {
  let holes = 0
  for (let i = 0; i < list.length; i++) if (!(i in list)) holes++
  expect(holes).toBe(0)
}

/**
 * A column read turned into rows, to compare with a row read of the same options: the named
 * columns, or every top-level column in schema order.
 */
export async function rowsByColumns(
  options: Omit<ReadColumnsOptions, 'columns' | 'lists' | 'metadata'> & { metadata: FileMetaData, columns?: string[] },
): Promise<RowArray[]> {
  const columns = options.columns ?? topLevelNames(options.metadata)
  const lists = columns.map((): ColumnValue[] => [])
  const count = await readParquetColumns({ ...options, columns, lists })
  for (const list of lists) {
    expect(list).toHaveLength(count)
    expectNoHoles(list)
  }
  const rows: RowArray[] = new Array(count)
  for (let r = 0; r < count; r++) rows[r] = lists.map((list) => list[r])
  return rows
}
