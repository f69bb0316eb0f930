import { type ColumnValue, isMissing, jsonText, plainText } from '../index.js'

/** What a cell shows: "∅" for a missing value, JSON text for nested values, date-times and bytes, else the plain text. */
export function cellText(value: ColumnValue, limit = Infinity): string {
  if (isMissing(value)) return '∅'
  // A limit lets a huge nested value stop its JSON text soon after the part that is shown.
  if (typeof value === 'object') return jsonText(value, limit)
  return plainText(value)
}

/** The most characters a cell or a value label shows of its text. */
export const cellTextLimit = 4000

/** The text cut to `cellTextLimit` characters, an ellipsis marking the cut. */
export function boundedText(text: string): string {
  return text.length > cellTextLimit ? `${text.slice(0, cellTextLimit)}…` : text
}
