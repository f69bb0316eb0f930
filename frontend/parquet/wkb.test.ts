import { queryRows, sqlString } from '../../test/duckdb.js'
import { parquetTestingPath } from '../../test/files.js'
import { cursorOver } from './cursor.js'
import { readWkbGeometry, type Geometry, type Position } from './wkb.js'

// A small WKB writer: each header picks its own byte order, as the format allows per part.
class Wkb {
  private bytes: number[] = []
  private little = true

  header(code: number, little = true, count?: number): this {
    this.little = little
    this.bytes.push(little ? 1 : 0)
    this.uint32(code)
    if (count !== undefined) this.uint32(count)
    return this
  }

  uint32(value: number): this {
    const view = new DataView(new ArrayBuffer(4))
    view.setUint32(0, value, this.little)
    this.bytes.push(...new Uint8Array(view.buffer))
    return this
  }

  position(...numbers: number[]): this {
    const view = new DataView(new ArrayBuffer(8))
    for (const n of numbers) {
      view.setFloat64(0, n, this.little)
      this.bytes.push(...new Uint8Array(view.buffer))
    }
    return this
  }

  done(): Uint8Array {
    return Uint8Array.from(this.bytes)
  }
}

const read = (bytes: Uint8Array) => readWkbGeometry(cursorOver(bytes))

describe('readWkbGeometry', () => {
  it.each([
    [1, [1, 2]],
    [1001, [1, 2, 3]],
    [2001, [1, 2, 3]],
    [3001, [1, 2, 3, 4]],
    [5001, [1, 2, 3]],
  ])('reads a point with type code %d as a position of its width', (code, numbers) => {
    expect(read(new Wkb().header(code).position(...numbers).done())).toEqual({ type: 'Point', coordinates: numbers })
  })

  it('reads a big-endian header and its numbers big-endian', () => {
    const bytes = new Wkb().header(2, false, 2).position(1.5, -2, 3, 4).done()
    expect(read(bytes)).toEqual({ type: 'LineString', coordinates: [[1.5, -2], [3, 4]] })
  })

  it('keeps NaN coordinates, the form of an empty point', () => {
    expect(read(new Wkb().header(1).position(NaN, NaN).done())).toEqual({ type: 'Point', coordinates: [NaN, NaN] })
  })

  it('reads polygon rings of their own lengths', () => {
    const w = new Wkb().header(3, true, 2).uint32(5)
    for (let i = 0; i < 5; i++) w.position(i, i)
    w.uint32(4)
    for (let i = 0; i < 4; i++) w.position(-i, i)
    const geometry = read(w.done())
    expect(geometry.type).toBe('Polygon')
    const rings = (geometry as { coordinates: number[][][] }).coordinates
    expect(rings.map((ring) => ring.length)).toEqual([5, 4])
    expect(rings[1][3]).toEqual([-3, 3])
  })

  it('reads each part of a multi-geometry in its own byte order and width', () => {
    const bytes = new Wkb().header(4, false, 2)
      .header(1, true).position(1, 2)
      .header(1001, false).position(3, 4, 5)
      .done()
    expect(read(bytes)).toEqual({ type: 'MultiPoint', coordinates: [[1, 2], [3, 4, 5]] })
  })

  it('reads multi-lines and multi-polygons with the counts of their part headers', () => {
    const lines = new Wkb().header(5, true, 2)
      .header(2, false, 1).position(1, 2)
      .header(2, true, 2).position(3, 4, 5, 6)
      .done()
    expect(read(lines)).toEqual({ type: 'MultiLineString', coordinates: [[[1, 2]], [[3, 4], [5, 6]]] })
    const polygons = new Wkb().header(6, true, 2)
      .header(3, false, 1).uint32(1).position(0, 0)
      .header(1003, true, 0)
      .done()
    expect(read(polygons)).toEqual({ type: 'MultiPolygon', coordinates: [[[[0, 0]]], []] })
  })

  it('reads nested geometry collections', () => {
    const bytes = new Wkb().header(7, true, 2)
      .header(1).position(1, 2)
      .header(7, false, 1).header(2, true, 1).position(3, 4)
      .done()
    expect(read(bytes)).toEqual({
      type: 'GeometryCollection',
      geometries: [
        { type: 'Point', coordinates: [1, 2] },
        { type: 'GeometryCollection', geometries: [{ type: 'LineString', coordinates: [[3, 4]] }] },
      ],
    })
  })

  it('leaves the cursor just past the geometry', () => {
    const bytes = Uint8Array.from([...new Wkb().header(1).position(1, 2).done(), 0xee, 0xee])
    const cursor = cursorOver(bytes)
    readWkbGeometry(cursor)
    expect(cursor.offset).toBe(21)
  })

  it.each([
    [1017, 17],
    [0, 0],
    [8, 8],
    [0x20000001, 913],
  ])('fails on type code %d as kind %d', (code, kind) => {
    expect(() => read(new Wkb().header(code).position(1, 2).done())).toThrow(`Unsupported geometry type: ${kind}`)
  })

  const complete: [string, Uint8Array][] = [
    ['point', new Wkb().header(1).position(1, 2).done()],
    ['line', new Wkb().header(2, false, 2).position(1, 2, 3, 4).done()],
    ['polygon', new Wkb().header(3, true, 1).uint32(2).position(1, 2, 3, 4).done()],
    ['multi-point', new Wkb().header(4, true, 1).header(1, false).position(1, 2).done()],
    ['collection', new Wkb().header(7, true, 1).header(2, true, 1).position(1, 2).done()],
  ]

  it.each(complete)('fails on a %s truncated at any byte, reading nothing beyond it', (_, bytes) => {
    // The value sits inside a larger buffer, so a read past its end would find bytes rather than fail.
    const buffer = new Uint8Array(bytes.length + 64).fill(1)
    buffer.set(bytes, 16)
    for (let length = 0; length < bytes.length; length++) {
      const view = buffer.subarray(16, 16 + length)
      expect(() => readWkbGeometry(cursorOver(view)), `length ${length}`).toThrow(Error)
    }
    expect(() => readWkbGeometry(cursorOver(buffer.subarray(16, 16 + bytes.length)))).not.toThrow()
  })

  it.each([
    ['positions', new Wkb().header(2, true, 0xffffffff).done()],
    ['rings', new Wkb().header(3, true, 0x7fffffff).done()],
    ['ring points', new Wkb().header(3, true, 1).uint32(0x10000000).done()],
    ['parts', new Wkb().header(6, true, 0xfffffff0).done()],
    ['geometries', new Wkb().header(7, true, 4).header(1).position(1, 2).done()],
  ])('refuses a count of %s larger than the bytes left', (_, bytes) => {
    expect(() => read(bytes)).toThrow(/count|truncated/)
  })

  it('refuses collections nested beyond the depth limit', () => {
    const w = new Wkb()
    for (let i = 0; i < 10_000; i++) w.header(7, true, 1)
    w.header(1).position(1, 2)
    expect(() => read(w.done())).toThrow(/nested too deeply/)
  })
})

// WKT of a geometry, without the dimension tag (Z and M both give 3 numbers, so they cannot be told apart).
function wktOf(geometry: Geometry): string {
  const number = (n: number) => (Number.isNaN(n) ? 'nan' : String(n))
  const position = (p: Position) => p.map(number).join(' ')
  const list = <T>(items: T[], each: (item: T) => string) => (items.length ? `(${items.map(each).join(', ')})` : 'EMPTY')
  const name = geometry.type.toUpperCase()
  switch (geometry.type) {
    case 'Point':
      return geometry.coordinates.every(Number.isNaN) ? `${name} EMPTY` : `${name} (${position(geometry.coordinates)})`
    case 'LineString': return `${name} ${list(geometry.coordinates, position)}`
    case 'MultiPoint': return `${name} ${list(geometry.coordinates, (p) => `(${position(p)})`)}`
    case 'Polygon':
    case 'MultiLineString': return `${name} ${list(geometry.coordinates, (ring) => list(ring, position))}`
    case 'MultiPolygon': return `${name} ${list(geometry.coordinates, (polygon) => list(polygon, (ring) => list(ring, position)))}`
    case 'GeometryCollection': return `${name} ${list(geometry.geometries, wktOf)}`
  }
}

describe('readWkbGeometry on the geospatial test files', () => {
  it.each(['geospatial.parquet', 'geospatial-with-nan.parquet', 'geography-polygons.parquet', 'geography-lines.parquet'])(
    '%s: every value matches the WKT written beside it',
    async (name) => {
      const path = parquetTestingPath('data', 'geospatial', name)
      const hasWkt = name.startsWith('geospatial')
      // DuckDB hands the column's WKB bytes over as they are; its own WKT is the reference where the file has none.
      const rows = await queryRows(`SELECT ${hasWkt ? 'wkt' : 'geometry::VARCHAR AS wkt'}, geometry FROM ${sqlString(path)}`)
      let compared = 0
      for (const { wkt, geometry } of rows) {
        if (geometry === null) continue
        const bytes = (geometry as { bytes: Uint8Array }).bytes
        const expected = String(wkt).replace(/ (ZM|Z|M)(?= \(| EMPTY)/g, '').replace(/MULTIPOINT \(([^()]*)\)/g, (_, points: string) =>
          `MULTIPOINT (${points.split(', ').map((point) => `(${point})`).join(', ')})`)
        const cursor = cursorOver(bytes)
        expect(wktOf(readWkbGeometry(cursor))).toBe(expected)
        expect(cursor.offset).toBe(bytes.length)
        compared++
      }
      expect(compared).toBeGreaterThan(0)
    },
  )
})
