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
 * lists. The engine's own string conversion is that form for every kind: shortest round-trip
 * numbers, local-time date text, lists and bytes joined by ",", "[object Object]" for records.
 */
export function plainText(value: ColumnValue): string {
  return String(value)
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
