import { existsSync, readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tableFromIPC } from 'apache-arrow'
import * as fixtures from './fixtures.js'
import { fixtureDir, fixturePath } from './files.js'
import { queryRows, sqlString } from './duckdb.js'
import { chunkPages, type PageSummary } from './pages.js'
import { footerSchema, footerSortingColumns } from './footerRecords.js'

// Each fixture is checked for the feature it exists to show, through DuckDB and the page headers,
// so a writer that quietly changes its output (another encoding, one page instead of many) is caught.

interface Claim {
  name: string
  rows: number
  rowGroups: number
  /** The set of codecs over all chunks. */
  codecs?: string[]
  /** The set of page types over all chunks. */
  pageTypes?: string[]
  /** Column (dotted path) → the set of encodings of its data pages. */
  dataPageEncodings?: Record<string, string[]>
  /** Every chunk of these columns (or of all, under "*") holds at least this many data pages. */
  minDataPages?: Record<string, number>
  /** Column (dotted path) → the `num_nulls` of each of its DATA_PAGE_V2 pages, in order. */
  v2NullCounts?: Record<string, number[]>
  /** Leaf columns. */
  leaves?: number
  /** Footer (file metadata) length bounds in bytes. */
  footerAtLeast?: number
  footerExactly?: number
  /** Element name → text found in DuckDB's description of its type (physical/converted/logical/repetition). */
  schema?: Record<string, string[]>
  keyValueKeys?: string[]
  /** Element name → the member of its logical-type union, read from the footer itself (DuckDB does not describe every one). */
  logicalTypeMembers?: Record<string, number>
  /** Sorting-column entries of each row group, read from the footer (DuckDB does not report them). */
  sortingColumns?: number[]
  /** [column, row_index, DuckDB's text of the value]: values a hand-built writer must get exactly right. */
  spotValues?: [string, number, string | null][]
  /** DuckDB cannot decode these values; parquet-wasm reads them instead. */
  referenceReader?: 'parquet-wasm'
  bench?: boolean
}

const kib = 1024
const variant = 16
const decimalMember = 5
const geometryMember = 17

const claims: Claim[] = [
  {
    name: fixtures.typesPlain, rows: 3000, rowGroups: 1, codecs: ['UNCOMPRESSED'], pageTypes: ['DATA_PAGE', 'DICTIONARY_PAGE'],
    dataPageEncodings: { int32_col: ['PLAIN'], string_col: ['PLAIN'], decimal_fixed_col: ['PLAIN'], bool_col: ['PLAIN'] },
    schema: {
      int8_col: ['INT32', 'INT_8'], uint64_col: ['INT64', 'UINT_64'], float_col: ['FLOAT'],
      decimal_int32_col: ['INT32', 'DECIMAL', 'precision=9'], decimal_int64_col: ['INT64', 'DECIMAL'], decimal_fixed_col: ['FIXED_LEN_BYTE_ARRAY', 'DECIMAL'],
      date_col: ['INT32', 'DATE'], time_micros_col: ['TIME_MICROS', 'isAdjustedToUTC=0'], time_nanos_col: ['NANOS=NanoSeconds'], time_utc_col: ['isAdjustedToUTC=1'],
      timestamp_millis_col: ['TIMESTAMP_MILLIS'], timestamp_micros_col: ['TIMESTAMP_MICROS', 'isAdjustedToUTC=0'],
      timestamp_nanos_col: ['NANOS=NanoSeconds'], timestamp_micros_utc_col: ['isAdjustedToUTC=1'],
      string_col: ['BYTE_ARRAY', 'UTF8'], uuid_col: ['FIXED_LEN_BYTE_ARRAY', 'UUIDType'], json_col: ['JSON'], interval_col: ['INTERVAL'],
    },
  },
  {
    name: fixtures.typesSnappy, rows: 3000, rowGroups: 1, codecs: ['SNAPPY'],
    dataPageEncodings: { int32_col: ['PLAIN'], enum_col: ['RLE_DICTIONARY'] },
  },
  {
    name: fixtures.dictionary, rows: 10000, rowGroups: 1, codecs: ['SNAPPY'], pageTypes: ['DATA_PAGE', 'DICTIONARY_PAGE'],
    dataPageEncodings: { category: ['PLAIN_DICTIONARY'], small_int: ['PLAIN_DICTIONARY'], small_double: ['PLAIN_DICTIONARY'] },
  },
  { name: fixtures.rowGroups, rows: 10000, rowGroups: 5, codecs: ['SNAPPY'] },
  { name: fixtures.allNulls, rows: 1000, rowGroups: 1 },
  { name: fixtures.empty, rows: 0, rowGroups: 0, leaves: 2 },
  { name: fixtures.codecGzip, rows: 1000, rowGroups: 1, codecs: ['GZIP'] },
  { name: fixtures.codecZstd, rows: 1000, rowGroups: 1, codecs: ['ZSTD'] },
  {
    name: fixtures.nested, rows: 5000, rowGroups: 3, leaves: 19,
    schema: { int_list: ['LIST', 'OPTIONAL'], string_int_map: ['MAP'], key_value: ['REPEATED'] },
  },
  ...[
    { name: fixtures.nestedRequired, page: 'DATA_PAGE' },
    { name: fixtures.nestedPagesV2, page: 'DATA_PAGE_V2' },
  ].map(({ name, page }): Claim => ({
    name, rows: 500, rowGroups: 1, pageTypes: [page], leaves: 9,
    minDataPages: { 'required_tags.list.element': 5, 'required_map.entries.key': 5, 'points.list.element.x': 5, 'optional_ints.list.element': 3 },
    dataPageEncodings: { 'required_tags.list.element': ['PLAIN'], 'points.list.element.y': ['PLAIN'] },
    schema: { id: ['REQUIRED'], required_tags: ['REQUIRED', 'LIST'], optional_ints: ['OPTIONAL', 'LIST'], required_point: ['REQUIRED'], required_map: ['REQUIRED', 'MAP'], points: ['OPTIONAL'] },
  })),
  ...[
    { name: fixtures.pagesPlainV1, page: 'DATA_PAGE', dictionary: false, codec: 'UNCOMPRESSED' },
    { name: fixtures.pagesDictionaryV1, page: 'DATA_PAGE', dictionary: true, codec: 'SNAPPY' },
    { name: fixtures.pagesPlainV2, page: 'DATA_PAGE_V2', dictionary: false, codec: 'SNAPPY' },
    { name: fixtures.pagesDictionaryV2, page: 'DATA_PAGE_V2', dictionary: true, codec: 'UNCOMPRESSED' },
  ].map(({ name, page, dictionary, codec }): Claim => ({
    name, rows: 5000, rowGroups: 2, codecs: [codec],
    pageTypes: dictionary ? [page, 'DICTIONARY_PAGE'] : [page],
    dataPageEncodings: {
      id: ['PLAIN'], flag: ['PLAIN'],
      big: [dictionary ? 'RLE_DICTIONARY' : 'PLAIN'], label: [dictionary ? 'RLE_DICTIONARY' : 'PLAIN'],
    },
    minDataPages: { id: 3, big: 10, ratio: 10 },
    schema: { id: ['REQUIRED'], big: ['OPTIONAL'] },
  })),
  {
    name: fixtures.deltaV2, rows: 4000, rowGroups: 1, pageTypes: ['DATA_PAGE_V2'],
    dataPageEncodings: { delta_int32: ['DELTA_BINARY_PACKED'], delta_int64: ['DELTA_BINARY_PACKED'], delta_length: ['DELTA_LENGTH_BYTE_ARRAY'], delta_prefix: ['DELTA_BYTE_ARRAY'], delta_required: ['DELTA_BINARY_PACKED'] },
    minDataPages: { '*': 2 },
  },
  {
    name: fixtures.deltaV1, rows: 4000, rowGroups: 1, pageTypes: ['DATA_PAGE'],
    dataPageEncodings: { delta_int32: ['DELTA_BINARY_PACKED'], delta_int64: ['DELTA_BINARY_PACKED'], delta_length: ['DELTA_LENGTH_BYTE_ARRAY'], delta_prefix: ['DELTA_LENGTH_BYTE_ARRAY'] },
    minDataPages: { '*': 2 },
  },
  {
    name: fixtures.deltaByteArrayV1, rows: 4000, rowGroups: 1, pageTypes: ['DATA_PAGE'],
    dataPageEncodings: { delta_prefix: ['DELTA_BYTE_ARRAY'] },
  },
  {
    name: fixtures.dictionaryFallback, rows: 4000, rowGroups: 1, pageTypes: ['DATA_PAGE', 'DICTIONARY_PAGE'],
    dataPageEncodings: { unique_text: ['RLE_DICTIONARY', 'PLAIN'], unique_number: ['RLE_DICTIONARY', 'PLAIN'] },
  },
  ...[
    { name: fixtures.booleanRleV1, page: 'DATA_PAGE' },
    { name: fixtures.booleanRleV2, page: 'DATA_PAGE_V2' },
  ].map(({ name, page }): Claim => ({
    name, rows: 3000, rowGroups: 1, pageTypes: [page],
    dataPageEncodings: { flag_runs: ['RLE'], flag_mixed: ['RLE'] }, minDataPages: { flag_runs: 2, flag_mixed: 3 },
  })),
  {
    name: fixtures.byteStreamSplit, rows: 3000, rowGroups: 1, codecs: ['SNAPPY'],
    dataPageEncodings: { split_float: ['BYTE_STREAM_SPLIT'], split_double: ['BYTE_STREAM_SPLIT'], split_required: ['BYTE_STREAM_SPLIT'] },
    minDataPages: { '*': 2 },
  },
  {
    name: fixtures.byteStreamSplitIntegers, rows: 3000, rowGroups: 1, referenceReader: 'parquet-wasm',
    dataPageEncodings: { split_int32: ['BYTE_STREAM_SPLIT'], split_int64: ['BYTE_STREAM_SPLIT'], split_float16: ['BYTE_STREAM_SPLIT'] },
    schema: { split_float16: ['FIXED_LEN_BYTE_ARRAY', 'Float16Type'] },
  },
  {
    name: fixtures.arrowTypes, rows: 1000, rowGroups: 1,
    spotValues: [['float16_col', 1, '-0.0'], ['float16_col', 4, '65504.0'], ['float16_col', 5, '5.9604645e-08'], ['float16_col', 7, 'inf'], ['uint64_col', 1, '18446744073709551615']],
    schema: {
      int8_col: ['IntType', 'isSigned=1'], uint32_col: ['UINT_32', 'isSigned=0'], uint64_col: ['INT64', 'UINT_64'],
      float16_col: ['FIXED_LEN_BYTE_ARRAY', 'Float16Type'], time_millis_col: ['INT32', 'TIME_MILLIS'],
      timestamp_millis_utc_col: ['TIMESTAMP_MILLIS', 'isAdjustedToUTC=1'], timestamp_nanos_utc_col: ['NANOS=NanoSeconds', 'isAdjustedToUTC=1'],
      decimal_int32_col: ['INT32', 'DECIMAL'], decimal_int64_col: ['INT64', 'DECIMAL'], decimal_fixed_col: ['FIXED_LEN_BYTE_ARRAY', 'DECIMAL'],
    },
  },
  {
    name: fixtures.encodingsV2Duckdb, rows: 10000, rowGroups: 3, codecs: ['SNAPPY'],
    pageTypes: ['DATA_PAGE', 'DICTIONARY_PAGE'],
    dataPageEncodings: {
      id: ['DELTA_BINARY_PACKED'], square: ['DELTA_BINARY_PACKED'], unique_text: ['DELTA_LENGTH_BYTE_ARRAY'],
      direction: ['RLE_DICTIONARY'], third: ['BYTE_STREAM_SPLIT'], seventh: ['BYTE_STREAM_SPLIT'],
    },
  },
  { name: fixtures.wide500, rows: 1000, rowGroups: 1, leaves: 500 },
  { name: fixtures.metadataLarge, rows: 2000, rowGroups: 100, leaves: 64, footerAtLeast: 520 * kib },
  { name: fixtures.metadataHuge, rows: 4000, rowGroups: 250, leaves: 200, footerAtLeast: 4 * kib * kib },
  { name: fixtures.metadataLargeKeyValue, rows: 10, rowGroups: 1, footerAtLeast: 700000, keyValueKeys: ['padding', 'note'] },
  {
    name: fixtures.geoColumns, rows: 12, rowGroups: 1, keyValueKeys: ['geo'],
    schema: { geom: ['BYTE_ARRAY', 'OPTIONAL'], geog: ['BYTE_ARRAY'] },
  },
  {
    name: fixtures.variantShredded, rows: 400, rowGroups: 1, logicalTypeMembers: { value: variant, number: variant },
    schema: { typed_value: ['OPTIONAL'], metadata: ['REQUIRED', 'BYTE_ARRAY'] },
  },
  { name: fixtures.variantShreddedObject, rows: 400, rowGroups: 1, leaves: 7, logicalTypeMembers: { value: variant } },
  {
    name: fixtures.variantUnshredded, rows: 20, rowGroups: 1, leaves: 3, logicalTypeMembers: { var: variant }, pageTypes: ['DATA_PAGE'],
    spotValues: [['var', 6, '-9007199254740993'], ['var', 8, '-123.45'], ['var', 13, '00112233-4455-6677-8899-aabbccddeeff'], ['var', 17, "{'c': [{'a': true}]}"], ['var', 18, null]],
  },
  {
    name: fixtures.metadataRareFields, rows: 12, rowGroups: 1, sortingColumns: [2], keyValueKeys: ['writer.note'],
    schema: { row_index: ['field_id=1'], label: ['field_id=2', 'UTF8'] }, spotValues: [['label', 0, 'label 12'], ['label', 3, null]],
  },
  { name: fixtures.enumColumn, rows: 30, rowGroups: 1, schema: { season: ['BYTE_ARRAY', 'ENUM', 'EnumType'] }, spotValues: [['season', 3, null], ['season', 5, 'summer']] },
  { name: fixtures.metadataFitsFirstRead, rows: 10, rowGroups: 1, footerExactly: 524280, keyValueKeys: ['padding'] },
  { name: fixtures.metadataOnePastFirstRead, rows: 10, rowGroups: 1, footerExactly: 524281, keyValueKeys: ['padding'] },
  {
    name: fixtures.geospatialLogicalTypes, rows: 16, rowGroups: 1,
    schema: {
      geometry_plain: ['GeometryType(crs=<null>)'], geometry_crs: ['crs=OGC:CRS84'], geography_default: ['GeographyType(crs=<null>, algorithm=<null>)'],
      geography_spherical: ['crs=EPSG:4326', 'algorithm=SPHERICAL'], geography_karney: ['algorithm=KARNEY'],
    },
  },
  { name: fixtures.geometryDuckdb, rows: 40, rowGroups: 1, keyValueKeys: ['geo'], schema: { shape: ['BYTE_ARRAY', 'OPTIONAL'] } },
  { name: fixtures.geometryLogicalType, rows: 44, rowGroups: 1, logicalTypeMembers: { shape: geometryMember } },
  {
    name: fixtures.bench5m, bench: true, rows: 5000000, rowGroups: 40, codecs: ['SNAPPY'], leaves: 5,
    schema: { id: ['INT64'], bucket: ['INT32'], amount: ['DOUBLE'], category: ['BYTE_ARRAY'], unique_key: ['BYTE_ARRAY'] },
  },
  { name: fixtures.benchNested, bench: true, rows: 1000000, rowGroups: 9, codecs: ['SNAPPY'] },
  { name: fixtures.benchStrings, bench: true, rows: 1000000, rowGroups: 9, codecs: ['SNAPPY'] },
  { name: fixtures.menuValues, rows: 2000, rowGroups: 1, codecs: ['SNAPPY'], leaves: 5 },
  {
    name: fixtures.nullTexts, rows: 30, rowGroups: 1, leaves: 2,
    spotValues: [['word', 0, null], ['word', 1, 'null'], ['word', 2, 'word'], ['word', 27, null], ['word', 28, 'null']],
  },
  { name: fixtures.benchGrid1m, bench: true, rows: 1000000, rowGroups: 9, codecs: ['SNAPPY'], leaves: 20 },
  { name: fixtures.benchWide20, bench: true, rows: 210, rowGroups: 1, codecs: ['SNAPPY'], leaves: 20 },
  { name: fixtures.benchWide2000, bench: true, rows: 210, rowGroups: 1, codecs: ['SNAPPY'], leaves: 2000 },
  { name: fixtures.benchWide100000, bench: true, rows: 3, rowGroups: 1, codecs: ['UNCOMPRESSED'], leaves: 100000, schema: { c99999: ['INT64', 'REQUIRED'] } },
  {
    name: fixtures.benchMd5, bench: true, rows: 5000000, rowGroups: 41, codecs: ['SNAPPY'], leaves: 5, dataPageEncodings: { txt: ['PLAIN'] },
    schema: { id: ['INT64'], qty: ['INT32'], price: ['DOUBLE'], cat: ['BYTE_ARRAY'], txt: ['BYTE_ARRAY'] },
  },
  {
    name: fixtures.benchHugeCell, bench: true, rows: 3, rowGroups: 1, codecs: ['SNAPPY'], leaves: 2,
    schema: { id: ['INT64'], text: ['BYTE_ARRAY'] },
  },
  {
    name: fixtures.variantNested, rows: 12, rowGroups: 1, leaves: 6, logicalTypeMembers: { element: variant, inner: variant },
    spotValues: [['variant_list', 4, '[-30000, NULL, 2024-01-01]'], ['variant_list', 6, '[]'], ['variant_list', 9, null], ['holder', 2, "{'inner': [1, two, NULL], 'n': 2}"], ['holder', 1, "{'inner': NULL, 'n': 1}"]],
  },
  {
    name: fixtures.int96, rows: 42, rowGroups: 1, pageTypes: ['DATA_PAGE'],
    spotValues: [['timestamp_int96', 1, '1969-12-31 23:59:59.999999'], ['timestamp_int96', 3, null], ['timestamp_int96', 4, '9999-12-31 23:59:59.999999'], ['timestamp_int96', 5, '2000-02-29 00:00:00']],
    dataPageEncodings: { timestamp_int96: ['PLAIN'] }, schema: { timestamp_int96: ['INT96', 'OPTIONAL'] },
  },
  {
    name: fixtures.decimalByteArray, rows: 35, rowGroups: 1,
    spotValues: [['decimal_required', 5, '-0.128'], ['decimal_required', 6, '-0.129'], ['decimal_required', 10, '-99999999999999999999999999.999'], ['decimal_optional', 10, null]],
    schema: { decimal_required: ['BYTE_ARRAY', 'REQUIRED', 'DECIMAL', 'precision=30'], decimal_optional: ['BYTE_ARRAY', 'OPTIONAL', 'DECIMAL'] },
    logicalTypeMembers: { decimal_required: decimalMember },
  },
  ...[
    { name: fixtures.v2NullCountLow, dictionary: false },
    { name: fixtures.v2NullCountLowDictionary, dictionary: true },
  ].map(({ name, dictionary }): Claim => ({
    name, rows: 32, rowGroups: 1, leaves: 2,
    pageTypes: dictionary ? ['DATA_PAGE_V2', 'DICTIONARY_PAGE'] : ['DATA_PAGE_V2'],
    dataPageEncodings: Object.fromEntries(['s', 'i32'].map((leaf) => [`items.list.element.${leaf}`, [dictionary ? 'RLE_DICTIONARY' : 'PLAIN']])),
    // The levels of each page hold 24 entries without a value; the header says 8.
    v2NullCounts: { 'items.list.element.s': [8], 'items.list.element.i32': [8] },
  })),
  {
    name: fixtures.textByteOrderMarks, rows: 600, rowGroups: 1,
    dataPageEncodings: { marked: ['PLAIN_DICTIONARY'], marked_unique: ['PLAIN'] },
    schema: { marked: ['BYTE_ARRAY', 'UTF8'], marked_unique: ['BYTE_ARRAY', 'UTF8'] },
  },
  {
    name: fixtures.decimalDigits, rows: 3000, rowGroups: 1,
    schema: {
      d38_38: ['FIXED_LEN_BYTE_ARRAY', 'DECIMAL', 'precision=38'], d38_10: ['FIXED_LEN_BYTE_ARRAY', 'DECIMAL'],
      d18_6: ['INT64', 'DECIMAL', 'precision=18'], d9_4: ['INT32', 'DECIMAL', 'precision=9'],
    },
    spotValues: [['d38_38', 0, '.90293690697406552751975134056109100495'], ['d38_10', 1, '-671810441599659306584122680.1035266756'], ['d38_38', 5, null]],
  },
]

interface ChunkRow {
  row_group_id: number
  path_in_schema: string
  compression: string
  data_page_offset: number
  dictionary_page_offset: number | null
  total_compressed_size: number
}

async function chunksOf(path: string): Promise<ChunkRow[]> {
  return (await queryRows(`SELECT row_group_id::INTEGER AS row_group_id, replace(path_in_schema, ', ', '.') AS path_in_schema, compression,
    data_page_offset::BIGINT::DOUBLE AS data_page_offset, dictionary_page_offset::BIGINT::DOUBLE AS dictionary_page_offset,
    total_compressed_size::BIGINT::DOUBLE AS total_compressed_size
    FROM parquet_metadata(${sqlString(path)})`)) as unknown as ChunkRow[]
}

/** Data rows as DuckDB decodes them: every value is cast to text so no column is skipped unread (except in the large benchmark files, which are only counted). */
async function duckdbRowCount(path: string, decodeAll: boolean): Promise<number> {
  const decode = decodeAll ? ', sum(length(COLUMNS(*)::VARCHAR))' : ''
  const [row] = await queryRows(`SELECT count(*)::INTEGER AS n${decode} FROM read_parquet(${sqlString(path)})`)
  return row.n as number
}

function parquetWasmRowCount(path: string): number {
  const require = createRequire(import.meta.url)
  const pw = require('parquet-wasm/node') as { readParquet(bytes: Uint8Array): { intoIPCStream(): Uint8Array } }
  return tableFromIPC(pw.readParquet(new Uint8Array(readFileSync(path))).intoIPCStream()).numRows
}

function chunkStart(chunk: ChunkRow): number {
  return chunk.dictionary_page_offset && chunk.dictionary_page_offset > 0 ? chunk.dictionary_page_offset : chunk.data_page_offset
}

const isDataPage = (page: PageSummary) => page.type === 'DATA_PAGE' || page.type === 'DATA_PAGE_V2'

const manifest = JSON.parse(existsSync(`${fixtureDir}/manifest.json`) ? readFileSync(`${fixtureDir}/manifest.json`, 'utf8') : '{}') as Record<string, { bench: boolean }>

// DuckDB's decode of every value of the largest fixtures, beside the other test files, takes over a
// minute on a loaded machine: the bound is for a hang, not for speed.
const readBackTimeoutMs = 300_000

describe('generated fixtures', () => {
  it('are exactly the ones named in test/fixtures.ts (benchmark files only once generated)', () => {
    const named: string[] = Object.values(fixtures)
    const bench = new Set(claims.filter((claim) => claim.bench).map((claim) => claim.name))
    expect(Object.keys(manifest).filter((name) => !named.includes(name))).toEqual([])
    expect(named.filter((name) => !bench.has(name) && !(name in manifest))).toEqual([])
  })

  it('each have a claim checked below', () => {
    const claimed = new Set(claims.map((claim) => claim.name))
    expect(Object.values(fixtures).filter((name) => !claimed.has(name))).toEqual([])
  })

  describe.each(claims)('$name', (claim) => {
    const path = fixturePath(claim.name)
    const present = existsSync(path)
    const pending = !present && claim.bench === true

    it.skipIf(pending)('reads back in full with the claimed rows and row groups', async () => {
      expect(present, `${claim.name} is missing: run \`make fixtures\``).toBe(true)
      const rows = claim.referenceReader === 'parquet-wasm' ? parquetWasmRowCount(path) : await duckdbRowCount(path, !claim.bench)
      expect(rows).toBe(claim.rows)
      const [file] = await queryRows(`SELECT num_rows::INTEGER AS num_rows, num_row_groups::INTEGER AS groups, footer_size::INTEGER AS footer
        FROM parquet_file_metadata(${sqlString(path)})`)
      expect(file.num_rows).toBe(claim.rows)
      expect(file.groups).toBe(claim.rowGroups)
      if (claim.footerAtLeast) expect(file.footer).toBeGreaterThanOrEqual(claim.footerAtLeast)
      if (claim.footerExactly) expect(file.footer).toBe(claim.footerExactly)
    }, readBackTimeoutMs)

    if (claim.spotValues) it.skipIf(pending)('holds the values it was built with', async () => {
      for (const [column, rowIndex, text] of claim.spotValues ?? []) {
        const [row] = await queryRows(`SELECT "${column}"::VARCHAR AS v FROM read_parquet(${sqlString(path)}) WHERE row_index = ${rowIndex}`)
        expect(row?.v, `${column} at row ${rowIndex}`).toBe(text)
      }
    })

    it.skipIf(pending)('shows its codecs, page kinds and encodings', async () => {
      const bytes = new Uint8Array(readFileSync(path))
      const chunks = await chunksOf(path)
      if (claim.codecs) expect([...new Set(chunks.map((chunk) => chunk.compression))].sort()).toEqual([...claim.codecs].sort())
      const pageTypes = new Set<string>()
      const encodings = new Map<string, Set<string>>()
      for (const chunk of chunks) {
        const pages = chunkPages(bytes, chunkStart(chunk), chunk.total_compressed_size)
        for (const page of pages) pageTypes.add(page.type)
        const nullCounts = claim.v2NullCounts?.[chunk.path_in_schema]
        if (nullCounts) {
          expect(pages.filter((page) => page.type === 'DATA_PAGE_V2').map((page) => page.numNulls), chunk.path_in_schema).toEqual(nullCounts)
        }
        const dataPages = pages.filter(isDataPage)
        const seen = encodings.get(chunk.path_in_schema) ?? new Set()
        for (const page of dataPages) seen.add(page.encoding)
        encodings.set(chunk.path_in_schema, seen)
        const least = claim.minDataPages?.[chunk.path_in_schema] ?? claim.minDataPages?.['*']
        if (least !== undefined && chunk.total_compressed_size > 0) {
          expect(dataPages.length, `${chunk.path_in_schema} in row group ${chunk.row_group_id}`).toBeGreaterThanOrEqual(least)
        }
      }
      if (claim.pageTypes) expect([...pageTypes].sort()).toEqual([...claim.pageTypes].sort())
      for (const [column, expected] of Object.entries(claim.dataPageEncodings ?? {})) {
        expect([...(encodings.get(column) ?? [])].sort(), column).toEqual([...expected].sort())
      }
      if (claim.minDataPages) {
        for (const column of Object.keys(claim.minDataPages)) if (column !== '*') expect(encodings.has(column), column).toBe(true)
      }
    })

    if (claim.schema || claim.leaves !== undefined || claim.keyValueKeys || claim.logicalTypeMembers || claim.sortingColumns) it.skipIf(pending)('has its schema and key/value metadata', async () => {
      if (claim.sortingColumns) expect(footerSortingColumns(new Uint8Array(readFileSync(path)))).toEqual(claim.sortingColumns)
      if (claim.logicalTypeMembers) {
        const elements = footerSchema(new Uint8Array(readFileSync(path)))
        for (const [name, member] of Object.entries(claim.logicalTypeMembers)) {
          expect(elements.find((element) => element.name === name)?.logicalTypeMember, name).toBe(member)
        }
      }
      const elements = await queryRows(`SELECT name, concat_ws(' ', type, repetition_type, converted_type, logical_type,
        'precision=' || precision, 'field_id=' || field_id) AS description, num_children IS NULL AS leaf FROM parquet_schema(${sqlString(path)})`)
      if (claim.leaves !== undefined) expect(elements.filter((element) => element.leaf).length).toBe(claim.leaves)
      for (const [name, texts] of Object.entries(claim.schema ?? {})) {
        const element = elements.find((candidate) => candidate.name === name)
        expect(element, name).toBeDefined()
        for (const text of texts) expect(element?.description, name).toContain(text)
      }
      if (claim.keyValueKeys) {
        const keys = await queryRows(`SELECT decode(key) AS key FROM parquet_kv_metadata(${sqlString(path)})`)
        expect(keys.map((row) => row.key)).toEqual(expect.arrayContaining(claim.keyValueKeys))
      }
    })
  })
})
