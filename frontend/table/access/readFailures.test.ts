import { describe, expect, it } from 'vitest'
import { loopTurnDue } from '../../../test/loopTurn.js'
import type { RowObject } from './rowReads.js'
import { columnFailure, failureTexts, groupSpans, isolationReadLimit, readIsolatingFailures } from './readFailures.js'

const names = ['a', 'b', 'c', 'd']
// The two rows of one row group that `reads` gives.
const twoRows = { start: 0, end: 2 }
const oneGroup = [0, 2]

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
    const result = await readIsolatingFailures(file.read, names, twoRows, oneGroup)
    expect(file.asked).toEqual(asked)
    expect(result.rows).toHaveLength(2)
    expect(result.rows[0]).toEqual(row)
    expect(result.failures.map(({ start, end }) => [start, end])).toEqual(failed === null ? [] : [[0, 2]])
    expect(failed === null ? null : [...result.failures[0].failure.columns ?? []]).toEqual(failed)
  })

  it('fails whole, with no rows, when every column fails', async () => {
    const file = reads(names)
    expect(await readIsolatingFailures(file.read, names, twoRows, oneGroup)).toEqual({
      rows: [], failures: [{ ...twoRows, failure: { message: 'parquet bad', columns: null } }],
    })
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
    const result = await readIsolatingFailures(read, all, { start: 0, end: 1 }, [0, 1])
    expect(asked.length).toBeLessThanOrEqual(isolationReadLimit + 1)
    // Every failing column is marked; past the limit some readable neighbours may be marked with it.
    const [{ failure }] = result.failures
    const marked = failure.columns === null ? all : [...failure.columns.keys()]
    for (const name of bad) {
      await loopTurnDue()
      expect(marked).toContain(name)
    }
    if (bad.length < all.length) expect(marked.length).toBeLessThan(all.length / 100)
  })

  it('keeps every value when only the whole read failed', async () => {
    const file = reads([], { failWhole: true })
    const result = await readIsolatingFailures(file.read, names, twoRows, oneGroup)
    expect(result).toEqual({ rows: [{ a: 'a0', b: 'b0', c: 'c0', d: 'd0' }, { a: 'a1', b: 'b1', c: 'c1', d: 'd1' }], failures: [] })
  })

  it('names a failure that is no error as the open does', async () => {
    const file = reads(['c'], { failure: 'refused' })
    const { failures } = await readIsolatingFailures(file.read, ['c'], twoRows, oneGroup)
    expect(failures).toEqual([{ ...twoRows, failure: { message: 'Failed to load file', columns: null } }])
    expect(file.asked).toEqual([undefined])
  })
})

describe('groupSpans', () => {
  it.each([
    { window: [0, 10], offsets: [0, 4, 8, 10], spans: [[0, 4], [4, 8], [8, 10]] },
    { window: [5, 7], offsets: [0, 4, 8, 10], spans: [[5, 7]] },
    { window: [3, 9], offsets: [0, 4, 8, 10], spans: [[3, 4], [4, 8], [8, 9]] },
    { window: [8, 20], offsets: [0, 4, 8, 10], spans: [[8, 10], [10, 20]] },
    { window: [0, 3], offsets: [], spans: [[0, 3]] },
  ])('cuts $window at the groups of $offsets', ({ window: [start, end], offsets, spans }) => {
    expect(groupSpans({ start, end }, offsets).map((span) => [span.start, span.end])).toEqual(spans)
  })
})

describe('readIsolatingFailures over several row groups', () => {
  const message = 'parquet damaged chunk'
  /** Rows 0 to 9 in groups [0, 4), [4, 8), [8, 10); a read fails when it asks for a column damaged in a group it touches. */
  function groupReads(damaged: Record<string, number[]>, offsets = [0, 4, 8, 10]) {
    const asked: [readonly string[] | undefined, number, number][] = []
    const read = async (columns: readonly string[] | undefined, { start, end }: { start: number, end: number }): Promise<RowObject[]> => {
      asked.push([columns, start, end])
      const touched = (group: number) => offsets[group] < end && start < offsets[group + 1]
      if ((columns ?? names).some((name) => (damaged[name] ?? []).some(touched))) throw new Error(message)
      return Array.from({ length: end - start }, (_, k) => Object.fromEntries((columns ?? names).map((name) => [name, `${name}${start + k}`])))
    }
    return { read, asked, offsets }
  }
  const whole = (row: number) => Object.fromEntries(names.map((name) => [name, `${name}${row}`]))
  const without = (row: number, ...gone: string[]) => Object.fromEntries(names.filter((name) => !gone.includes(name)).map((name) => [name, `${name}${row}`]))
  const marked = (...columns: string[]) => ({ message, columns: new Map(columns.map((name) => [name, message])) })

  it.each<{ case: string, damaged: Record<string, number[]>, rows: unknown[], failures: unknown[], groupReads: unknown[] }>([
    {
      case: 'one column damaged in the middle group',
      damaged: { b: [1] },
      rows: [0, 5, 9].map((row) => (row === 5 ? without(5, 'b') : whole(row))),
      failures: [[4, 8, marked('b')]],
      groupReads: [[['b'], 0, 4], [['b'], 4, 8], [['b'], 8, 10]],
    },
    {
      case: 'every column damaged in the middle group',
      damaged: Object.fromEntries(names.map((name) => [name, [1]])),
      rows: [whole(0), undefined, whole(9)],
      failures: [[4, 8, { message, columns: null }]],
      groupReads: [[names, 0, 4], [names, 4, 8], [['a', 'b'], 4, 8], [['a'], 4, 8], [['b'], 4, 8], [['c', 'd'], 4, 8], [['c'], 4, 8], [['d'], 4, 8], [names, 8, 10]],
    },
    {
      case: 'two columns, each damaged in another group',
      damaged: { a: [0], d: [2] },
      rows: [without(0, 'a'), whole(5), without(9, 'd')],
      failures: [[0, 4, marked('a')], [8, 10, marked('d')]],
      groupReads: [[['a', 'd'], 0, 4], [['a'], 0, 4], [['d'], 0, 4], [['a', 'd'], 4, 8], [['a', 'd'], 8, 10], [['a'], 8, 10], [['d'], 8, 10]],
    },
  ])('marks only the rows of the group where $case', async ({ damaged, rows, failures, groupReads: expected }) => {
    const file = groupReads(damaged)
    const result = await readIsolatingFailures(file.read, names, { start: 0, end: 10 }, file.offsets)
    expect([0, 5, 9].map((row) => result.rows[row])).toEqual(rows)
    expect(result.failures.map(({ start, end, failure }) => [start, end, failure])).toEqual(failures)
    // After the read of every column and the halves over the whole window, the failed columns group by group.
    const columnReads = file.asked.findIndex(([, start, end]) => start !== 0 || end !== 10)
    expect(file.asked.slice(columnReads)).toEqual(expected)
  })

  it('reads a window inside one group by columns only', async () => {
    const file = groupReads({ b: [1] })
    const result = await readIsolatingFailures(file.read, names, { start: 5, end: 7 }, file.offsets)
    expect(file.asked).toEqual([[undefined, 5, 7], [['a', 'b'], 5, 7], [['a'], 5, 7], [['b'], 5, 7], [['c', 'd'], 5, 7]])
    expect(result.failures).toEqual([{ start: 5, end: 7, failure: marked('b') }])
  })

  it('stops reading groups within its limit, the groups not read keeping the window\'s failure', async () => {
    // 500 groups of one row, column b damaged in every other one.
    const offsets = Array.from({ length: 501 }, (_, k) => k)
    const file = groupReads({ b: offsets.filter((k) => k % 2 === 1) }, offsets)
    const result = await readIsolatingFailures(file.read, names, { start: 0, end: 500 }, offsets)
    expect(file.asked.length).toBeLessThanOrEqual(isolationReadLimit + 1)
    for (let row = 0; row < 500; row++) {
      const failure = result.failures.find(({ start, end }) => row >= start && row < end)?.failure
      if (row % 2 === 1) expect(failure, `row ${row}`).toEqual(marked('b'))
      else if (failure === undefined) expect(result.rows[row]).toEqual(whole(row))
    }
    expect(result.rows[0]).toEqual(whole(0))
    expect(result.failures.at(-1)).toEqual({ start: 499, end: 500, failure: marked('b') })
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
