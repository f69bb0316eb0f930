import { describe, expect, it } from 'vitest'
import type { ColumnValue } from '../../parquet/columnValue.js'
import type { AsyncBuffer } from '../../parquet/source.js'
import type { FileMetaData, SchemaElement } from '../../parquet/types.js'
import { type ColumnReadRequest, type RowReadRequest, readColumnsByGroup, readWindowRows } from './rowReads.js'

const file: AsyncBuffer = { byteLength: 0, slice: () => new ArrayBuffer(0) }

/** A file of top-level columns in memory, cut into row groups of the given sizes. */
function storedFile(columns: Record<string, ColumnValue[]>, groupSizes: number[]) {
  const names = Object.keys(columns)
  const schema: SchemaElement[] = [{ name: 'root', num_children: names.length }]
  for (const name of names) schema.push({ name, type: 'INT32', repetition_type: 'OPTIONAL' })
  const total = groupSizes.reduce((sum, size) => sum + size, 0)
  const metadata: FileMetaData = {
    schema,
    num_rows: BigInt(total),
    row_groups: groupSizes.map((size) => ({ columns: [], num_rows: BigInt(size) })),
    metadata_length: 0,
  }
  const requests: RowReadRequest[] = []
  const events: string[] = []
  /** The stand-in row reader: rows [rowStart, rowEnd) of the asked columns, absent for unknown names. */
  const readRows = async (request: RowReadRequest) => {
    requests.push({ ...request })
    events.push(`read ${request.rowStart}`)
    await Promise.resolve()
    const wanted = request.columns ?? names
    const end = Math.min(request.rowEnd ?? total, total)
    const rows: ColumnValue[][] = []
    for (let row = request.rowStart; row < end; row++) rows.push(wanted.map((name) => columns[name]?.[row]))
    request.onComplete(rows)
  }
  const columnRequests: Omit<ColumnReadRequest, 'lists'>[] = []
  /** The stand-in column reader: rows [rowStart, rowEnd) of the asked columns into the lists, absent for unknown names. */
  const readColumns = async (request: ColumnReadRequest) => {
    const { lists, ...rest } = request
    columnRequests.push({ ...rest })
    events.push(`read ${request.rowStart}`)
    await Promise.resolve()
    const end = Math.min(request.rowEnd, total)
    request.columns.forEach((name, k) => {
      for (let row = request.rowStart; row < end; row++) lists[k][request.listOffset + row - request.rowStart] = columns[name]?.[row]
    })
    return Math.max(end - request.rowStart, 0)
  }
  return { metadata, readRows, requests, readColumns, columnRequests, events }
}

const numbers = { a: [0, 1, 2, 3, 4], b: ['v0', 'v1', 'v2', 'v3', 'v4'] }

describe('readWindowRows', () => {
  it('passes exactly the file, metadata, start and receiver when given no options', async () => {
    const stored = storedFile(numbers, [3, 2])
    const window = await readWindowRows(stored.readRows, file, stored.metadata, {})
    expect(Object.keys(stored.requests[0]).sort()).toEqual(['file', 'metadata', 'onComplete', 'rowStart'])
    expect(stored.requests[0]).toMatchObject({ file, metadata: stored.metadata, rowStart: 0 })
    expect(window.rows).toEqual(numbers.a.map((a, k) => ({ a, b: numbers.b[k] })))
    expect(window.metadata).toMatchObject({ rowCount: 5, rowGroupOffsets: [0, 3, 5] })
  })

  it('passes the columns and the end of the window', async () => {
    const stored = storedFile(numbers, [5])
    const window = await readWindowRows(stored.readRows, file, stored.metadata, { columns: ['b'], offset: 1, limit: 2 })
    expect(stored.requests[0]).toMatchObject({ columns: ['b'], rowStart: 1, rowEnd: 3 })
    expect(window.rows).toEqual([{ b: 'v1' }, { b: 'v2' }])
  })

  it.each<[string, { offset?: number, limit?: number }, number[]]>([
    ['limit 0', { offset: 2, limit: 0 }, []],
    ['an offset past the end', { offset: 9, limit: 5 }, []],
    ['no limit', { offset: 3 }, [3, 4]],
    ['a window past the end', { offset: 4, limit: 10 }, [4]],
  ])('gives the rows that exist for %s', async (_name, options, expected) => {
    const stored = storedFile(numbers, [2, 3])
    const window = await readWindowRows(stored.readRows, file, stored.metadata, options)
    expect(window.rows.map((row) => row.a)).toEqual(expected)
  })

  it('keys every asked name, absent where the read gave no value', async () => {
    const stored = storedFile(numbers, [5])
    const window = await readWindowRows(stored.readRows, file, stored.metadata, { columns: ['nope', 'a'], limit: 1 })
    expect(window.rows).toEqual([{ nope: undefined, a: 0 }])
    expect('nope' in window.rows[0]).toBe(true)
  })

  it('keeps nested values and a column named __proto__ as fields', async () => {
    const point = { x: 1, y: 2 }
    const stored = storedFile(Object.fromEntries([['point', [point]], ['__proto__', [7]]]), [1])
    const window = await readWindowRows(stored.readRows, file, stored.metadata, {})
    expect(window.rows[0].point).toBe(point)
    expect(Object.keys(window.rows[0])).toEqual(['point', '__proto__'])
    expect(Object.getPrototypeOf(window.rows[0])).toBe(Object.prototype)
  })

  it('fails as the reader fails', async () => {
    const failure = new Error('parquet unsupported compression codec: LZO')
    const stored = storedFile(numbers, [5])
    await expect(readWindowRows(() => Promise.reject(failure), file, stored.metadata, {})).rejects.toBe(failure)
  })
})

describe('readColumnsByGroup', () => {
  it('reads one row group per call, naming the columns, and yields after each', async () => {
    const stored = storedFile(numbers, [2, 0, 3])
    setTimeout(() => stored.events.push('timer'), 0)
    const columns = await readColumnsByGroup(stored.readColumns, file, stored.metadata, ['b', 'a'])
    expect(stored.columnRequests.map(({ columns, rowStart, rowEnd, listOffset }) => [columns, rowStart, rowEnd, listOffset])).toEqual([
      [['b', 'a'], 0, 2, 0],
      [['b', 'a'], 2, 2, 2],
      [['b', 'a'], 2, 5, 2],
    ])
    expect(Object.keys(stored.columnRequests[0]).sort()).toEqual(['columns', 'file', 'listOffset', 'metadata', 'readOrder', 'rowEnd', 'rowStart'])
    // Every row group's call is one read, whose large pages then keep their place behind later reads.
    expect(new Set(stored.columnRequests.map((request) => request.readOrder)).size).toBe(1)
    expect(stored.events).toEqual(['read 0', 'timer', 'read 2', 'read 2'])
    expect([...columns.keys()]).toEqual(['b', 'a'])
    expect(columns.get('a')).toEqual(numbers.a)
    expect(columns.get('b')).toEqual(numbers.b)
  })

  it.each<[string, number, number[]]>([
    ['at once', 0, []],
    ['after the first group', 1, [0, 1]],
    ['never', 99, [0, 1, 2, 3, 4]],
  ])('stops before a row group when cancelled %s', async (_name, groupsRead, expected) => {
    const stored = storedFile(numbers, [2, 3])
    let tests = 0
    const columns = await readColumnsByGroup(stored.readColumns, file, stored.metadata, ['a'], () => tests++ >= groupsRead)
    expect(columns.get('a')).toEqual(expected)
    expect(stored.columnRequests).toHaveLength(Math.min(groupsRead, 2))
  })

  it('gives one absent value per row for a name that is no column', async () => {
    const stored = storedFile(numbers, [2, 3])
    const columns = await readColumnsByGroup(stored.readColumns, file, stored.metadata, ['gone'])
    expect(columns.get('gone')).toEqual([undefined, undefined, undefined, undefined, undefined])
  })

  it('gives empty lists for a file without row groups', async () => {
    const stored = storedFile(numbers, [])
    const columns = await readColumnsByGroup(stored.readColumns, file, stored.metadata, ['a', 'b'])
    expect(stored.columnRequests).toEqual([])
    expect([...columns]).toEqual([['a', []], ['b', []]])
  })

  it('fills a name asked twice once', async () => {
    const stored = storedFile(numbers, [5])
    const columns = await readColumnsByGroup(stored.readColumns, file, stored.metadata, ['a', 'a'])
    expect(stored.columnRequests[0].columns).toEqual(['a'])
    expect(columns.get('a')).toEqual(numbers.a)
  })

  it('writes every group into the lists made once at the row groups\' count, and hands those back', async () => {
    const stored = storedFile(numbers, [2, 3])
    const seen: ColumnReadRequest['lists'][] = []
    const lengths: number[] = []
    const readColumns = (request: ColumnReadRequest) => {
      seen.push(request.lists)
      lengths.push(request.lists[0].length)
      return stored.readColumns(request)
    }
    const columns = await readColumnsByGroup(readColumns, file, stored.metadata, ['a', 'b'])
    expect(seen[1]).toBe(seen[0])
    expect(lengths).toEqual([5, 5])
    expect(columns.get('a')).toBe(seen[0][0])
    expect(columns.get('b')).toBe(seen[0][1])
  })

  it('keeps only the rows the reads wrote when the pages give fewer than the footer counts', async () => {
    const stored = storedFile(numbers, [2, 3])
    const readColumns = async (request: ColumnReadRequest) => Math.min(await stored.readColumns(request), 1)
    const columns = await readColumnsByGroup(readColumns, file, stored.metadata, ['a'])
    expect(columns.get('a')).toEqual([0, 2])
    expect(columns.get('a')).toHaveLength(2)
  })

  it('fails whole when a later row group fails', async () => {
    const stored = storedFile(numbers, [2, 3])
    const failure = new Error('parquet column data not assembled')
    const readColumns = (request: ColumnReadRequest) => (request.rowStart > 0 ? Promise.reject(failure) : stored.readColumns(request))
    await expect(readColumnsByGroup(readColumns, file, stored.metadata, ['a'])).rejects.toBe(failure)
  })
})
