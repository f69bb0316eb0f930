import { existsSync, mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { duckdb, sqlString } from './duckdb.js'

// Files for the table data tests, written once per test process by DuckDB.

let folder: string | undefined

async function written(name: string, sql: string, options: string): Promise<string> {
  folder ??= mkdtempSync(join(tmpdir(), 'tabrin-table-'))
  const path = join(folder, name)
  if (!existsSync(path)) {
    const connection = await duckdb()
    await connection.run(`COPY (${sql}) TO ${sqlString(path)} (FORMAT parquet, ${options})`)
  }
  return path
}

/**
 * 20,000 rows in 10 row groups of 2,048 (the last 1,568), uncompressed and larger than the
 * footer's first read, so that only the ranges asked for are read: id (0 to 19,999), text
 * ("t-" and the row's MD5), amount (id mod 97 as a double, so with ties).
 */
export function largeRowGroupsFile(): Promise<string> {
  return written(
    'large-row-groups.parquet',
    `SELECT i::BIGINT AS id, 't-' || md5(i::VARCHAR) AS text, (i % 97)::DOUBLE AS amount FROM range(20000) t(i)`,
    'COMPRESSION uncompressed, ROW_GROUP_SIZE 2048',
  )
}

/** Columns c0 to c<count − 1>. */
const numberedNames = (count: number) => Array.from({ length: count }, (_, k) => `c${k}`)

/** `rows` rows of INT32 columns, uncompressed: column k of row i holds i·`step` + k, so that each value tells its row and column. */
function numberedFile(name: string, names: readonly string[], rows: number, step: number, groupRows: number): Promise<string> {
  const columns = names.map((column, k) => `(i * ${step} + ${k})::INTEGER AS ${column}`).join(', ')
  return written(name, `SELECT ${columns} FROM range(${rows}) t(i)`, `COMPRESSION uncompressed, ROW_GROUP_SIZE ${groupRows}`)
}

/** The names of `wideRowsFile`'s columns, c0 to c199. */
export const wideNames = numberedNames(200)

/** 1,200 rows of 200 INT32 columns c0 to c199 in row groups of 500: c<k> of row i holds i·1,000 + k. */
export const wideRowsFile = () => numberedFile('wide-rows.parquet', wideNames, 1200, 1000, 500)

/**
 * 14,000 rows of 66 INT32 columns c0 to c65, two slabs, the second of two columns, in row groups
 * of 2,048 (the last 1,712): c<k> of row i holds i·100 + k.
 */
export const slabEdgeFile = () => numberedFile('slab-edge.parquet', numberedNames(66), 14_000, 100, 2048)
