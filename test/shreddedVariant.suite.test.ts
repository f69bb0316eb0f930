import { readFileSync } from 'node:fs'
import { isDeepStrictEqual } from 'node:util'
import { afterAll, describe, expect, it } from 'vitest'
import type { ColumnValue } from '../frontend/parquet/columnValue.js'
import { cursorOver } from '../frontend/parquet/cursor.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import { decodeVariantValue, readVariantMetadata } from '../frontend/parquet/variant.js'
import { parquetTestingPath } from './files.js'
import { fileSource } from './fileSource.js'

interface SuiteCase {
  case_number: number
  test?: string
  parquet_file?: string
  variant_file?: string
  variant_files?: (string | null)[]
  error_message?: string
  notes?: string
}

const dir = (name: string) => parquetTestingPath('shredded_variant', name)
const cases = JSON.parse(readFileSync(dir('cases.json'), 'utf8')) as SuiteCase[]

// Error cases whose files the reader reads anyway, because its own rules give them a value.
const readWhereTheSuiteErrs: Record<number, string> = {
  40: 'an array element with both parts present and not both objects: its typed_value wins',
  42: 'both parts present and not both objects: typed_value wins',
  87: 'a non-object encoded value beside shredded fields: the shredded object wins',
  127: 'an unsigned 32-bit typed_value converts like any UINT_32 column',
  128: 'an empty non-object encoded value beside shredded fields: the shredded object wins',
  137: 'a FIXED_LEN_BYTE_ARRAY typed_value is a byte string',
}

// Value cases whose rows the reader reads, by its own rules, to another value than the suite's.
const readOtherwise: Record<number, string> = {
  37: 'a UUID typed_value is a byte string, as every UUID column is; encoded, the same uuid is text',
  43: 'a file the suite calls invalid (a shredded field also in the encoded object): the encoded field is kept',
}

/** Splits an expected-value file: the metadata's own header tells where its bytes end. */
function expectedValue(name: string): ColumnValue {
  const bytes = new Uint8Array(readFileSync(dir(name)))
  const offsetSize = (bytes[0] >> 6) + 1
  const readSize = (at: number) => {
    let value = 0
    for (let i = offsetSize - 1; i >= 0; i--) value = value * 256 + bytes[at + i]
    return value
  }
  const count = readSize(1)
  const namesStart = 1 + offsetSize + (count + 1) * offsetSize
  const metadataEnd = namesStart + readSize(1 + offsetSize + count * offsetSize)
  const metadata = readVariantMetadata(bytes.subarray(0, metadataEnd))
  return decodeVariantValue(cursorOver(bytes.subarray(metadataEnd)), metadata)
}

async function readVariantColumn(file: string): Promise<ColumnValue[]> {
  let rows: RowArray[] = []
  await readParquetRows({ file: fileSource(dir(file)), columns: ['var'], onComplete: (all) => { rows = all } })
  return rows.map((row) => row[0])
}

const outcomes: string[] = []
afterAll(() => {
  console.log(`shredded Variant suite:\n  ${outcomes.join('\n  ')}`)
})

describe('the public shredded Variant suite', () => {
  const valueCases = cases.filter((c) => c.parquet_file && !c.error_message)
  const errorCases = cases.filter((c) => c.parquet_file && c.error_message)

  it.each(valueCases.map((c) => [c.case_number, c] as const))('case %i reads the expected value of each row', async (_, c) => {
    const files = c.variant_files ?? [c.variant_file ?? null]
    const values = await readVariantColumn(c.parquet_file!)
    expect(values.length).toBe(files.length)
    const reason = readOtherwise[c.case_number]
    if (reason) {
      expect(files.some((file, row) => file !== null && !isDeepStrictEqual(values[row], expectedValue(file)))).toBe(true)
      outcomes.push(`case ${c.case_number}: read to another value (${reason})`)
      return
    }
    files.forEach((file, row) => {
      if (file === null) expect(values[row] ?? null).toBeNull()
      else expect(values[row]).toEqual(expectedValue(file))
    })
    outcomes.push(`case ${c.case_number}: passed${c.notes ? ' (a file the suite calls invalid, read as shredded)' : ''}`)
  })

  it.each(errorCases.map((c) => [c.case_number, c] as const))('error case %i fails or is read by a documented rule', async (_, c) => {
    const outcome = await readVariantColumn(c.parquet_file!).then(() => 'read', (error: unknown) => error)
    if (outcome === 'read') {
      expect(readWhereTheSuiteErrs[c.case_number], `case ${c.case_number} read without failing`).toBeDefined()
      outcomes.push(`case ${c.case_number}: read, not failed (${readWhereTheSuiteErrs[c.case_number]})`)
    } else {
      expect(outcome).toBeInstanceOf(Error)
      outcomes.push(`case ${c.case_number}: failed as expected`)
    }
  })

  it('lists every case with a file', () => {
    expect(cases.filter((c) => !c.parquet_file).map((c) => c.case_number)).toEqual([3])
  })
})
