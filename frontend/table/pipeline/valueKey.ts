import { type ColumnValue, isMissing, isRecord, plainText } from '../access/index.js'
import { jsonText } from './jsonText.js'

export const nullKey = '(null)'
/** The label of an invalid date-time, its plain text: it has no ISO text. */
export const invalidDateKey = 'Invalid Date'

/**
 * Marks that tell a missing value and an invalid date-time apart from every text, the text
 * "null", "(null)" or "Invalid Date" among them, where values are told apart by their texts.
 */
export const missingIdentity: unique symbol = Symbol('missing value')
export const invalidDateIdentity: unique symbol = Symbol('invalid date-time')

/** What tells a value apart from others: a text, or one of the marks above. */
export type ValueIdentity = string | typeof missingIdentity | typeof invalidDateIdentity

const isInvalidDate = (value: ColumnValue): value is Date => value instanceof Date && Number.isNaN(value.getTime())

/**
 * The text by which the value list is searched: the plain text, except for lists and records,
 * whose plain texts lose them ("[object Object]", elements joined by commas) and whose JSON
 * text keeps them apart.
 */
export function identityText(value: ColumnValue): string {
  return Array.isArray(value) || isRecord(value) ? jsonText(value) : plainText(value)
}

/**
 * The identity by which the value list's ticks and the "in" and "not_in" filters tell values
 * apart: the identity text, but a missing value and an invalid date-time by marks of their own.
 */
export function valueIdentity(value: ColumnValue): ValueIdentity {
  if (typeof value === 'string') return value
  if (isMissing(value)) return missingIdentity
  if (isInvalidDate(value)) return invalidDateIdentity
  return identityText(value)
}

/** A value with the given identity, as a filter's list holds it. */
export function valueOfIdentity(identity: ValueIdentity): ColumnValue {
  if (identity === missingIdentity) return null
  if (identity === invalidDateIdentity) return new Date(NaN)
  return identity
}

/**
 * The text that labels a value in groups: "(null)" for a missing value, date-times by their UTC
 * ISO text (an invalid one as "Invalid Date"), everything else by its identity text.
 */
export function valueKey(value: ColumnValue): string {
  if (isMissing(value)) return nullKey
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? invalidDateKey : value.toISOString()
  return identityText(value)
}

/**
 * What tells values apart for distinct values and grouping: the value key, but a missing value
 * and an invalid date-time by marks of their own, so that no text shares their group.
 */
export function distinctKey(value: ColumnValue): ValueIdentity {
  // Texts first: the kind most columns that are grouped or listed hold, keyed as they are.
  if (typeof value === 'string') return value
  return value instanceof Date && !Number.isNaN(value.getTime()) ? value.toISOString() : valueIdentity(value)
}
