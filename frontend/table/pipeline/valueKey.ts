import { type ColumnValue, isMissing, isRecord, plainText } from '../access/index.js'
import { jsonText } from './jsonText.js'

export const nullKey = '(null)'

/**
 * The text by which the value list, the "in" filter and grouping tell values apart: the plain
 * text, except for lists and records, whose plain texts lose them ("[object Object]", elements
 * joined by commas) and whose JSON text keeps them apart.
 */
export function identityText(value: ColumnValue): string {
  return Array.isArray(value) || isRecord(value) ? jsonText(value) : plainText(value)
}

/**
 * The text that identifies a value for distinct values and grouping: date-times by their UTC
 * ISO text (an invalid one throws, having none), everything else by its identity text.
 */
export function valueKey(value: ColumnValue): string {
  if (isMissing(value)) return nullKey
  if (value instanceof Date) return value.toISOString()
  return identityText(value)
}
