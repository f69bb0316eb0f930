import { mkdirSync, readdirSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { afterAll, describe, expect, it } from 'vitest'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import type { FileMetaData, SchemaElement, Statistics } from '../frontend/parquet/types.js'
import { queryRows, sqlString } from './duckdb.js'
import { fileSource } from './fileSource.js'
import { displayName, fixtureDir, parquetFilesUnder, parquetTestingPath } from './files.js'
import { loopTurnDue } from './loopTurn.js'

// Every public test file and every generated fixture is decoded and held against DuckDB's own
// reading of the same footer; new fixtures are covered as soon as the generator writes them.
const referenceFiles = [
  ...parquetFilesUnder(parquetTestingPath('data')),
  ...parquetFilesUnder(parquetTestingPath('variant')),
  ...parquetFilesUnder(parquetTestingPath('shredded_variant')),
  ...parquetFilesUnder(fixtureDir),
]
const badFiles = parquetFilesUnder(parquetTestingPath('bad_data'))
const encryptedFiles = readdirSync(parquetTestingPath('data'))
  .filter((name) => name.endsWith('.parquet.encrypted'))
  .map((name) => parquetTestingPath('data', name))

const reportPath = join(fixtureDir, '..', 'reports', 'metadata-conformance.txt')
const report: string[] = []

type Row = Record<string, unknown>

/** DuckDB's rows for a query, or its failure message when it cannot read the file. */
async function reference(sql: string): Promise<Row[] | string> {
  try {
    return await queryRows(sql)
  } catch (error) {
    return (error as Error).message.split('\n')[0]
  }
}

/** DuckDB's NULL and our absent field alike; its integers as big integers like ours. */
function comparable(value: unknown): unknown {
  if (value === null || value === undefined) return undefined
  if (typeof value === 'number' && Number.isInteger(value)) return BigInt(value)
  return value
}

function big(value: number | bigint | undefined): bigint | undefined {
  return value === undefined ? undefined : BigInt(value)
}

function compareFile(metadata: FileMetaData, file: Row[]): void {
  const [row] = file
  expect(big(metadata.num_rows)).toBe(comparable(row.num_rows))
  expect(BigInt(metadata.row_groups.length)).toBe(comparable(row.num_row_groups))
  expect(big(metadata.version)).toBe(comparable(row.format_version))
}

async function compareSchema(metadata: FileMetaData, schema: Row[]): Promise<void> {
  expect(metadata.schema.length).toBe(schema.length)
  for (const [i, row] of schema.entries()) {
    await loopTurnDue()
    const element = metadata.schema[i]
    const where = `schema element ${i} (${String(row.name)})`
    expect({
      where,
      name: element.name,
      type: element.type,
      repetition_type: element.repetition_type,
      converted_type: element.converted_type,
      num_children: big(element.num_children),
      type_length: element.type_length === undefined ? undefined : String(element.type_length),
      scale: big(element.scale),
      precision: big(element.precision),
      field_id: big(element.field_id),
    }).toEqual({
      where,
      name: comparable(row.name),
      type: comparable(row.type),
      repetition_type: comparable(row.repetition_type),
      converted_type: comparable(row.converted_type),
      num_children: comparable(row.num_children),
      type_length: comparable(row.type_length),
      scale: comparable(row.scale),
      precision: comparable(row.precision),
      field_id: comparable(row.field_id),
    })
  }
}

// Offsets DuckDB reports as NULL (it hides unset or zero file offsets) are compared where given.
const optionalInReference = ['file_offset', 'index_page_offset', 'dictionary_page_offset'] as const

async function compareChunks(metadata: FileMetaData, chunks: Row[]): Promise<void> {
  const sorted = [...chunks].sort((a, b) =>
    Number(a.row_group_id) - Number(b.row_group_id) || Number(a.column_id) - Number(b.column_id))
  const ours = metadata.row_groups.flatMap((group, g) => group.columns.map((column, c) => ({ group, g, column, c })))
  expect(ours.length).toBe(sorted.length)
  // Once per file: a file of 100,000 columns would otherwise filter its schema per chunk.
  const leaves = metadata.schema.filter((element) => element.type !== undefined)
  for (const [i, row] of sorted.entries()) {
    await loopTurnDue()
    const { group, g, column, c } = ours[i]
    const meta = column.meta_data
    const where = `row group ${g}, column ${c}`
    const mine: Row = {
      where,
      row_group_id: BigInt(g),
      row_group_num_rows: big(group.num_rows),
      column_id: BigInt(c),
      path_in_schema: meta?.path_in_schema.join(', '),
      type: meta?.type,
      compression: meta?.codec,
      num_values: meta?.num_values,
      data_page_offset: meta?.data_page_offset,
      total_compressed_size: meta?.total_compressed_size,
      total_uncompressed_size: meta?.total_uncompressed_size,
    }
    const theirs: Row = { where }
    for (const key of Object.keys(mine)) if (key !== 'where') theirs[key] = comparable(row[key])
    const offsets: Record<string, bigint | undefined> = {
      file_offset: column.file_offset,
      index_page_offset: meta?.index_page_offset,
      dictionary_page_offset: meta?.dictionary_page_offset,
    }
    compareStatistics(column.meta_data?.statistics, leaves[c], row, mine, theirs)
    for (const key of optionalInReference) {
      if (row[key] === null) continue
      mine[key] = offsets[key]
      theirs[key] = comparable(row[key])
    }
    expect(mine).toEqual(theirs)
  }
}

// DuckDB renders statistics by the column's logical type; plain integers and booleans render the
// same in both, so those are compared value by value, and the counts everywhere.
const statisticKeys = [['min', 'stats_min'], ['max', 'stats_max'], ['min_value', 'stats_min_value'], ['max_value', 'stats_max_value']] as const

function compareStatistics(
  statistics: Statistics | undefined, leaf: SchemaElement | undefined, row: Row, mine: Row, theirs: Row,
): void {
  if (row.stats_null_count !== null) {
    mine.stats_null_count = statistics?.null_count
    theirs.stats_null_count = comparable(row.stats_null_count)
  }
  const plain = leaf && (leaf.type === 'BOOLEAN' || leaf.type === 'INT32' || leaf.type === 'INT64') &&
    leaf.converted_type === undefined && leaf.logical_type === undefined
  if (!plain) return
  for (const [ours, reference] of statisticKeys) {
    if (row[reference] === null) continue
    mine[reference] = String(statistics?.[ours])
    theirs[reference] = row[reference]
  }
}

async function decode(path: string): Promise<FileMetaData | Error> {
  try {
    return await readFooterMetadata(fileSource(path))
  } catch (error) {
    if (!(error instanceof Error)) throw new Error(`a non-Error was thrown: ${String(error)}`)
    return error
  }
}

// DuckDB's answer for a footer of 100,000 columns takes over a minute on a loaded machine: the
// bound is for a hang, not for speed.
const fileTimeoutMs = 300_000

describe('file metadata agrees with DuckDB', () => {
  it.each(referenceFiles.map((path) => [displayName(path), path]))('%s', async (name, path) => {
    const ours = await decode(path)
    const literal = sqlString(path)
    const [file, schema, chunks] = await Promise.all([
      reference(`SELECT * FROM parquet_file_metadata(${literal})`),
      reference(`SELECT * FROM parquet_schema(${literal})`),
      reference(`SELECT * FROM parquet_metadata(${literal})`),
    ])
    const refused = [file, schema, chunks].filter((answer) => typeof answer === 'string') as string[]
    if (ours instanceof Error) {
      report.push(`${name}: ours failed (${ours.message}); DuckDB ${refused.length ? `failed too (${refused[0]})` : 'read it'}`)
      // A file is allowed to fail only when the reference cannot read its footer either.
      expect(refused.length, `DuckDB reads ${name} but we fail with: ${ours.message}`).toBeGreaterThan(0)
      return
    }
    if (typeof file !== 'string') compareFile(ours, file)
    if (typeof schema !== 'string') await compareSchema(ours, schema)
    if (typeof chunks !== 'string') await compareChunks(ours, chunks)
    report.push(`${name}: agrees${refused.length ? `; DuckDB could not answer ${refused.length} of 3 queries (${refused[0]})` : ''}`)
  }, fileTimeoutMs)
})

describe('bad files decode or fail with an Error', () => {
  it.each(badFiles.map((path) => [displayName(path), path]))('%s', async (name, path) => {
    const ours = await decode(path)
    report.push(`${name}: ${ours instanceof Error ? `fails (${ours.message})` : 'decodes'}`)
    if (!(ours instanceof Error)) expect(Array.isArray(ours.schema)).toBe(true)
  })
})

describe('encrypted files', () => {
  it.each(encryptedFiles.map((path) => [displayName(path), path]))('%s', async (name, path) => {
    const ours = await decode(path)
    report.push(`${name}: ${ours instanceof Error ? `fails (${ours.message})` : 'decodes (plaintext footer)'}`)
    if (name.includes('plaintext_footer')) expect(ours).not.toBeInstanceOf(Error)
    else expect(ours).toEqual(new Error('parquet file invalid (footer != PAR1)'))
  })
})

afterAll(() => {
  mkdirSync(dirname(reportPath), { recursive: true })
  writeFileSync(reportPath, `${report.sort().join('\n')}\n`)
})
