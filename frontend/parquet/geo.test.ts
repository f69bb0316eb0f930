import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { fileBytes } from '../../test/bytes.js'
import { duckdb, queryRows, sqlString } from '../../test/duckdb.js'
import { displayName, fixturePath, parquetFilesUnder, parquetTestingPath } from '../../test/files.js'
import { geoColumns, typesPlain } from '../../test/fixtures.js'
import { applyGeoMetadata } from './geo.js'
import { decodeFileMetadata } from './metadata.js'
import type { FileMetaData, KeyValue, SchemaElement } from './types.js'

const geom = (extra: Partial<SchemaElement> = {}): SchemaElement =>
  ({ name: 'geom', type: 'BYTE_ARRAY', repetition_type: 'OPTIONAL', ...extra })

function marked(column: unknown, element: SchemaElement = geom()): SchemaElement['logical_type'] {
  const schema: SchemaElement[] = [{ name: 'root', num_children: 1 }, element]
  applyGeoMetadata(schema, [{ key: 'geo', value: JSON.stringify({ version: '1.1.0', columns: { geom: column } }) }])
  return schema[1].logical_type
}

describe('applyGeoMetadata', () => {
  it.each([
    ['plain WKB', { encoding: 'WKB' }, { type: 'GEOMETRY' }],
    ['planar edges', { encoding: 'WKB', edges: 'planar' }, { type: 'GEOMETRY' }],
    ['spherical edges', { encoding: 'WKB', edges: 'spherical' }, { type: 'GEOGRAPHY' }],
    ['a crs id with a number code', { encoding: 'WKB', crs: { id: { authority: 'EPSG', code: 4326 } } }, { type: 'GEOMETRY', crs: 'EPSG:4326' }],
    ['a crs id with a text code', { encoding: 'WKB', crs: { id: { authority: 'OGC', code: 'CRS84' } } }, { type: 'GEOMETRY', crs: 'OGC:CRS84' }],
    ['crs ids, first taken', { encoding: 'WKB', edges: 'spherical', crs: { ids: [{ authority: 'EPSG', code: 4269 }, { authority: 'X', code: 1 }] } }, { type: 'GEOGRAPHY', crs: 'EPSG:4269' }],
    ['id before ids', { encoding: 'WKB', crs: { id: { authority: 'A', code: 1 }, ids: [{ authority: 'B', code: 2 }] } }, { type: 'GEOMETRY', crs: 'A:1' }],
    ['a large integer code in plain digits', { encoding: 'WKB', crs: { id: { authority: 'A', code: 1e21 } } }, { type: 'GEOMETRY', crs: 'A:1000000000000000000000' }],
    ['a null crs', { encoding: 'WKB', crs: null }, { type: 'GEOMETRY' }],
    ['a crs without identifier', { encoding: 'WKB', crs: { name: 'WGS 84' } }, { type: 'GEOMETRY' }],
    ['an identifier without authority', { encoding: 'WKB', crs: { id: { code: 4326 } } }, { type: 'GEOMETRY' }],
    ['an identifier without code', { encoding: 'WKB', crs: { id: { authority: 'EPSG' } } }, { type: 'GEOMETRY' }],
  ])('marks a column with %s', (_, column, expected) => {
    const logicalType = marked(column)
    expect(logicalType).toEqual(expected)
    expect(logicalType && 'algorithm' in logicalType).toBe(false)
    if (!('crs' in expected)) expect(logicalType && 'crs' in logicalType).toBe(false)
  })

  it.each([
    ['another encoding', { encoding: 'WKT' }, geom()],
    ['a lower-case encoding', { encoding: 'wkb' }, geom()],
    ['no encoding', { edges: 'spherical' }, geom()],
    ['a column record that is not an object', 'WKB', geom()],
    ['an existing logical type', { encoding: 'WKB' }, geom({ logical_type: { type: 'STRING' }, converted_type: 'UTF8' })],
    ['a repeated leaf', { encoding: 'WKB' }, geom({ repetition_type: 'REPEATED' })],
    ['a leaf of another type', { encoding: 'WKB' }, geom({ type: 'FIXED_LEN_BYTE_ARRAY' })],
  ])('leaves a column unmarked with %s', (_, column, element) => {
    const before = element.logical_type
    expect(marked(column, element)).toBe(before)
  })

  it('marks a UTF8 leaf that has no logical type', () => {
    expect(marked({ encoding: 'WKB' }, geom({ converted_type: 'UTF8' }))).toEqual({ type: 'GEOMETRY' })
  })

  it('marks only top-level leaves, passing over groups with their whole subtrees', () => {
    const schema: SchemaElement[] = [
      { name: 'root', num_children: 3 },
      { name: 'struct', num_children: 2 },
      geom(),
      { name: 'deeper', num_children: 1 },
      geom(),
      geom(),
      { name: 'other', type: 'BYTE_ARRAY' },
    ]
    const geo = { columns: { geom: { encoding: 'WKB' }, other: { encoding: 'WKB' } } }
    applyGeoMetadata(schema, [{ key: 'geo', value: JSON.stringify(geo) }])
    expect(schema.map((element) => element.logical_type)).toEqual([
      undefined, undefined, undefined, undefined, undefined, { type: 'GEOMETRY' }, { type: 'GEOMETRY' },
    ])
  })

  it.each([
    ['no key-value metadata', undefined],
    ['no "geo" entry', [{ key: 'other', value: '{"columns":{"geom":{"encoding":"WKB"}}}' }]],
    ['an absent value', [{ key: 'geo' }]],
    ['an empty value', [{ key: 'geo', value: '' }]],
    ['JSON null', [{ key: 'geo', value: 'null' }]],
    ['no columns', [{ key: 'geo', value: '{"version":"1.0.0"}' }]],
    ['null columns', [{ key: 'geo', value: '{"columns":null}' }]],
    ['a later "geo" entry only', [{ key: 'geo', value: '{"columns":{}}' }, { key: 'geo', value: '{"columns":{"geom":{"encoding":"WKB"}}}' }]],
  ] as [string, KeyValue[] | undefined][])('finds no geo columns with %s', (_, keyValueMetadata) => {
    const schema: SchemaElement[] = [{ name: 'root', num_children: 1 }, geom()]
    applyGeoMetadata(schema, keyValueMetadata)
    expect(schema[1].logical_type).toBeUndefined()
  })

  it('fails with the JSON reader\'s error on a value that is not JSON', () => {
    const schema: SchemaElement[] = [{ name: 'root', num_children: 1 }, geom()]
    expect(() => applyGeoMetadata(schema, [{ key: 'geo', value: '{"columns":' }])).toThrow(SyntaxError)
    expect(schema[1].logical_type).toBeUndefined()
  })

  it('keeps a column named like an object property apart from the prototype', () => {
    const schema: SchemaElement[] = [{ name: 'root', num_children: 2 }, geom({ name: 'constructor' }), geom({ name: '__proto__' })]
    applyGeoMetadata(schema, [{ key: 'geo', value: '{"columns":{"__proto__":{"encoding":"WKB"}}}' }])
    expect(schema[1].logical_type).toBeUndefined()
    expect(schema[2].logical_type).toEqual({ type: 'GEOMETRY' })
  })

  it('passes over an element with a negative child count as a group of its own', () => {
    const schema: SchemaElement[] = [{ name: 'root', num_children: 2 }, geom({ num_children: -1 }), geom()]
    applyGeoMetadata(schema, [{ key: 'geo', value: '{"columns":{"geom":{"encoding":"WKB"}}}' }])
    expect(schema.map((element) => element.logical_type)).toEqual([undefined, undefined, { type: 'GEOMETRY' }])
  })

  it('stops at the end of a schema list shorter than its counts', () => {
    const schema: SchemaElement[] = [{ name: 'root', num_children: 5 }, { name: 'g', num_children: 9 }, geom()]
    expect(() => applyGeoMetadata(schema, [{ key: 'geo', value: '{"columns":{"geom":{"encoding":"WKB"}}}' }])).not.toThrow()
  })
})

describe('geo marking in decoded files', () => {
  const decode = (path: string, options?: { geoparquet?: boolean }) => {
    const bytes = fileBytes(path)
    return decodeFileMetadata(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer, options)
  }
  const typesByName = (metadata: FileMetaData) =>
    Object.fromEntries(metadata.schema.slice(1).map((element) => [element.name, element.logical_type]))

  it('marks the fixture\'s named WKB columns and leaves the others as written', () => {
    const metadata = decode(fixturePath(geoColumns))
    expect(typesByName(metadata)).toEqual({
      id: undefined,
      geom: { type: 'GEOMETRY', crs: 'EPSG:4326' },
      geog: { type: 'GEOGRAPHY', crs: 'OGC:CRS84' },
      planar: { type: 'GEOMETRY' },
      native: undefined,
      struct: undefined,
      inner: undefined,
      shapes: undefined,
      list: undefined,
      element: undefined,
    })
    // Statistics were converted by the types as written: text, not geometry.
    const geomChunk = metadata.row_groups[0].columns[1].meta_data!
    expect(geomChunk.path_in_schema).toEqual(['geom'])
    expect(typeof geomChunk.statistics?.max_value).toBe('string')
  })

  it('marks nothing when the pass is turned off, and nothing in a file without geo metadata', () => {
    const off = decode(fixturePath(geoColumns), { geoparquet: false })
    expect(off.schema.some((element) => element.logical_type?.type === 'GEOMETRY' || element.logical_type?.type === 'GEOGRAPHY')).toBe(false)
    const plain = decode(fixturePath(typesPlain))
    const written = decode(fixturePath(typesPlain), { geoparquet: false })
    expect(plain.schema).toEqual(written.schema)
  })

  it('marks a UTF8 column without logical type that the geo metadata names', async () => {
    // DuckDB writes this file but cannot read it back, so it lives in a temporary folder only.
    const folder = mkdtempSync(join(tmpdir(), 'tabrin-geo-'))
    try {
      const path = join(folder, 'string-named.parquet')
      const geo = { version: '1.1.0', primary_column: 'label', columns: { label: { encoding: 'WKB', geometry_types: [] } } }
      const connection = await duckdb()
      await connection.run(`COPY (SELECT 'x' AS label) TO ${sqlString(path)} (FORMAT parquet, KV_METADATA {geo: ${sqlString(JSON.stringify(geo))}})`)
      const [, label] = decode(path).schema
      expect(label).toMatchObject({ name: 'label', converted_type: 'UTF8', logical_type: { type: 'GEOMETRY' } })
    } finally {
      rmSync(folder, { recursive: true, force: true })
    }
  })

  const geospatial = parquetFilesUnder(parquetTestingPath('data', 'geospatial'))

  it.each(geospatial.map((path) => [displayName(path), path]))('decodes %s with the geometry types DuckDB sees', async (_, path) => {
    const metadata = decode(path)
    const reference = await queryRows(`SELECT name, logical_type FROM parquet_schema(${sqlString(path)})`)
    let geometryColumns = 0
    for (const { name, logical_type: text } of reference) {
      const match = /^(Geometry|Geography)Type\(crs=(.*?)(?:, algorithm=(\w+|<null>))?\)$/s.exec(String(text))
      if (!match) continue
      geometryColumns++
      const element = metadata.schema.find((candidate) => candidate.name === name)!
      const [, kind, crs, algorithm] = match
      const logicalType = element.logical_type as { type: string, crs?: string, algorithm?: string }
      expect(logicalType.type).toBe(kind.toUpperCase())
      expect(logicalType.crs).toBe(crs === '<null>' ? undefined : crs)
      if (algorithm !== undefined) expect(logicalType.algorithm).toBe(algorithm === '<null>' ? undefined : algorithm)
    }
    expect(geometryColumns).toBeGreaterThan(0)
  })
})
