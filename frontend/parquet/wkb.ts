import type { ByteCursor } from './cursor.js'

/** A position: 2, 3 or 4 numbers (x, y, then z and/or m). */
export type Position = number[]

/** A geometry shaped like GeoJSON: `type` and `coordinates`, or `type` and `geometries` for a collection. */
export type Geometry =
  | { type: 'Point', coordinates: Position }
  | { type: 'LineString', coordinates: Position[] }
  | { type: 'Polygon', coordinates: Position[][] }
  | { type: 'MultiPoint', coordinates: Position[] }
  | { type: 'MultiLineString', coordinates: Position[][] }
  | { type: 'MultiPolygon', coordinates: Position[][][] }
  | { type: 'GeometryCollection', geometries: Geometry[] }

// Collections may nest; beyond this depth the value is taken as hostile rather than exhausting the stack.
const maxCollectionDepth = 64
// The smallest encoding of any part of a multi-geometry or collection: a header without a count.
const minPartBytes = 5
const countBytes = 4
const coordinateBytes = 8

interface WkbHeader {
  littleEndian: boolean
  kind: number
  dimensions: number
  // 0 for a point, whose header carries no count.
  count: number
}

function need(cursor: ByteCursor, bytes: number): void {
  if (cursor.offset + bytes > cursor.view.byteLength) {
    throw new Error(`parquet geometry truncated at byte ${cursor.offset}`)
  }
}

// A count is checked against the bytes left before anything is allocated for it.
function checkCount(cursor: ByteCursor, count: number, bytesEach: number): void {
  const remaining = cursor.view.byteLength - cursor.offset
  if (count * bytesEach > remaining) {
    throw new Error(`parquet geometry count ${count} exceeds the ${remaining} bytes left`)
  }
}

function readUint32(cursor: ByteCursor, littleEndian: boolean): number {
  need(cursor, 4)
  const value = cursor.view.getUint32(cursor.offset, littleEndian)
  cursor.offset += 4
  return value
}

function readHeader(cursor: ByteCursor): WkbHeader {
  need(cursor, 5)
  const littleEndian = cursor.view.getUint8(cursor.offset) === 1
  cursor.offset += 1
  const code = readUint32(cursor, littleEndian)
  const kind = code % 1000
  const flag = Math.floor(code / 1000)
  const dimensions = flag === 0 ? 2 : flag === 3 ? 4 : 3
  const count = kind >= 2 && kind <= 7 ? readUint32(cursor, littleEndian) : 0
  return { littleEndian, kind, dimensions, count }
}

function readPosition(cursor: ByteCursor, header: WkbHeader): Position {
  const { dimensions, littleEndian } = header
  need(cursor, dimensions * coordinateBytes)
  const { view } = cursor
  const position: Position = new Array(dimensions)
  let offset = cursor.offset
  for (let i = 0; i < dimensions; i++, offset += coordinateBytes) position[i] = view.getFloat64(offset, littleEndian)
  cursor.offset = offset
  return position
}

function readPositions(cursor: ByteCursor, header: WkbHeader, count: number): Position[] {
  checkCount(cursor, count, header.dimensions * coordinateBytes)
  const positions: Position[] = new Array(count)
  for (let i = 0; i < count; i++) positions[i] = readPosition(cursor, header)
  return positions
}

function readRings(cursor: ByteCursor, header: WkbHeader): Position[][] {
  const count = header.count
  checkCount(cursor, count, countBytes)
  const rings: Position[][] = new Array(count)
  for (let i = 0; i < count; i++) rings[i] = readPositions(cursor, header, readUint32(cursor, header.littleEndian))
  return rings
}

/** Reads one WKB geometry at the cursor and leaves the cursor just past it. */
export function readWkbGeometry(cursor: ByteCursor): Geometry {
  return readGeometry(cursor, 0)
}

function readGeometry(cursor: ByteCursor, depth: number): Geometry {
  const header = readHeader(cursor)
  const { kind, count } = header
  switch (kind) {
    case 1: return { type: 'Point', coordinates: readPosition(cursor, header) }
    case 2: return { type: 'LineString', coordinates: readPositions(cursor, header, count) }
    case 3: return { type: 'Polygon', coordinates: readRings(cursor, header) }
    case 4: {
      checkCount(cursor, count, minPartBytes)
      const points: Position[] = new Array(count)
      for (let i = 0; i < count; i++) points[i] = readPosition(cursor, readHeader(cursor))
      return { type: 'MultiPoint', coordinates: points }
    }
    case 5: {
      checkCount(cursor, count, minPartBytes)
      const lines: Position[][] = new Array(count)
      for (let i = 0; i < count; i++) {
        const part = readHeader(cursor)
        lines[i] = readPositions(cursor, part, part.count)
      }
      return { type: 'MultiLineString', coordinates: lines }
    }
    case 6: {
      checkCount(cursor, count, minPartBytes)
      const polygons: Position[][][] = new Array(count)
      for (let i = 0; i < count; i++) polygons[i] = readRings(cursor, readHeader(cursor))
      return { type: 'MultiPolygon', coordinates: polygons }
    }
    case 7: {
      if (depth >= maxCollectionDepth) throw new Error('parquet geometry collections nested too deeply')
      checkCount(cursor, count, minPartBytes)
      const geometries: Geometry[] = new Array(count)
      for (let i = 0; i < count; i++) geometries[i] = readGeometry(cursor, depth + 1)
      return { type: 'GeometryCollection', geometries }
    }
    default: throw new Error(`Unsupported geometry type: ${kind}`)
  }
}
