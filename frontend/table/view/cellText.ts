import { type ColumnValue, isMissing, jsonText, plainText } from '../index.js'

/** What a cell shows: "∅" for a missing value, JSON text for nested values, date-times and bytes, else the plain text. */
export function cellText(value: ColumnValue): string {
  if (isMissing(value)) return '∅'
  if (typeof value === 'object') return jsonText(value)
  return plainText(value)
}

/** The most characters a cell or a value label shows of its text. */
export const cellTextLimit = 4000

/** The text cut to `cellTextLimit` characters, an ellipsis marking the cut. */
export function boundedText(text: string): string {
  return text.length > cellTextLimit ? `${text.slice(0, cellTextLimit)}…` : text
}
