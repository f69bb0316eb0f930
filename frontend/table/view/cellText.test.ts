import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../index.js'
import { boundedText, cellText, cellTextLimit } from './cellText.js'

const big = 2n ** 53n + 1n

describe('cellText', () => {
  it.each<[string, ColumnValue, string]>([
    ['null', null, '∅'],
    ['an absent value', undefined, '∅'],
    ['a number', 0.1, '0.1'],
    ['negative zero', -0, '0'],
    ['a big integer', big, '9007199254740993'],
    ['a big integer in a list', [big, 1], '[9007199254740993,1]'],
    ['a big integer deep in a record', { a: [{ b: -big }] }, '{"a":[{"b":-9007199254740993}]}'],
    ['text, as itself', 'say "hi"', 'say "hi"'],
    ['a boolean', false, 'false'],
    ['a timestamp', new Date(Date.UTC(2024, 0, 2, 3, 4, 5, 6)), '"2024-01-02T03:04:05.006Z"'],
    ['a date before year 0', new Date(Date.UTC(-1, 0, 1)), '"-000001-01-01T00:00:00.000Z"'],
    ['a date after year 9999', new Date(Date.UTC(10000, 0, 1)), '"+010000-01-01T00:00:00.000Z"'],
    ['an invalid date-time', new Date(Number.NaN), 'null'],
    ['bytes', new Uint8Array([1, 2, 3]), '{"0":1,"1":2,"2":3}'],
    ['no bytes', new Uint8Array(0), '{}'],
    ['a struct', { name: 'ä', n: 1.5, ok: true, none: null }, '{"name":"ä","n":1.5,"ok":true,"none":null}'],
    ['a struct with an absent member', { a: undefined, b: 2 }, '{"b":2}'],
    ['a list with missing items', [null, undefined, 'x'], '[null,null,"x"]'],
    ['non-finite numbers in a list', [Number.NaN, Infinity, -Infinity], '[null,null,null]'],
    ['a geometry', { type: 'Point', coordinates: [1, 2] }, '{"type":"Point","coordinates":[1,2]}'],
    ['a text with control characters in a list', ['a\n\u0001'], '["a\\n\\u0001"]'],
    ['member names that are not plain', { 'a"b': 1, toString: 2 }, '{"a\\"b":1,"toString":2}'],
  ])('%s', (_name, value, text) => {
    expect(cellText(value)).toBe(text)
  })

  it('keeps a member named __proto__ as a member', () => {
    const record: { [name: string]: ColumnValue } = {}
    Object.defineProperty(record, '__proto__', { value: 1, enumerable: true, writable: true, configurable: true })
    expect(cellText(record)).toBe('{"__proto__":1}')
  })
})

describe('boundedText', () => {
  const a = (n: number) => 'a'.repeat(n)

  it.each<[string, string, string]>([
    ['an empty text', '', ''],
    ['a text at the limit, whole', a(cellTextLimit), a(cellTextLimit)],
    ['a text one past the limit, cut at the limit with an ellipsis', a(cellTextLimit + 1), a(cellTextLimit) + '…'],
    ['fifty megabytes, cut the same way', a(50 * 1024 * 1024), a(cellTextLimit) + '…'],
    ['a pair across the limit, cut before the pair', a(cellTextLimit - 1) + '😀b', a(cellTextLimit - 1) + '…'],
    ['a pair ending at the limit, kept whole', a(cellTextLimit - 2) + '😀b', a(cellTextLimit - 2) + '😀…'],
  ])('%s', (_name, text, shown) => {
    expect(boundedText(text)).toBe(shown)
  })

  it('bounds the JSON text of a nested value', () => {
    const shown = boundedText(cellText({ text: a(cellTextLimit), n: 1 }))
    expect(shown).toBe('{"text":"' + a(cellTextLimit - 9) + '…')
  })
})
