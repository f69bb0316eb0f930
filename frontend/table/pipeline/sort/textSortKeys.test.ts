import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../../parquet/columnValue.js'
import { loopTurn } from '../../../../test/loopTurn.js'
import { random } from '../../../../test/random.js'
import { collator } from '../compare.js'
import { asciiCollation, compareAscii, isAscii, prepareTextKeys, textKeyStepRows, textKeys } from './textSortKeys.js'

const sign = (n: number) => Math.sign(n) + 0

/** Random texts over an alphabet, short enough that pairs often share prefixes. */
function texts(seed: number, count: number, alphabet: string, maxLength: number): string[] {
  const next = random(seed)
  return Array.from({ length: count }, () => {
    let text = ''
    for (let n = next() % (maxLength + 1); n > 0; n--) text += alphabet[next() % alphabet.length]
    return text
  })
}

const allAscii = Array.from({ length: 128 }, (_, c) => String.fromCharCode(c)).join('')

describe('asciiCollation', () => {
  const model = asciiCollation()

  it('is derived under the default collation of this process', () => {
    expect(model).not.toBeNull()
  })

  it.each<[string, string, string, number]>([
    ['case after the letter', 'a', 'A', -1],
    ['case where the letters tie', 'Ab', 'ab', 1],
    ['case decided left to right', 'aB', 'Ab', -1],
    ['primary before case', 'B', 'ab', 1],
    ['an ignorable control', 'a\u0001b', 'ab', 0],
    ['delete is ignorable', 'x\u007f', 'x', 0],
    ['a tab is not', 'a\tb', 'ab', -1],
    ['punctuation before digits', '-1', '1', -1],
    ['digits as characters', '10', '9', -1],
    ['a prefix first', 'ab', 'abc', -1],
    ['underscore before hyphen', '_', '-', -1],
    ['equal texts', 'same', 'same', 0],
  ])('orders %s as the collator does', (_name, a, b, expected) => {
    expect(sign(collator.compare(a, b))).toBe(expected)
    expect(sign(compareAscii(model!, a, b))).toBe(expected)
    expect(sign(compareAscii(model!, b, a))).toBe(-expected + 0)
  })

  it.each<[string, string, number]>([
    ['all of ASCII', allAscii, 8],
    ['case, ignorables, white space and punctuation', 'aAbB \t\n\u0000\u0001\u001f\u007f-_.,\'"0', 6],
    ['one letter in both cases and an ignorable', 'eE\u0002', 5],
  ])('agrees with the collator on random pairs over %s', (_name, alphabet, maxLength) => {
    const a = texts(11, 40_000, alphabet, maxLength)
    const b = texts(12, 40_000, alphabet, maxLength)
    for (let k = 0; k < a.length; k++) {
      if (sign(compareAscii(model!, a[k], b[k])) !== sign(collator.compare(a[k], b[k]))) {
        expect([a[k], b[k], compareAscii(model!, a[k], b[k])]).toEqual([a[k], b[k], collator.compare(a[k], b[k])])
      }
    }
  })

  it.each<[string, boolean]>([['plain', true], ['\u007f', true], ['é', false], ['\u0080', false], ['😀', false]])(
    'counts %j as ASCII: %s',
    (text, ascii) => expect(isAscii(text)).toBe(ascii),
  )
})

describe('textKeys', () => {
  // Rows 1 and 3 of each column lie between the sampled ones: a pass finds that they leave the prefix.
  it.each<[string, ColumnValue[]]>([
    ['a shared prefix', texts(5, 3_000, 'aAbB0 -_\u0001', 10).map((text) => `user-${text}`)],
    ['a prefix that a few texts leave', texts(6, 3_000, 'ab0-', 10).map((text, r) => (r === 1 ? 'us' : r === 3 ? 'usEr' : `user-${text}`))],
    ['a prefix that only the case of a sample meets', texts(7, 3_000, 'ab0-', 10).map((text, r) => `${r === 0 ? 'USER' : 'user'}-${text}`)],
    ['a prefix with ignorables and other texts beside it', texts(8, 3_000, 'ab\u0001', 10).map((text, r) => (r === 1 ? 'é' : r === 3 ? null : `u\u0001ser-${text}`))],
  ])('orders texts of different keys as the collator does, over %s', (_name, values) => {
    const { keys, complete } = textKeys(values)!
    const rows = values.map((_, r) => r).filter((r) => typeof values[r] === 'string' && isAscii(values[r] as string))
    rows.sort((i, j) => keys[i] - keys[j])
    for (let k = 1; k < rows.length; k++) {
      const [a, b] = [values[rows[k - 1]] as string, values[rows[k]] as string]
      const order = sign(collator.compare(a, b))
      if (keys[rows[k - 1]] !== keys[rows[k]]) expect([a, b, order]).toEqual([a, b, -1])
      else if (complete[rows[k - 1]] === 1 && complete[rows[k]] === 1) expect([a, b, order]).toEqual([a, b, 0])
    }
  })

  it('keys missing values as +Infinity and other values as NaN', () => {
    const { keys, complete } = textKeys(['b', null, 'é', 3, undefined, 'a'])!
    expect([...keys].map((key) => (Number.isNaN(key) ? 'none' : key === Infinity ? 'missing' : 'key')))
      .toEqual(['key', 'missing', 'none', 'none', 'missing', 'key'])
    expect(complete[0]).toBe(1)
  })

  it('marks as incomplete the texts whose key leaves out a case or a tail', () => {
    const { complete } = textKeys(['abc', 'Abc', 'abc'.repeat(20), 'ab\u0001c'])!
    expect([...complete]).toEqual([1, 0, 0, 1])
  })

  it('gives none for a column without ASCII texts', () => {
    expect(textKeys(['é', 1, null])).toBeNull()
  })
})

describe('prepareTextKeys', () => {
  const column = () => texts(11, textKeyStepRows + 7, 'abcXYZ -', 12)

  it('makes in steps the keys that textKeys makes at once, and keeps them', async () => {
    const values = column()
    const expected = textKeys(column())
    await prepareTextKeys(values, () => false)
    const kept = textKeys(values)
    await loopTurn()
    expect(kept).toEqual(expected)
    await prepareTextKeys(values, () => false)
    expect(textKeys(values)).toBe(kept)
  })

  it('stops at the first step once its run is stale and keeps nothing half made', async () => {
    const values = column()
    let tests = 0
    await prepareTextKeys(values, () => ++tests > 0)
    expect(tests).toBe(1)
    const made = textKeys(values)
    expect(made?.keys.length).toBe(values.length)
    await loopTurn()
    const fresh = textKeys(column())
    await loopTurn()
    expect(made).toEqual(fresh)
  })
})
