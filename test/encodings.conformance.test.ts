// The encoding test files read whole: each must hold pages of the encoding it is named for, and
// decode to its *_expect.csv where there is one, to DuckDB's reading otherwise. Files compressed
// with codecs the viewer does not decode are read here with reference decompressors, so their
// encodings are still checked.
import { spawnSync } from 'node:child_process'
import { readFileSync } from 'node:fs'
import { gunzipSync } from 'node:zlib'
import { describe, expect, it } from 'vitest'
import { type ColumnValue, isMissing } from '../frontend/parquet/columnValue.js'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import type { Compressors } from '../frontend/parquet/inflate.js'
import { readParquetRows, type RowArray } from '../frontend/parquet/read.js'
import type { FileMetaData } from '../frontend/parquet/types.js'
import { countingSource, fileBytes } from './bytes.js'
import { queryRows, sqlString } from './duckdb.js'
import { fixturePath, parquetTestingPath } from './files.js'
import { chunkPages } from './pages.js'

const referenceCodecs: Compressors = {
  GZIP: (input) => new Uint8Array(gunzipSync(input)),
  ZSTD: (input) => {
    const run = spawnSync('zstd', ['-d', '-c', '-q'], { input, maxBuffer: 1 << 30 })
    if (run.status !== 0) throw new Error(`zstd failed: ${run.stderr.toString()}`)
    return new Uint8Array(run.stdout)
  },
}

async function readWhole(path: string): Promise<{ metadata: FileMetaData, rows: RowArray[], bytes: Uint8Array }> {
  const bytes = fileBytes(path)
  const metadata = await readFooterMetadata(countingSource(bytes))
  let rows: RowArray[] = []
  await readParquetRows({
    file: countingSource(bytes), metadata, compressors: referenceCodecs, onComplete: (delivered) => { rows = delivered },
  })
  return { metadata, rows, bytes }
}

/** Every page encoding of every column chunk, walked from the chunk's first page. */
function pageEncodings(bytes: Uint8Array, metadata: FileMetaData): Set<string> {
  const found = new Set<string>()
  for (const group of metadata.row_groups) {
    for (const chunk of group.columns) {
      const meta = chunk.meta_data!
      const start = Number(meta.dictionary_page_offset ?? meta.data_page_offset)
      for (const page of chunkPages(bytes, start, Number(meta.total_compressed_size))) {
        if (page.type.startsWith('DATA_PAGE')) found.add(page.encoding)
      }
    }
  }
  return found
}

/** CSV records; an empty unquoted field is a missing value. */
function parseCsv(text: string): (string | null)[][] {
  const records: (string | null)[][] = []
  let record: (string | null)[] = []
  let i = 0
  while (i < text.length) {
    let field: string | null = ''
    if (text[i] === '"') {
      i++
      for (;;) {
        const close = text.indexOf('"', i)
        field += text.slice(i, close)
        i = close + 1
        if (text[i] !== '"') break
        field += '"'
        i++
      }
    } else {
      const end = text.slice(i).search(/[,\n\r]/)
      const stop = end < 0 ? text.length : i + end
      field = stop === i ? null : text.slice(i, stop)
      i = stop
    }
    record.push(field)
    if (text[i] === ',') { i++; continue }
    if (text[i] === '\r') i++
    if (text[i] === '\n' || i >= text.length) {
      i++
      records.push(record)
      record = []
    }
  }
  return records
}

const cellText = (value: ColumnValue) => (isMissing(value) ? null : String(value))

describe('encoding test files against their expected values', () => {
  it.each([
    ['delta_binary_packed', ['DELTA_BINARY_PACKED']],
    ['delta_byte_array', ['DELTA_BYTE_ARRAY']],
    ['delta_encoding_optional_column', ['DELTA_BINARY_PACKED', 'DELTA_BYTE_ARRAY']],
    ['delta_encoding_required_column', ['DELTA_BINARY_PACKED', 'DELTA_BYTE_ARRAY']],
  ])('%s', async (name, encodings) => {
    const { metadata, rows, bytes } = await readWhole(parquetTestingPath('data', `${name}.parquet`))
    expect([...pageEncodings(bytes, metadata)]).toEqual(expect.arrayContaining(encodings))
    const [header, ...expected] = parseCsv(readFileSync(parquetTestingPath('data', `${name}_expect.csv`), 'utf8'))
    expect(rows.length).toBe(expected.length)
    expect(rows[0].length).toBe(header.length)
    for (let r = 0; r < rows.length; r++) expect(rows[r].map(cellText)).toEqual(expected[r])
  })
})

describe('encoding files against DuckDB', () => {
  it.each([
    [parquetTestingPath('data', 'delta_length_byte_array.parquet'), ['DELTA_LENGTH_BYTE_ARRAY']],
    [parquetTestingPath('data', 'byte_stream_split.zstd.parquet'), ['BYTE_STREAM_SPLIT']],
    [parquetTestingPath('data', 'rle_boolean_encoding.parquet'), ['RLE']],
    [fixturePath('byte-stream-split.parquet'), ['BYTE_STREAM_SPLIT']],
    [fixturePath('delta-v1.parquet'), ['DELTA_BINARY_PACKED', 'DELTA_LENGTH_BYTE_ARRAY']],
    [fixturePath('delta-v2.parquet'), ['DELTA_BINARY_PACKED', 'DELTA_LENGTH_BYTE_ARRAY', 'DELTA_BYTE_ARRAY']],
  ])('%s', async (path, encodings) => {
    const { metadata, rows, bytes } = await readWhole(path)
    expect([...pageEncodings(bytes, metadata)]).toEqual(expect.arrayContaining(encodings))
    const reference = await queryRows(`SELECT * FROM read_parquet(${sqlString(path)})`)
    expect(rows.length).toBe(reference.length)
    for (let r = 0; r < rows.length; r++) {
      const want = Object.values(reference[r]).map((v) => (v === null ? null : String(v)))
      expect(rows[r].map(cellText)).toEqual(want)
    }
  })
})

describe('byte stream split beside PLAIN', () => {
  it('gives every split column exactly the values of its PLAIN twin', async () => {
    const path = parquetTestingPath('data', 'byte_stream_split_extended.gzip.parquet')
    const { metadata, rows, bytes } = await readWhole(path)
    expect(pageEncodings(bytes, metadata)).toContain('BYTE_STREAM_SPLIT')
    const names = metadata.schema.slice(1).map((element) => element.name ?? '')
    const pairs = names.flatMap((name, i) =>
      (name.endsWith('_plain') ? [[i, names.indexOf(name.replace(/_plain$/, '_byte_stream_split'))]] : []))
    expect(pairs.length).toBe(7)
    expect(rows.length).toBe(200)
    for (const row of rows) for (const [plain, split] of pairs) expect(row[split]).toEqual(row[plain])
  })
})
