import { describe, expect, it } from 'vitest'
import { type ColumnValue, isMissing, plainText } from './columnValue.js'

describe('plainText', () => {
  it.each<[string, ColumnValue, string]>([
    ['null', null, 'null'],
    ['absent', undefined, 'undefined'],
    ['true', true, 'true'],
    ['a whole number', 42, '42'],
    ['a fraction', 0.1 + 0.2, '0.30000000000000004'],
    ['negative zero', -0, '0'],
    ['NaN', NaN, 'NaN'],
    ['minus infinity', -Infinity, '-Infinity'],
    ['a large number', 1e21, '1e+21'],
    ['a small number', 1.5e-7, '1.5e-7'],
    ['a negative big integer', -12345678901234567890n, '-12345678901234567890'],
    ['text', 'héllo', 'héllo'],
    ['an invalid date-time', new Date(NaN), 'Invalid Date'],
    ['bytes', new Uint8Array([0, 7, 255]), '0,7,255'],
    ['a list with missing elements', [1, null, undefined, 'x'], '1,,,x'],
    ['nested lists', [[1, 2], [3]], '1,2,3'],
    ['a record', { a: 1 }, '[object Object]'],
    ['a record with a toString field', { toString: 1, valueOf: 'x' }, '[object Object]'],
    ['a list holding such a record', [{ toString: null }, 2], '[object Object],2'],
    ['a record without a prototype', Object.create(null) as ColumnValue, '[object Object]'],
  ])('%s', (_name, value, text) => {
    expect(plainText(value)).toBe(text)
  })

  it('writes a date-time as the local time text', () => {
    const date = new Date(Date.UTC(2024, 0, 2, 3, 4, 5, 678))
    expect(plainText(date)).toBe(String(date))
    expect(plainText(date)).toMatch(/^Tue Jan 0[12] 2024 \d\d:\d\d:\d\d GMT[+-]\d{4} \(.+\)$/)
  })
})

describe('isMissing', () => {
  it.each<[ColumnValue, boolean]>([
    [null, true],
    [undefined, true],
    [0, false],
    ['', false],
    [false, false],
  ])('%s → %s', (value, missing) => {
    expect(isMissing(value)).toBe(missing)
  })
})
