// A page started under a C locale collates by the POSIX variant of English: the text sort's fast
// paths must hold there too, and agree with that collator.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { random } from '../../../../test/random.js'

const posix = 'en-US-u-va-posix'
const Original = Intl.Collator

type Compare = typeof import('../compare.js') & typeof import('./rowOrder.js')
type Keys = typeof import('./textSortKeys.js')
let compare: Compare
let keys: Keys

beforeAll(async () => {
  // The modules build their collator once, at load, from the default locale.
  class PosixDefault extends Original {
    constructor(locales?: string | string[], options?: Intl.CollatorOptions) {
      super(locales ?? posix, options)
    }
  }
  Intl.Collator = PosixDefault as typeof Intl.Collator
  vi.resetModules()
  compare = { ...await import('../compare.js'), ...await import('./rowOrder.js') }
  keys = await import('./textSortKeys.js')
})

afterAll(() => {
  Intl.Collator = Original
  vi.resetModules()
})

describe('the POSIX variant of English', () => {
  it('keeps the code-unit fast path and derives its ASCII order', () => {
    expect(compare.collator.resolvedOptions().locale).toBe(posix)
    expect(compare.codeUnitOrderHolds).toBe(true)
    expect(keys.asciiCollation()).not.toBeNull()
  })

  it('orders random ASCII texts as the collator does', () => {
    const next = random(7)
    const model = keys.asciiCollation()!
    for (let k = 0; k < 20_000; k++) {
      const text = () => String.fromCharCode(...Array.from({ length: next() % 6 }, () => next() % 128))
      const a = text()
      const b = text()
      const expected = Math.sign(compare.collator.compare(a, b))
      if (Math.sign(keys.compareAscii(model, a, b)) !== expected) {
        expect([a, b, keys.compareAscii(model, a, b)]).toEqual([a, b, expected])
      }
    }
  })

  it.each([['B', 'a'], ['Z', '_'], ['a b', 'a-b'], ['10', '9'], ['a-b', 'ab']])(
    'puts %j before %j through the row comparator, as code units do', (first, second) => {
      const columns = new Map([['text', [second, first]]])
      expect(compare.compareRows([{ column: 'text', direction: 'asc' }], columns, 1, 0)).toBeLessThan(0)
    },
  )
})
