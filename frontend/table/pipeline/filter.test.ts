import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../parquet/columnValue.js'
import { filterRowIndices, matchesFilter } from './filter.js'
import type { ColumnTable, FilterCondition } from './pipeline.js'

const when = (operator: string, value: ColumnValue): FilterCondition => ({ column: 'c', operator, value })

describe('matchesFilter', () => {
  const date = new Date(0)
  const list = [1, 2]
  it.each<[string, ColumnValue, FilterCondition, boolean]>([
    ['is_null on null', null, when('is_null', null), true],
    ['is_null on absent', undefined, when('is_null', null), true],
    ['is_null on zero', 0, when('is_null', null), false],
    ['is_not_null on empty text', '', when('is_not_null', null), true],
    ['is_not_null on absent', undefined, when('is_not_null', null), false],
    ['eq on equal numbers', 1, when('eq', 1), true],
    ['eq of negative zero and zero', -0, when('eq', 0), true],
    ['eq of NaN and NaN', NaN, when('eq', NaN), false],
    ['eq of a number and a big integer', 1, when('eq', 1n), false],
    ['eq of a number and a text', 1, when('eq', '1'), false],
    ['eq of big integers', 5n, when('eq', 5n), true],
    ['eq of null and absent', null, when('eq', undefined), false],
    ['eq of absent and absent', undefined, when('eq', undefined), true],
    ['eq of equal date-times that are different objects', new Date(0), when('eq', date), false],
    ['eq of the same date-time object', date, when('eq', date), true],
    ['eq of equal lists that are different objects', [1, 2], when('eq', list), false],
    ['neq of a number and a text', 1, when('neq', '1'), true],
    ['neq of NaN and NaN', NaN, when('neq', NaN), true],
    ['gt passes nulls, which sort after everything', null, when('gt', 5), true],
    ['gt on a smaller number', 4, when('gt', 5), false],
    ['gte on an equal number', 5, when('gte', 5), true],
    ['gt passes NaN, which sorts after every number', NaN, when('gt', 5), true],
    ['lt on NaN', NaN, when('lt', Infinity), false],
    ['lt with a null value passes a value', 'x', when('lt', null), true],
    ['lt with a null value on null', null, when('lt', null), false],
    ['lte on null against null', null, when('lte', undefined), true],
    ['lt on texts by characters', '10', when('lt', '9'), true],
    ['gt of big integers', 10n, when('gt', 9n), true],
    ['contains, ignoring case', 'Hello World', when('contains', 'WORLD'), true],
    ['contains on a number', 12345, when('contains', '234'), true],
    ['contains "nul" passes null', null, when('contains', 'nul'), true],
    ['contains "undef" passes absent', undefined, when('contains', 'undef'), true],
    ['contains of empty text', 'anything', when('contains', ''), true],
    ['contains of beyond-ASCII case', 'ÉCOLE', when('contains', 'éc'), true],
    ['not_contains', 'abc', when('not_contains', 'b'), false],
    ['not_contains on a miss', 'abc', when('not_contains', 'z'), true],
    ['in by plain text', 1, when('in', ['1', '2']), true],
    ['in on a miss', 3, when('in', ['1', '2']), false],
    ['in not matching null by the text null', null, when('in', ['null']), false],
    ['in matching null by a null', null, when('in', [null]), true],
    ['in matching absent by a null', undefined, when('in', [null]), true],
    ['in not matching the text null by a null', 'null', when('in', [null]), false],
    ['in not matching the text (null) by a null', '(null)', when('in', [null]), false],
    ['in matching the text null by its text', 'null', when('in', ['null']), true],
    ['in matching an invalid date-time by one', new Date(NaN), when('in', [new Date(NaN)]), true],
    ['in not matching an invalid date-time by its plain text', new Date(NaN), when('in', ['Invalid Date']), false],
    ['in not matching the text Invalid Date by an invalid date-time', 'Invalid Date', when('in', [new Date(NaN)]), false],
    ['in with a value that is not a list', '1', when('in', '1'), false],
    ['in with bytes as the value', 1, when('in', new Uint8Array([1])), false],
    ['in matching a struct by its JSON text', { a: 1, b: 'x' }, when('in', ['{"a":1,"b":"x"}']), true],
    ['in leaving out another struct', { a: 2, b: 'x' }, when('in', ['{"a":1,"b":"x"}']), false],
    ['in not matching a struct by its plain text', { a: 1 }, when('in', ['[object Object]']), false],
    ['in matching a list by its JSON text', [null, 103], when('in', ['[null,103]']), true],
    ['in not matching a list by its plain text', [null, 103], when('in', [',103']), false],
    ['in matching a date-time by its plain text', date, when('in', [String(date)]), true],
    ['not_in on a value not in the list', 3, when('not_in', ['1', '2']), true],
    ['not_in on a value in the list', 2, when('not_in', ['1', '2']), false],
    ['not_in keeping null when the text null is named', null, when('not_in', ['null']), true],
    ['not_in on null, by a null', null, when('not_in', [null]), false],
    ['not_in keeping the text null when a null is named', 'null', when('not_in', [null]), true],
    ['not_in leaving out a struct by its JSON text', { a: 1 }, when('not_in', ['{"a":1}']), false],
    ['not_in keeping another struct', { a: 2 }, when('not_in', ['{"a":1}']), true],
    ['not_in with a value that is not a list', '1', when('not_in', '1'), true],
    ['an unknown operator', null, when('like', 'x'), true],
  ])('%s', (_name, cell, condition, passes) => {
    expect(matchesFilter(cell, condition)).toBe(passes)
  })
})

describe('filterRowIndices', () => {
  const columns: ColumnTable = new Map<string, ColumnValue[]>([
    ['n', [1, null, 3, 4, 5]],
    ['t', ['a', 'b', 'a', 'b', 'a']],
  ])

  it('gives none for no filters', () => {
    expect(filterRowIndices(5, [], columns)).toBeUndefined()
  })

  it.each<[string, FilterCondition[], number[]]>([
    ['one filter', [{ column: 'n', operator: 'gt', value: 2 }], [1, 2, 3, 4]],
    [
      'every filter must pass',
      [
        { column: 'n', operator: 'gt', value: 2 },
        { column: 't', operator: 'eq', value: 'a' },
      ],
      [2, 4],
    ],
    [
      'a filter on a column without a list is passed over',
      [
        { column: 'gone', operator: 'eq', value: 'x' },
        { column: 't', operator: 'eq', value: 'b' },
      ],
      [1, 3],
    ],
    ['only filters without lists keep every row', [{ column: 'gone', operator: 'is_null', value: null }], [0, 1, 2, 3, 4]],
    ['no row passes', [{ column: 't', operator: 'eq', value: 'c' }], []],
  ])('%s', (_name, filters, expected) => {
    expect(filterRowIndices(5, filters, columns)).toEqual(expected)
  })

  it('keeps, with not_in, exactly the rows whose value is not one of those named', () => {
    const codes: ColumnValue[] = Array.from({ length: 20_000 }, (_, r) => (r % 97 === 0 ? null : r % 997))
    const unticked = ['15', null, '996']
    const kept = filterRowIndices(codes.length, [{ column: 'code', operator: 'not_in', value: unticked }], new Map([['code', codes]]))
    const expected = codes.flatMap((value, r) => (value === null || value === 15 || value === 996 ? [] : [r]))
    expect(kept).toEqual(expected)
  })

  it('reads rows beyond a short list as absent', () => {
    expect(filterRowIndices(7, [{ column: 'n', operator: 'is_null', value: null }], columns)).toEqual([1, 5, 6])
  })
})
