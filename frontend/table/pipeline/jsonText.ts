import { type ColumnValue, plainText } from '../access/index.js'

/**
 * Compact JSON of a value, written by hand because the engine's own writer refuses big integers
 * and would quote dates and lose the order rules of records: big integers unquoted at any
 * depth, non-finite numbers and invalid date-times as null, bytes as an object of positions,
 * record members without a value left out, list items without one written null. With a
 * `limit`, the text stops soon after it passes that length: it is then a prefix of the whole
 * text, longer than `limit`, so that a value of megabytes shown cut costs no text of megabytes.
 */
export function jsonText(value: ColumnValue, limit = Infinity): string {
  if (value === null || value === undefined) return 'null'
  switch (typeof value) {
    case 'string': return stringText(value, limit)
    case 'boolean': return value ? 'true' : 'false'
    case 'number': return Number.isFinite(value) ? plainText(value) : 'null'
    case 'bigint': return value.toString()
  }
  if (Array.isArray(value)) {
    let text = '['
    for (let i = 0; i < value.length; i++) {
      if (text.length > limit) return text
      if (i > 0) text += ','
      text += jsonText(value[i], limit - text.length)
    }
    // Past the limit the last item may have stopped short: no bracket may close it.
    return text.length > limit ? text : text + ']'
  }
  if (value instanceof Date) {
    return Number.isNaN(value.getTime()) ? 'null' : JSON.stringify(value.toISOString())
  }
  if (value instanceof Uint8Array) {
    let text = '{'
    for (let i = 0; i < value.length; i++) {
      if (text.length > limit) return text
      text += `${i > 0 ? ',' : ''}"${i}":${value[i]}`
    }
    return text.length > limit ? text : text + '}'
  }
  let text = '{'
  let first = true
  for (const name of Object.keys(value)) {
    const member = value[name]
    if (member === undefined) continue
    if (text.length > limit) return text
    text += `${first ? '' : ','}${JSON.stringify(name)}:`
    text += jsonText(member, limit - text.length)
    first = false
  }
  return text.length > limit ? text : text + '}'
}

/** A JSON string; past `limit` characters only its start, open at the end, a surrogate pair kept whole. */
function stringText(value: string, limit: number): string {
  if (value.length <= limit) return JSON.stringify(value)
  let end = Math.max(0, limit) + 1
  const last = value.charCodeAt(end - 1)
  if (last >= 0xd800 && last <= 0xdbff) end++
  return JSON.stringify(value.slice(0, end)).slice(0, -1)
}
