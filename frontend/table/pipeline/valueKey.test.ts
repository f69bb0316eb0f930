import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../parquet/columnValue.js'
import { distinctKey, identityText, valueIdentity, valueKey, valueOfIdentity } from './valueKey.js'

describe('valueKey', () => {
  it.each<[string, ColumnValue, string]>([
    ['null', null, '(null)'],
    ['absent', undefined, '(null)'],
    ['a number', 1, '1'],
    ['a text', '1', '1'],
    ['a big integer', -3n, '-3'],
    ['a date-time', new Date(Date.UTC(2024, 1, 29, 23, 59, 59, 5)), '2024-02-29T23:59:59.005Z'],
    ['a date-time before year 0', new Date(Date.UTC(-1, 0, 1)), '-000001-01-01T00:00:00.000Z'],
    ['a date-time after year 9999', new Date(Date.UTC(10000, 0, 1)), '+010000-01-01T00:00:00.000Z'],
    ['a record, by its JSON text', { a: 1, b: [2n] }, '{"a":1,"b":[2]}'],
    ['a list, by its JSON text', [1, null, 'x'], '[1,null,"x"]'],
    ['a geometry, by its JSON text', { type: 'Point', coordinates: [1, 2] }, '{"type":"Point","coordinates":[1,2]}'],
    ['bytes, by their plain text', new Uint8Array([1, 23]), '1,23'],
  ])('%s', (_name, value, key) => {
    expect(valueKey(value)).toBe(key)
  })

  it.each<[string, ColumnValue, string]>([
    ['null', null, 'null'],
    ['absent', undefined, 'undefined'],
    ['a text', 'a b', 'a b'],
    ['a number', -0, '0'],
    ['a date-time, by its plain text', new Date(0), String(new Date(0))],
    ['a list with an empty text and a null', ['', null], '["",null]'],
    ['a struct', { x: { y: 1 } }, '{"x":{"y":1}}'],
  ])('gives the identity text of %s', (_name, value, text) => {
    expect(identityText(value)).toBe(text)
  })

  it('labels an invalid date-time "Invalid Date"', () => {
    expect(valueKey(new Date(NaN))).toBe('Invalid Date')
  })

  it.each<[string, ColumnValue, ColumnValue]>([
    ['null and the text null', null, 'null'],
    ['null and the text (null)', null, '(null)'],
    ['absent and the text undefined', undefined, 'undefined'],
    ['an invalid date-time and its plain text', new Date(NaN), 'Invalid Date'],
  ])('tells %s apart, for distinct values and for filters', (_name, value, text) => {
    expect(distinctKey(value)).not.toBe(distinctKey(text))
    expect(valueIdentity(value)).not.toBe(valueIdentity(text))
    expect(valueIdentity(valueOfIdentity(valueIdentity(value)))).toBe(valueIdentity(value))
  })

  it('tells null and absent alike', () => {
    expect(distinctKey(null)).toBe(distinctKey(undefined))
    expect(valueIdentity(null)).toBe(valueIdentity(undefined))
  })
})
