/**
 * One cell value. null is a missing leaf value, undefined is "absent" (no value and no group).
 * Date-times are `Date`s holding whole milliseconds; bytes are read-only views of file bytes.
 * Records are plain objects: the engine's own property order (integer-like names first, in
 * numeric order, then insertion order) is exactly the order records keep.
 */
export type ColumnValue =
  | null
  | undefined
  | boolean
  | number
  | bigint
  | string
  | Date
  | Uint8Array
  | ColumnValue[]
  | ColumnRecord

export interface ColumnRecord {
  [name: string]: ColumnValue
}

/**
 * The one text form of a value, shared by cells, map keys, text filters, value keys and value
 * lists: the engine's own string form (shortest round-trip numbers, local-time date text, lists
 * and bytes joined by ","), except that records always give "[object Object]". A record may have
 * a field named toString or valueOf (a struct field, a map key), on which the engine's own
 * conversion would throw.
 */
export function plainText(value: ColumnValue): string {
  if (typeof value === 'string') return value
  if (typeof value !== 'object' || value === null) return String(value)
  if (Array.isArray(value)) return listText(value)
  if (value instanceof Uint8Array) return Array.prototype.join.call(value, ',')
  if (value instanceof Date) return String(value)
  return '[object Object]'
}

function listText(list: readonly ColumnValue[]): string {
  let text = ''
  for (let i = 0; i < list.length; i++) {
    if (i > 0) text += ','
    const element = list[i]
    if (!isMissing(element)) text += plainText(element)
  }
  return text
}

/** null and absent alike: everything that tests for a missing value uses this. */
export function isMissing(value: ColumnValue): value is null | undefined {
  return value === null || value === undefined
}

/** A record value: a struct, map, Variant object, JSON object or geometry. */
export function isRecord(value: ColumnValue): value is ColumnRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
    && !(value instanceof Date) && !(value instanceof Uint8Array)
}

/**
 * Sets a record field by a name that comes from the file. A plain assignment of "__proto__" would
 * replace the record's prototype instead of adding a field, so that one name is defined directly.
 */
export function setField(record: ColumnRecord, name: string, value: ColumnValue): void {
  if (name === '__proto__') {
    Object.defineProperty(record, name, { value, enumerable: true, writable: true, configurable: true })
  } else {
    record[name] = value
  }
}
