// The reference readers the benchmarks set our figures beside, each doing the work of one of ours.
import { createRequire } from 'node:module'
import { duckdb, sqlString } from '../test/duckdb.js'

interface ParquetWasm {
  readParquet(bytes: Uint8Array): { intoIPCStream(): Uint8Array, free?(): void }
}
export const parquetWasm = createRequire(import.meta.url)('parquet-wasm/node') as ParquetWasm

/** parquet-wasm's bare read of a whole file in memory, into its own Arrow table. */
export function parquetWasmBare(bytes: Uint8Array): void {
  parquetWasm.readParquet(bytes).free?.()
}

/** DuckDB (one thread) reading `rows` rows from `rowStart` into JavaScript values. */
export async function duckdbRows(path: string, rowStart: number, rows: number): Promise<number> {
  const reader = await (await duckdb()).runAndReadAll(`SELECT * FROM read_parquet(${sqlString(path)}) LIMIT ${rows} OFFSET ${rowStart}`)
  return reader.getRowsJS().length
}

/** DuckDB's (one thread) file row numbers sorted by `column`, file order breaking ties, brought into JavaScript. */
export async function duckdbSortedRows(path: string, column: string): Promise<number[]> {
  const connection = await duckdb()
  const sql = `SELECT r FROM (SELECT ${column}, row_number() OVER () - 1 AS r FROM read_parquet(${sqlString(path)}))
    ORDER BY ${column} ASC NULLS LAST, r`
  return ((await connection.runAndReadAll(sql)).getColumnsJS()[0] as (number | bigint)[]).map(Number)
}
