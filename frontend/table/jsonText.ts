import { type ColumnValue, plainText } from '../parquet/columnValue.js'

/**
 * Compact JSON of a value, written by hand because the engine's own writer refuses big integers
 * and would quote dates and lose the order rules of records: big integers unquoted at any
 * depth, non-finite numbers and invalid date-times as null, bytes as an object of positions,
 * record members without a value left out, list items without one written null.
 */
export function jsonText(value: ColumnValue): string {
  if (value === null || value === undefined) return 'null'
  switch (typeof value) {
    case 'string': return JSON.stringify(value)
    case 'boolean': return value ? 'true' : 'false'
    case 'number': return Number.isFinite(value) ? plainText(value) : 'null'
    case 'bigint': return value.toString()
  }
  if (Array.isArray(value)) {
    let text = '['
    for (let i = 0; i < value.length; i++) text += (i > 0 ? ',' : '') + jsonText(value[i])
    return text + ']'
  }
  if (value instanceof Date) {
    return Number.isNaN(value.getTime()) ? 'null' : JSON.stringify(value.toISOString())
  }
  if (value instanceof Uint8Array) {
    let text = '{'
    for (let i = 0; i < value.length; i++) text += `${i > 0 ? ',' : ''}"${i}":${value[i]}`
    return text + '}'
  }
  let text = '{'
  let first = true
  for (const name of Object.keys(value)) {
    const member = value[name]
    if (member === undefined) continue
    text += `${first ? '' : ','}${JSON.stringify(name)}:${jsonText(member)}`
    first = false
  }
  return text + '}'
}
