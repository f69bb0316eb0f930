import type { KeyValue, LogicalType, SchemaElement } from './types.js'

type GeoTypeName = 'GEOMETRY' | 'GEOGRAPHY'

interface GeoColumn {
  type: GeoTypeName
  crs: string | undefined
}

type JsonRecord = { [key: string]: unknown }

function isRecord(value: unknown): value is JsonRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** "authority:code" of a crs identifier; an identifier without both names no crs. */
function identifierText(identifier: unknown): string | undefined {
  if (!isRecord(identifier)) return undefined
  const { authority, code } = identifier
  if (typeof authority !== 'string') return undefined
  // Integer codes in plain digits, never in exponent form.
  if (typeof code === 'number') return `${authority}:${Number.isInteger(code) ? BigInt(code) : code}`
  if (typeof code === 'string') return `${authority}:${code}`
  return undefined
}

function crsText(crs: unknown): string | undefined {
  if (!isRecord(crs)) return undefined
  const { id, ids } = crs
  const identifier = id ?? (Array.isArray(ids) ? ids[0] : undefined)
  return identifierText(identifier)
}

/** The WKB columns that the "geo" metadata names, by column name; its JSON errors pass through. */
function geoColumns(keyValueMetadata: KeyValue[] | undefined): Map<string, GeoColumn> {
  const found = new Map<string, GeoColumn>()
  const text = keyValueMetadata?.find((entry) => entry.key === 'geo')?.value
  if (!text) return found
  const parsed: unknown = JSON.parse(text)
  const columns = isRecord(parsed) ? parsed.columns : undefined
  if (!isRecord(columns)) return found
  for (const name of Object.keys(columns)) {
    const column = columns[name]
    if (!isRecord(column) || column.encoding !== 'WKB') continue
    found.set(name, { type: column.edges === 'spherical' ? 'GEOGRAPHY' : 'GEOMETRY', crs: crsText(column.crs) })
  }
  return found
}

/**
 * Marks the top-level WKB leaves that the file's "geo" metadata names as GEOMETRY or GEOGRAPHY,
 * so their values decode as geometry. Only unmarked, non-repeated BYTE_ARRAY leaves qualify.
 */
export function applyGeoMetadata(schema: SchemaElement[], keyValueMetadata: KeyValue[] | undefined): void {
  const columns = geoColumns(keyValueMetadata)
  if (columns.size === 0 || schema.length === 0) return
  const topLevel = Math.max(0, schema[0].num_children ?? 0)
  let index = 1
  for (let seen = 0; seen < topLevel && index < schema.length; seen++) {
    const element = schema[index]
    // Any non-zero count makes a group, passed over whole; a negative one covers only itself.
    if ((element.num_children ?? 0) !== 0) {
      index = pastSubtree(schema, index)
      continue
    }
    index++
    if (element.type !== 'BYTE_ARRAY' || element.logical_type !== undefined) continue
    if (element.repetition_type === 'REPEATED' || element.name === undefined) continue
    const column = columns.get(element.name)
    if (!column) continue
    const logicalType: LogicalType = column.crs === undefined ? { type: column.type } : { type: column.type, crs: column.crs }
    element.logical_type = logicalType
  }
}

// Walks without recursion, so a deep or malformed schema cannot exhaust the stack here.
function pastSubtree(schema: SchemaElement[], index: number): number {
  let pending = 1
  while (pending > 0 && index < schema.length) {
    pending += Math.max(0, schema[index].num_children ?? 0) - 1
    index++
  }
  return index
}
