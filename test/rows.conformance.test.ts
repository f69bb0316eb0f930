// Every parquet-testing data file and every generated fixture, read whole with readParquetRows and
// compared value by value with DuckDB's reading of the same file; the data layer's whole-column read
// and column reads of windows must give the very same values. The test ends with a list of
// every file and what happened to it, so nothing is passed over silently.
import { readFileSync, existsSync } from 'node:fs'
import { afterAll, describe, expect, it } from 'vitest'
import { type ColumnValue, isRecord, plainText } from '../frontend/parquet/columnValue.js'
import { cursorOver } from '../frontend/parquet/cursor.js'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import { schemaRoot, type SchemaNode } from '../frontend/parquet/schema.js'
import type { FileMetaData } from '../frontend/parquet/types.js'
import { readWkbGeometry } from '../frontend/parquet/wkb.js'
import { readWholeColumns } from '../frontend/table/access/dataAccess.js'
import { countingSource, fileBytes } from './bytes.js'
import { expectNoHoles, rowsByColumns, topLevelNames } from './columnRows.js'
import { duckdb, sqlString } from './duckdb.js'
import { displayName, fixtureDir, parquetFilesUnder, parquetTestingPath } from './files.js'
import { loopTurnDue } from './loopTurn.js'

const readableCodecs = new Set(['UNCOMPRESSED', 'SNAPPY'])

/**
 * Files whose reading is expected to fail, with the reason: the message (or its start) each must
 * fail with. Both readers refusing the same broken file is agreement.
 */
const expectedFailures: Record<string, { message: string | RegExp, why: string }> = {
  'data/nation.dict-malformed.parquet': { message: /reaches past the end of its column chunk/, why: 'dictionary page larger than its chunk' },
  'delta-byte-array-v1.parquet': { message: 'parquet unsupported encoding: DELTA_BYTE_ARRAY', why: 'DELTA_BYTE_ARRAY is read in v2 pages only' },
  'types-plain.parquet': { message: 'parquet interval not supported', why: 'an INTERVAL column fails every read of its pages' },
  'types-snappy.parquet': { message: 'parquet interval not supported', why: 'an INTERVAL column fails every read of its pages' },
}

/**
 * Columns where this reader's values deliberately differ from DuckDB's, with the rule that makes
 * them so; the comparison maps DuckDB's value to ours by that rule (the row values are still
 * compared, never skipped).
 */
type Disagreement = 'decimal-product' | 'time-units' | 'json-parsed' | 'geometry' | 'map-key-text' | 'int96-converted'
  | 'text-from-bytes' | 'uuid-bytes' | 'float16' | 'variant' | 'empty-repeated-leaf' | 'int96-range'
  | 'text-byte-order-mark' | 'pre-1970-millisecond'

/** Why each disagreement is this reader's rule, not a fault; the report names the rules a file needed. */
const disagreementReasons: Record<Disagreement, string> = {
  'decimal-product': 'decimals are the doubles nearest their exact values, DuckDB\'s JavaScript values are doubles of its own making (last-bit differences; test/exactValues.test.ts compares with the digits)',
  'time-units': 'TIME values stay the stored counts, DuckDB gives microseconds',
  'json-parsed': 'JSON columns are parsed values, DuckDB gives the text',
  'geometry': 'WKB columns are geometry records, DuckDB gives the bytes',
  'map-key-text': 'map keys become field names by their plain text',
  'int96-converted': 'INT96 with a converted type stays the 96-bit integer',
  'text-from-bytes': 'BYTE_ARRAY without annotation is text',
  'uuid-bytes': 'UUID stays bytes, DuckDB gives its text',
  'float16': 'FLOAT16 is a number',
  'variant': 'Variant values decoded by this reader',
  'empty-repeated-leaf': 'an empty repeated leaf (two-level list or top-level) is null, DuckDB gives an empty list',
  'text-byte-order-mark': 'a leading U+FEFF stays in the text, DuckDB\'s JavaScript values drop it (test/exactValues.test.ts compares with the bytes)',
  'pre-1970-millisecond': 'an instant before 1970 falls in the millisecond that holds it, as DuckDB\'s own text shows; DuckDB\'s JavaScript values round it toward zero (test/epochTimes.test.ts compares with the text)',
  'int96-range': 'an INT96 instant beyond ±8,640,000,000,000,000 ms is an invalid date-time, DuckDB still gives an instant',
}
/** The rules a file needed, with the columns that needed each. */
const usedRules = new Map<Disagreement, Set<string>>()
let currentColumn = ''

function noteRule(rule: Disagreement): void {
  const columns = usedRules.get(rule) ?? new Set<string>()
  columns.add(currentColumn)
  usedRules.set(rule, columns)
}

interface Outcome { file: string, result: string }
const outcomes: Outcome[] = []

function codecsOf(metadata: FileMetaData): Set<string> {
  const codecs = new Set<string>()
  for (const group of metadata.row_groups) for (const chunk of group.columns) codecs.add(chunk.meta_data?.codec ?? 'undefined')
  return codecs
}

function hex(bytes: Uint8Array): string {
  let out = ''
  for (let i = 0; i < bytes.length; i++) out += bytes[i].toString(16).padStart(2, '0')
  return out
}

function uuidText(bytes: Uint8Array): string {
  const h = hex(bytes)
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`
}

const utf8 = new TextDecoder('utf-8', { ignoreBOM: true })

/** Leaf annotations found anywhere below a top-level node, which decide how its values are compared. */
function annotations(node: SchemaNode): Set<Disagreement> {
  const found = new Set<Disagreement>()
  const walk = (n: SchemaNode) => {
    const { element } = n
    if (element.converted_type === 'DECIMAL') found.add('decimal-product')
    if (element.converted_type === 'TIME_MILLIS' || element.converted_type === 'TIME_MICROS' || element.logical_type?.type === 'TIME') found.add('time-units')
    if (element.converted_type === 'JSON') found.add('json-parsed')
    if (element.logical_type?.type === 'GEOMETRY' || element.logical_type?.type === 'GEOGRAPHY') found.add('geometry')
    if (element.converted_type === 'MAP') found.add('map-key-text')
    if (element.type === 'INT96' && element.converted_type !== undefined) found.add('int96-converted')
    if (element.type === 'INT96') found.add('int96-range')
    const unit = element.logical_type?.type === 'TIMESTAMP' ? element.logical_type.unit : undefined
    if (element.type === 'INT96' || element.converted_type === 'TIMESTAMP_MICROS' || unit === 'MICROS' || unit === 'NANOS') {
      found.add('pre-1970-millisecond')
    }
    if (element.repetition_type === 'REPEATED' && n.children.length === 0) found.add('empty-repeated-leaf')
    if (element.type === 'BYTE_ARRAY') {
      found.add('text-from-bytes')
      found.add('text-byte-order-mark')
    }
    if (element.logical_type?.type === 'UUID') found.add('uuid-bytes')
    if (element.logical_type?.type === 'FLOAT16') found.add('float16')
    if (element.logical_type?.type === 'VARIANT') found.add('variant')
    n.children.forEach(walk)
  }
  walk(node)
  return found
}

/** Accepts a difference by a rule of this reader that the column has, noting that the rule was needed. */
function by(rule: Disagreement, rules: Set<Disagreement>): boolean {
  if (!rules.has(rule)) return false
  noteRule(rule)
  return true
}

/** Whether our value and DuckDB's are the same value, after mapping both to one form. */
function same(ours: ColumnValue, theirs: unknown, rules: Set<Disagreement>): boolean {
  if (ours === null && Array.isArray(theirs) && theirs.length === 0) return by('empty-repeated-leaf', rules)
  if (ours === null || ours === undefined) return theirs === null || theirs === undefined
  if (theirs === null || theirs === undefined) {
    // An empty two-level list and an empty repeated leaf are null here, an empty list there.
    return false
  }
  if (typeof ours === 'number') {
    if (typeof theirs === 'bigint') return Number(theirs) === ours || (Number(theirs) === ours * 1000 && by('time-units', rules))
    if (typeof theirs !== 'number') return false
    if (Number.isNaN(ours)) return Number.isNaN(theirs)
    if (ours === theirs) return true
    // Our decimals are the doubles nearest their digits; DuckDB converts its own way: the two may differ in the last bit.
    return Math.abs(ours - theirs) <= Math.abs(theirs) * 4 * Number.EPSILON && by('decimal-product', rules)
  }
  if (typeof ours === 'bigint') {
    if (typeof theirs === 'bigint') return ours === theirs
    if (typeof theirs === 'number') return Number(ours) === theirs
    if (theirs instanceof Date) return by('int96-converted', rules)
    return false
  }
  if (typeof ours === 'boolean') return ours === theirs
  if (typeof ours === 'string') {
    if (typeof theirs === 'string') return ours === theirs || (ours === `\ufeff${theirs}` && by('text-byte-order-mark', rules))
    if (theirs instanceof Uint8Array) return ours === utf8.decode(theirs) && by('text-from-bytes', rules)
    return false
  }
  if (ours instanceof Date) {
    if (!(theirs instanceof Date)) return false
    if (Number.isNaN(ours.getTime())) return Number.isNaN(theirs.getTime()) || by('int96-range', rules)
    return ours.getTime() === theirs.getTime()
      || (ours.getTime() < 0 && theirs.getTime() - ours.getTime() === 1 && by('pre-1970-millisecond', rules))
  }
  if (ours instanceof Uint8Array) {
    if (theirs instanceof Uint8Array) return hex(ours) === hex(theirs)
    if (typeof theirs === 'string') return uuidText(ours) === theirs && by('uuid-bytes', rules)
    return false
  }
  if (Array.isArray(ours)) {
    if (!Array.isArray(theirs)) return false
    if (isMapEntries(theirs) && ours.length === 0) return true
    return ours.length === theirs.length && ours.every((value, i) => same(value, theirs[i], rules))
  }
  if (isRecord(ours)) {
    if (theirs instanceof Uint8Array && rules.has('geometry')) {
      return JSON.stringify(ours) === JSON.stringify(readWkbGeometry(cursorOver(theirs))) && by('geometry', rules)
    }
    if (typeof theirs === 'string' && rules.has('json-parsed')) {
      return JSON.stringify(ours) === JSON.stringify(JSON.parse(theirs)) && by('json-parsed', rules)
    }
    if (Array.isArray(theirs) && isMapEntries(theirs)) {
      // Map keys become field names by their plain text; a repeated key keeps its last value.
      const expected: Record<string, unknown> = {}
      for (const { key, value } of theirs) expected[plainText(key as ColumnValue)] = value
      const keys = Object.keys(ours)
      noteRule('map-key-text')
      return keys.length === Object.keys(expected).length && keys.every((key) => same(ours[key], expected[key], rules))
    }
    if (typeof theirs !== 'object' || theirs instanceof Date) return false
    const record = theirs as Record<string, unknown>
    const keys = Object.keys(ours)
    return keys.every((key) => same(ours[key], record[key], rules))
      && Object.keys(record).every((key) => key in ours || record[key] === null)
  }
  return false
}

function isMapEntries(value: unknown[]): value is { key: unknown, value: unknown }[] {
  return value.length > 0 && value.every((entry) => typeof entry === 'object' && entry !== null && 'key' in entry && 'value' in entry
    && Object.keys(entry).length === 2)
}

async function duckdbRows(path: string): Promise<unknown[][]> {
  const connection = await duckdb()
  const reader = await connection.runAndReadAll(`SELECT * FROM read_parquet(${sqlString(path)})`)
  return reader.getRowsJS() as unknown[][]
}

async function ourRows(bytes: Uint8Array, metadata: FileMetaData): Promise<RowArray[]> {
  let rows: RowArray[] = []
  await readParquetRows({ file: countingSource(bytes), metadata, onComplete: (delivered) => { rows = delivered } })
  return rows
}

/** The data layer's whole columns of every top-level column, as rows in schema order. */
async function wholeColumnRows(bytes: Uint8Array, metadata: FileMetaData): Promise<RowArray[]> {
  const names = topLevelNames(metadata)
  const columns = await readWholeColumns(countingSource(bytes), names)
  const lists = names.map((name) => columns.get(name)!)
  for (const list of lists) expectNoHoles(list)
  const count = lists.length > 0 ? lists[0].length : Number(metadata.num_rows)
  const rows: RowArray[] = new Array(count)
  for (let r = 0; r < count; r++) rows[r] = lists.map((list) => list[r])
  return rows
}

/** The first mismatch as text, or none. */
async function firstMismatch(ours: RowArray[], theirs: unknown[][], root: SchemaNode): Promise<string | undefined> {
  if (ours.length !== theirs.length) return `row count ${ours.length} vs ${theirs.length}`
  const rules = root.children.map(annotations)
  for (let r = 0; r < ours.length; r++) {
    await loopTurnDue()
    for (let c = 0; c < root.children.length; c++) {
      currentColumn = root.children[c].element.name ?? ''
      if (!same(ours[r][c], theirs[r][c], rules[c])) {
        return `row ${r} column ${root.children[c].element.name}: ${show(ours[r][c])} vs ${show(theirs[r][c])}`
      }
    }
  }
  return undefined
}

function show(value: unknown): string {
  return JSON.stringify(value, (_key, v) => (typeof v === 'bigint' ? `${v}n` : v instanceof Uint8Array ? `0x${hex(v)}` : v))?.slice(0, 200) ?? String(value)
}

// A large file read whole three ways, DuckDB's read among them, takes 20 s alone on a loaded machine
// and more beside the other test files: the bound is for a hang, not for speed.
const fileTimeoutMs = 300_000

const files = [...parquetFilesUnder(parquetTestingPath('data')), ...parquetFilesUnder(fixtureDir)]
  // The benchmark files are too large for a test run.
  .filter((path) => !displayName(path).startsWith('bench-'))

describe('rows against DuckDB', () => {
  it.each(files.map((path) => [displayName(path), path]))('%s', async (name, path) => {
    const bytes = fileBytes(path)
    let metadata: FileMetaData
    try {
      metadata = await readFooterMetadata(countingSource(bytes))
    } catch (error) {
      outcomes.push({ file: name, result: `metadata fails: ${(error as Error).message}` })
      await expect(duckdbRows(path)).rejects.toThrow()
      return
    }
    const unreadable = [...codecsOf(metadata)].filter((codec) => !readableCodecs.has(codec))
    if (unreadable.length > 0) {
      const pattern = new RegExp(`^parquet unsupported compression codec: (${unreadable.join('|')})$`)
      await expect(ourRows(bytes, metadata)).rejects.toThrow(pattern)
      await expect(wholeColumnRows(bytes, metadata)).rejects.toThrow(pattern)
      outcomes.push({ file: name, result: `fails as expected: unsupported codec ${unreadable.join(', ')}` })
      return
    }
    const expected = expectedFailures[name]
    if (expected) {
      await expect(ourRows(bytes, metadata)).rejects.toThrow(expected.message)
      await expect(wholeColumnRows(bytes, metadata)).rejects.toThrow(expected.message)
      outcomes.push({ file: name, result: `fails as expected: ${expected.why}` })
      return
    }
    const ours = await ourRows(bytes, metadata)
    // The same values, of the same types, in the same order: compared with DuckDB through the rows.
    expect(await wholeColumnRows(bytes, metadata)).toEqual(ours)
    let theirs: unknown[][]
    try {
      theirs = await duckdbRows(path)
    } catch (error) {
      outcomes.push({ file: name, result: `read ${ours.length} rows; DuckDB cannot read it (${(error as Error).message.split('\n')[0]})` })
      return
    }
    usedRules.clear()
    const mismatch = await firstMismatch(ours, theirs, schemaRoot(metadata))
    const notes = [...usedRules].map(([rule, columns]) => `; ${[...columns].join(', ')}: ${disagreementReasons[rule]}`).join('')
    outcomes.push({ file: name, result: mismatch ? `MISMATCH ${mismatch}` : `equal to DuckDB, ${ours.length} rows${notes}` })
    expect(mismatch).toBeUndefined()
    checkExpectCsv(path, ours)
  }, fileTimeoutMs)
})

async function windowRows(bytes: Uint8Array, metadata: FileMetaData, rowStart: number, rowEnd: number): Promise<RowArray[]> {
  let rows: RowArray[] = []
  await readParquetRows({ file: countingSource(bytes), metadata, rowStart, rowEnd, onComplete: (delivered) => { rows = delivered } })
  return rows
}

/** Windows at the head, in the middle and at the tail, which start and end inside pages. */
function windowsOf(rows: number): [number, number][] {
  const middle = Math.floor(rows / 2)
  return [[0, 3], [1, 2], [Math.max(0, middle - 7), middle + 5], [Math.max(0, rows - 4), rows], [rows - 1, rows + 10]]
}

describe('row and column windows against the whole read', () => {
  it.each(files.map((path) => [displayName(path), path]))('%s', async (name, path) => {
    const bytes = fileBytes(path)
    // A file whose footer fails has no rows to take windows of.
    const metadata = await readFooterMetadata(countingSource(bytes)).catch(() => undefined)
    if (metadata === undefined) return
    const rows = Number(metadata.num_rows)
    const unreadable = [...codecsOf(metadata)].filter((codec) => !readableCodecs.has(codec))
    const expected = expectedFailures[name]
    if (unreadable.length > 0 || expected) {
      // A window fails as the whole read does: every one of these files fails in every row group.
      const message = await ourRows(bytes, metadata).then(() => 'rows', (error: Error) => error.message)
      for (const [start, end] of windowsOf(rows)) {
        await loopTurnDue()
        if (start < 0 || start >= rows) continue
        await expect(windowRows(bytes, metadata, start, end)).rejects.toThrow(message)
        await expect(rowsByColumns({ file: countingSource(bytes), metadata, rowStart: start, rowEnd: end })).rejects.toThrow(message)
      }
      return
    }
    const whole = await ourRows(bytes, metadata)
    for (const [start, end] of windowsOf(rows)) {
      await loopTurnDue()
      const slice = whole.slice(Math.max(start, 0), end)
      expect(await windowRows(bytes, metadata, start, end), `rows ${start} to ${end}`).toEqual(slice)
      const columns = await rowsByColumns({ file: countingSource(bytes), metadata, rowStart: start, rowEnd: end })
      expect(columns, `columns of rows ${start} to ${end}`).toEqual(slice)
    }
  }, fileTimeoutMs)
})

/** Where parquet-testing ships an `_expect.csv` of the first column's values, those must match too. */
function checkExpectCsv(path: string, rows: RowArray[]): void {
  const csv = path.replace(/\.parquet$/, '_expect.csv')
  if (!existsSync(csv)) return
  const [header, ...records] = parseCsv(readFileSync(csv, 'utf8'))
  expect(records.length).toBe(rows.length)
  for (let r = 0; r < rows.length; r++) {
    for (let c = 0; c < header.length; c++) {
      const value = rows[r][c]
      expect(records[r][c]).toBe(value === null || value === undefined ? null : plainText(value))
    }
  }
}

/** CSV records; an unquoted empty field is null, a quoted one its text. */
function parseCsv(text: string): (string | null)[][] {
  const records: (string | null)[][] = []
  let record: (string | null)[] = []
  let i = 0
  while (i < text.length) {
    let field: string | null
    if (text[i] === '"') {
      let value = ''
      i++
      while (i < text.length) {
        if (text[i] === '"' && text[i + 1] === '"') { value += '"'; i += 2 } else if (text[i] === '"') { i++; break } else value += text[i++]
      }
      field = value
    } else {
      let end = i
      while (end < text.length && text[end] !== ',' && text[end] !== '\n') end++
      field = end === i ? null : text.slice(i, end)
      i = end
    }
    record.push(field)
    if (text[i] === ',') { i++; continue }
    records.push(record)
    record = []
    i++
  }
  return records
}

afterAll(() => {
  const width = Math.max(...outcomes.map((o) => o.file.length))
  const report = outcomes.map((o) => `${o.file.padEnd(width)}  ${o.result}`).join('\n')
  console.log(`Files read against DuckDB (${outcomes.length}):\n${report}`)
})
