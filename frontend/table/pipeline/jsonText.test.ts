import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../parquet/columnValue.js'
import { jsonText } from './jsonText.js'

describe('jsonText with a limit', () => {
  const emoji = '\u{1F600}'
  it.each<[string, ColumnValue]>([
    ['a list of numbers', [1, 22, 333, null, 4444]],
    ['a record with a nested list', { name: 'ab"c', list: [1, [2, 3]], none: undefined, n: 2n ** 64n }],
    ['a list of texts with escapes and pairs', ['a\nb', `x${emoji}y${emoji}`, 'ü']],
    ['bytes', new Uint8Array([1, 200, 3, 40])],
    ['a record of dates and nested records', { at: new Date(Date.UTC(2024, 0, 2)), inner: { deep: ['q', { r: 1 }] } }],
  ])('%s: at every limit a prefix of the whole text, whole or longer than the limit', (_name, value) => {
    const whole = jsonText(value)
    for (let limit = 0; limit <= whole.length + 2; limit++) {
      const text = jsonText(value, limit)
      expect(whole.startsWith(text), `limit ${limit}: ${text}`).toBe(true)
      expect(text === whole || text.length > limit, `limit ${limit}: ${text}`).toBe(true)
    }
  })

  it('writes little more than the limit of a value of megabytes', () => {
    const huge = 'x'.repeat(50 * 1024 * 1024)
    const text = jsonText([1, { big: huge }, huge], 4000)
    expect(text.length).toBeLessThan(4010)
    expect(text.startsWith(`[1,{"big":"${'x'.repeat(3980)}`)).toBe(true)
  })
})
