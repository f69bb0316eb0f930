// Times on both sides of 1970 in every unit below a millisecond and in milliseconds, against the
// millisecond DuckDB shows for them: cells read from a file DuckDB wrote, the file's statistics,
// and INT96 values, which DuckDB cannot write. Each must fall in the millisecond that holds it.
import { mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../frontend/parquet/columnValue.js'
import { type ConvertContext, convertValues } from '../frontend/parquet/convert.js'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { builtInParsers } from '../frontend/parquet/parsers.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import { countingSource, fileBytes } from './bytes.js'
import { duckdb, queryRows, sqlString } from './duckdb.js'

// DuckDB's text of an instant to the millisecond it falls in.
const millisecondText = (expression: string) => `strftime(${expression}, '%Y-%m-%dT%H:%M:%S.%gZ')`

/** Counts in each unit: next to the epoch, a millisecond's edges either side of it, and far from it. */
const counts: Record<'MILLIS' | 'MICROS' | 'NANOS', { sql: (count: string) => string, values: bigint[] }> = {
  MILLIS: { sql: (c) => `epoch_ms(${c})::TIMESTAMP_MS`, values: [-86_400_001n, -1n, 0n, 1n, -383_397_965_877n] },
  MICROS: {
    sql: (c) => `make_timestamp(${c})`,
    // 1957-11-07 12:33:54.123456 and 2024-01-01 00:00:00.123456 keep the same fraction apart.
    values: [-1n, -999n, -1_000n, -1_001n, -1_500n, 0n, 1n, 999n, -383_397_965_876_544n, 1_704_067_200_123_456n, -62_135_596_800_000_001n],
  },
  NANOS: {
    sql: (c) => `make_timestamp_ns(${c})`,
    values: [-1n, -999_999n, -1_000_000n, -1_000_001n, -1_500_000n, 0n, 1_999_999n, -383_397_965_876_543_211n, -2_208_988_800_000_000_001n],
  },
}
const units = Object.keys(counts) as (keyof typeof counts)[]

async function duckdbMilliseconds(unit: keyof typeof counts): Promise<string[]> {
  const { sql, values } = counts[unit]
  const rows = await queryRows(`SELECT ${millisecondText(sql('c'))} AS text FROM (VALUES ${values.map((v) => `(${v}::BIGINT)`).join(', ')}) v(c)`)
  return rows.map((row) => String(row.text))
}

const iso = (value: ColumnValue) => (value as Date).toISOString()

describe('times around the epoch fall in the millisecond DuckDB shows', () => {
  const folder = mkdtempSync(join(tmpdir(), 'tabrin-epoch-'))

  it.each(units)('%s cells and statistics of a file DuckDB wrote', async (unit) => {
    const { sql, values } = counts[unit]
    const path = join(folder, `${unit}.parquet`)
    const list = values.map((v, i) => `(${i}, ${v}::BIGINT)`).join(', ')
    await (await duckdb()).run(`COPY (SELECT i, ${sql('c')} AS t FROM (VALUES ${list}) v(i, c) ORDER BY i) TO ${sqlString(path)} (FORMAT parquet)`)
    const expected = await duckdbMilliseconds(unit)
    const bytes = fileBytes(path)
    const metadata = await readFooterMetadata(countingSource(bytes))
    let rows: RowArray[] = []
    await readParquetRows({ file: countingSource(bytes), metadata, onComplete: (read) => { rows = read } })
    expect(rows.map((row) => iso(row[1]))).toEqual(expected)
    const [range] = await queryRows(`SELECT ${millisecondText('min(t)')} AS least, ${millisecondText('max(t)')} AS most FROM read_parquet(${sqlString(path)})`)
    const statistics = metadata.row_groups[0].columns[1].meta_data?.statistics
    expect([iso(statistics?.min_value), iso(statistics?.max_value)]).toEqual([range.least, range.most])
  })

  it('INT96 values, by their Julian day and nanoseconds of the day', async () => {
    const nanosPerDay = 86_400_000_000_000n
    const int96 = (nanos: bigint) => {
      const day = nanos / nanosPerDay - (nanos % nanosPerDay < 0n ? 1n : 0n)
      return ((day + 2_440_588n) << 64n) | (nanos - day * nanosPerDay)
    }
    const context: ConvertContext = { element: { type: 'INT96' }, schemaPath: [], parsers: builtInParsers }
    const converted = convertValues(counts.NANOS.values.map(int96), context) as ColumnValue[]
    expect(Array.from(converted, iso)).toEqual(await duckdbMilliseconds('NANOS'))
  })
})
