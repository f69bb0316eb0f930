import { describe, expect, it } from 'vitest'
import type { RowObject } from './rowReads.js'
import { columnFailure, failureTexts, isolationReadLimit, readIsolatingFailures } from './readFailures.js'

const names = ['a', 'b', 'c', 'd']

/** A read of two rows that fails whenever it asks for a failing column (every column when none is named). */
function reads(failing: readonly string[], { failWhole = failing.length > 0, failure = new Error('parquet bad') as unknown } = {}) {
  const asked: (readonly string[] | undefined)[] = []
  const read = async (columns: readonly string[] | undefined): Promise<RowObject[]> => {
    asked.push(columns)
    if (columns === undefined ? failWhole : columns.some((name) => failing.includes(name))) throw failure
    const of = columns ?? names
    return [0, 1].map((r) => Object.fromEntries(of.map((name) => [name, `${name}${r}`])))
  }
  return { read, asked }
}

describe('readIsolatingFailures', () => {
  it.each([
    { case: 'a read that succeeds', failing: [], asked: [undefined], row: { a: 'a0', b: 'b0', c: 'c0', d: 'd0' }, failed: null },
    {
      case: 'one failing column, found in halves',
      failing: ['b'],
      asked: [undefined, ['a', 'b'], ['a'], ['b'], ['c', 'd']],
      row: { a: 'a0', c: 'c0', d: 'd0' },
      failed: [['b', 'parquet bad']],
    },
    {
      case: 'two failing columns',
      failing: ['a', 'd'],
      asked: [undefined, ['a', 'b'], ['a'], ['b'], ['c', 'd'], ['c'], ['d']],
      row: { b: 'b0', c: 'c0' },
      failed: [['a', 'parquet bad'], ['d', 'parquet bad']],
    },
  ])('reads $case', async ({ failing, asked, row, failed }) => {
    const file = reads(failing)
    const result = await readIsolatingFailures(file.read, names)
    expect(file.asked).toEqual(asked)
    expect(result.rows).toHaveLength(2)
    expect(result.rows[0]).toEqual(row)
    expect(result.failure === null ? null : [...result.failure.columns ?? []]).toEqual(failed)
  })

  it('fails whole, with no rows, when every column fails', async () => {
    const file = reads(names)
    expect(await readIsolatingFailures(file.read, names)).toEqual({ rows: [], failure: { message: 'parquet bad', columns: null } })
    expect(file.asked).toHaveLength(7)
  })

  it.each([
    { case: 'every column fails', failing: (all: string[]) => all },
    { case: 'one column fails', failing: (all: string[]) => [all[7_777]] },
    { case: 'two columns fail', failing: (all: string[]) => [all[3], all[9_998]] },
  ])('stops splitting a read of 10,000 columns within its limit where $case', async ({ failing }) => {
    const all = Array.from({ length: 10_000 }, (_, c) => `c${c}`)
    const bad = failing(all)
    const asked: (readonly string[] | undefined)[] = []
    const read = async (columns: readonly string[] | undefined): Promise<RowObject[]> => {
      asked.push(columns)
      if ((columns ?? all).some((name) => bad.includes(name))) throw new Error('parquet bad')
      return [{}]
    }
    const result = await readIsolatingFailures(read, all)
    expect(asked.length).toBeLessThanOrEqual(isolationReadLimit + 1)
    // Every failing column is marked; past the limit some readable neighbours may be marked with it.
    const marked = result.failure?.columns === null ? all : [...result.failure?.columns?.keys() ?? []]
    for (const name of bad) expect(marked).toContain(name)
    if (bad.length < all.length) expect(marked.length).toBeLessThan(all.length / 100)
  })

  it('keeps every value when only the whole read failed', async () => {
    const file = reads([], { failWhole: true })
    const result = await readIsolatingFailures(file.read, names)
    expect(result).toEqual({ rows: [{ a: 'a0', b: 'b0', c: 'c0', d: 'd0' }, { a: 'a1', b: 'b1', c: 'c1', d: 'd1' }], failure: null })
  })

  it('names a failure that is no error as the open does', async () => {
    const file = reads(['c'], { failure: 'refused' })
    const { failure } = await readIsolatingFailures(file.read, ['c'])
    expect(failure).toEqual({ message: 'Failed to load file', columns: null })
    expect(file.asked).toEqual([undefined])
  })
})

describe('a failure as shown', () => {
  const whole = { message: 'parquet unsupported compression codec: ZSTD', columns: null }
  const some = { message: 'parquet interval not supported', columns: new Map([['span', 'parquet interval not supported']]) }
  it.each([
    { failure: whole, column: 'x', cell: whole.message, texts: [whole.message] },
    { failure: some, column: 'span', cell: some.message, texts: ['span: parquet interval not supported'] },
    { failure: some, column: 'id', cell: undefined, texts: ['span: parquet interval not supported'] },
  ])('gives $column the cell text $cell', ({ failure, column, cell, texts }) => {
    expect(columnFailure(failure, column)).toBe(cell)
    expect(failureTexts(failure)).toEqual(texts)
  })
})
