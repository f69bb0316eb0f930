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

/**
 * The text cut to `cellTextLimit` UTF-16 units, an ellipsis marking the cut; a cut that would split
 * a surrogate pair is made before the pair, so no half character shows.
 */
export function boundedText(text: string): string {
  if (text.length <= cellTextLimit) return text
  // Read from the cut, not the text: a huge text may still be pieces that the engine would first
  // copy into one, where a cut takes only its own characters.
  const head = text.slice(0, cellTextLimit)
  const last = head.charCodeAt(cellTextLimit - 1)
  return `${last >= 0xd800 && last <= 0xdbff ? head.slice(0, cellTextLimit - 1) : head}…`
}
