import { type ColumnValue, isMissing, plainText } from '../parquet/columnValue.js'

export const nullKey = '(null)'

/**
 * The text that identifies a value for distinct values and grouping: date-times by their UTC
 * ISO text (an invalid one throws, having none), everything else by its plain text.
 */
export function valueKey(value: ColumnValue): string {
  if (isMissing(value)) return nullKey
  if (value instanceof Date) return value.toISOString()
  return plainText(value)
}
