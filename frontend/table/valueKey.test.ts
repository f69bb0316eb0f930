import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../parquet/columnValue.js'
import { valueKey } from './valueKey.js'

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
    ['a record', { a: 1 }, '[object Object]'],
    ['a list', [1, null, 'x'], '1,,x'],
  ])('%s', (_name, value, key) => {
    expect(valueKey(value)).toBe(key)
  })

  it('fails for an invalid date-time', () => {
    expect(() => valueKey(new Date(NaN))).toThrow()
  })
})
