import { describe, expect, it } from 'vitest'
import type { SortKey } from '../index.js'
import { sortsWithColumnLast, sortsWithoutColumn } from './menuSorts.js'

const twoKeys: SortKey[] = [
  { column: 'a', direction: 'asc' },
  { column: 'b', direction: 'desc' },
]

describe('sortsWithColumnLast', () => {
  it.each<[string, string, SortKey['direction'], SortKey[]]>([
    ['moves the first of two keys to the end', 'a', 'asc', [{ column: 'b', direction: 'desc' }, { column: 'a', direction: 'asc' }]],
    ['keeps the last key last with the new direction', 'b', 'asc', [{ column: 'a', direction: 'asc' }, { column: 'b', direction: 'asc' }]],
    ['appends an unsorted column', 'c', 'desc', [...twoKeys, { column: 'c', direction: 'desc' }]],
  ])('%s', (_, column, direction, expected) => {
    expect(sortsWithColumnLast(twoKeys, column, direction)).toEqual(expected)
  })
})

describe('sortsWithoutColumn', () => {
  it.each<[string, SortKey[]]>([
    ['a', [{ column: 'b', direction: 'desc' }]],
    ['c', twoKeys],
  ])('removes only the key of %s', (column, expected) => {
    expect(sortsWithoutColumn(twoKeys, column)).toEqual(expected)
  })
})
