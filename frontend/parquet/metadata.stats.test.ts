import { displayName, fixtureDir, parquetFilesUnder, parquetTestingPath } from '../../test/files.js'
import { fileBytes } from '../../test/bytes.js'
import { queryRows, sqlString } from '../../test/duckdb.js'
import { loopTurnDue } from '../../test/loopTurn.js'
import type { ColumnValue } from './columnValue.js'
import { builtInParsers } from './parsers.js'
import { convertStatValue, decodeFileMetadata } from './metadata.js'
import type { SchemaElement, Statistics } from './types.js'

// Converted statistics against DuckDB's own reading of the same footers, wherever DuckDB reports a value.

const files = [
  ...parquetFilesUnder(fixtureDir),
  ...parquetFilesUnder(parquetTestingPath('data')),
]

const fields = [
  ['min', 'stats_min'], ['max', 'stats_max'], ['min_value', 'stats_min_value'], ['max_value', 'stats_max_value'],
] as const

const utf8 = new TextDecoder('utf-8', { ignoreBOM: true })
const covered = new Set<string>()

/** Nanoseconds since the epoch of DuckDB's "YYYY-MM-DD[ hh:mm:ss[.fraction]][+00]" text. */
function nanosOf(text: string): bigint {
  const match = /^(\d{4,})-(\d\d)-(\d\d)(?: (\d\d):(\d\d):(\d\d)(?:\.(\d{1,9}))?)?(?:\+00)?$/.exec(text)
  if (!match) throw new Error(`unexpected date-time text ${text}`)
  const [, y, mo, d, h = '0', mi = '0', s = '0', fraction = ''] = match
  const date = new Date(0)
  date.setUTCFullYear(Number(y), Number(mo) - 1, Number(d))
  date.setUTCHours(Number(h), Number(mi), Number(s), 0)
  return BigInt(date.getTime()) * 1_000_000n + BigInt(fraction.padEnd(9, '0'))
}

/** The millisecond that holds an instant of `nanos`: rounded down, before 1970 too. */
function millisOf(nanos: bigint): number {
  const quotient = nanos / 1_000_000n
  return Number(nanos % 1_000_000n < 0n ? quotient - 1n : quotient)
}

/** DuckDB's text of a blob, "\xHH" escapes and all, back to its bytes. */
function blobBytes(text: string): Uint8Array {
  const bytes: number[] = []
  const encoder = new TextEncoder()
  for (let i = 0; i < text.length;) {
    if (text.startsWith('\\x', i)) {
      bytes.push(parseInt(text.slice(i + 2, i + 4), 16))
      i += 4
    } else {
      const char = String.fromCodePoint(text.codePointAt(i)!)
      bytes.push(...encoder.encode(char))
      i += char.length
    }
  }
  return Uint8Array.from(bytes)
}

const unscaled = (text: string) => text.replace('.', '')
const isText = (leaf: SchemaElement) =>
  ['UTF8', 'JSON', 'ENUM'].includes(leaf.converted_type ?? '') || ['STRING', 'JSON', 'ENUM'].includes(leaf.logical_type?.type ?? '')

function timestampUnit(leaf: SchemaElement): string | undefined {
  if (leaf.converted_type === 'TIMESTAMP_MILLIS') return 'MILLIS'
  if (leaf.converted_type === 'TIMESTAMP_MICROS') return 'MICROS'
  return leaf.logical_type?.type === 'TIMESTAMP' ? leaf.logical_type.unit : undefined
}

/** Checks one converted value against DuckDB's text; returns what kind of value it was, or nothing when not compared. */
function compare(leaf: SchemaElement, value: ColumnValue, text: string, where: string): string | undefined {
  const decimal = leaf.converted_type === 'DECIMAL'
  // Kept as the physical type reads: unsigned integers signed, times as raw counts, byte-array decimals as text.
  if (leaf.converted_type?.startsWith('UINT_') || leaf.converted_type?.startsWith('TIME_')) return undefined
  if (leaf.logical_type?.type === 'TIME' || (decimal && leaf.type === 'BYTE_ARRAY')) return undefined
  if (value instanceof Date) {
    if (leaf.converted_type === 'DATE') {
      expect(value.getTime(), where).toBe(millisOf(nanosOf(text)))
      return 'date'
    }
    const unit = timestampUnit(leaf)
    expect(value.getTime(), where).toBe(millisOf(nanosOf(text)))
    return `timestamp ${unit}`
  }
  if (typeof value === 'bigint') {
    expect(value, where).toBe(BigInt(decimal ? unscaled(text) : text))
    return decimal ? 'decimal INT64' : 'integer'
  }
  if (typeof value === 'boolean') {
    expect(String(value), where).toBe(text)
    return 'boolean'
  }
  if (typeof value === 'number') {
    if (leaf.type === 'INT32') {
      expect(value, where).toBe(Number(decimal ? unscaled(text) : text))
      return decimal ? 'decimal INT32' : 'integer'
    }
    const expected = Number(text)
    if (leaf.type === 'FLOAT') expect(value, where).toBe(Math.fround(expected))
    else if (leaf.type === 'DOUBLE') expect(value, where).toBe(expected)
    else {
      // A decimal is the double nearest its text; half floats are printed by DuckDB through a wider float.
      const tolerance = decimal ? 0 : Math.abs(expected) * 2 ** -10
      expect(Math.abs(value - expected), where).toBeLessThanOrEqual(tolerance)
      return decimal ? `decimal ${leaf.type}` : 'float16'
    }
    return 'float'
  }
  if (typeof value === 'string') {
    // DuckDB's texts reach JavaScript without a leading U+FEFF; ours keep it, as the stored bytes do.
    const expected = isText(leaf) ? text : utf8.decode(blobBytes(text))
    expect(value === `\ufeff${expected}` ? expected : value, where).toBe(expected)
    return isText(leaf) ? 'string' : 'binary'
  }
  if (value instanceof Uint8Array && leaf.logical_type?.type === 'UUID') {
    const hex = Array.from(value, (byte) => byte.toString(16).padStart(2, '0')).join('')
    expect(hex, where).toBe(text.replaceAll('-', ''))
    return 'uuid'
  }
  return undefined
}

// DuckDB's statistics of the largest files (millions of rows, 100,000 columns) take tens of
// seconds on a loaded machine: the bound is for a hang, not for speed.
const fileTimeoutMs = 300_000

describe('converted statistics agree with DuckDB', () => {
  it.each(files.map((path) => [displayName(path), path]))('%s', async (_, path) => {
    let reference: Record<string, unknown>[]
    try {
      reference = await queryRows(
        `SELECT row_group_id, column_id, stats_min, stats_max, stats_min_value, stats_max_value FROM parquet_metadata(${sqlString(path)})`,
      )
    } catch {
      return // DuckDB cannot read this file's metadata: nothing to compare with
    }
    const bytes = fileBytes(path)
    const metadata = decodeFileMetadata(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer)
    const leaves = metadata.schema.filter((element) => element.type !== undefined)
    for (const row of reference) {
      await loopTurnDue()
      const group = Number(row.row_group_id)
      const column = Number(row.column_id)
      const statistics: Statistics | undefined = metadata.row_groups[group].columns[column].meta_data?.statistics
      for (const [ours, theirs] of fields) {
        const text = row[theirs]
        if (text === null || text === undefined) continue
        const kind = compare(leaves[column], statistics?.[ours], String(text), `row group ${group} column ${column} ${ours}`)
        if (kind) covered.add(kind)
      }
    }
  }, fileTimeoutMs)

  it('covered every kind of value that statistics are converted to', () => {
    expect([...covered].sort()).toEqual(expect.arrayContaining([
      'date', 'decimal FIXED_LEN_BYTE_ARRAY', 'decimal INT32', 'decimal INT64', 'float16', 'integer',
      'string', 'timestamp MICROS', 'timestamp MILLIS', 'timestamp NANOS',
    ]))
  })
})

describe('decimal statistics', () => {
  it.each([
    ['FIXED_LEN_BYTE_ARRAY', [0x07, 0x5b, 0xcd, 0x15], 4, 12_345.6789],
    ['FIXED_LEN_BYTE_ARRAY', [0x03], 1, 0.3],
    ['INT64 of 4 bytes', [0xff, 0xff, 0xff, 0xfd], 1, -0.3],
  ])('a %s decimal %j at scale %d is the double nearest %d', (type, bytes, scale, expected) => {
    const leaf: SchemaElement = {
      type: type.startsWith('INT64') ? 'INT64' : 'FIXED_LEN_BYTE_ARRAY', converted_type: 'DECIMAL', scale,
    }
    expect(convertStatValue(Uint8Array.from(bytes), leaf, builtInParsers)).toBe(expected)
  })
})
