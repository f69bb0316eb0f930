import { DuckDBInstance, type DuckDBConnection } from '@duckdb/node-api'

let connection: Promise<DuckDBConnection> | undefined

/** One in-memory DuckDB connection per test process, used as the reference reader. */
export function duckdb(): Promise<DuckDBConnection> {
  connection ??= DuckDBInstance.create(':memory:', { threads: '1' }).then((db) => db.connect())
  return connection
}

/** A SQL string literal; paths and names reach SQL only through this. */
export function sqlString(text: string): string {
  return `'${text.replaceAll("'", "''")}'`
}

/** Rows of a query as JavaScript objects keyed by column name (DuckDB's own value objects inside). */
export async function queryRows(sql: string): Promise<Record<string, unknown>[]> {
  const reader = await (await duckdb()).runAndReadAll(sql)
  return reader.getRowObjects() as Record<string, unknown>[]
}
