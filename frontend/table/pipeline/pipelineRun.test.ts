import { describe, expect, it } from 'vitest'
import { countingSource, fileBytes } from '../../../test/bytes.js'
import { fixturePath } from '../../../test/files.js'
import type { ColumnValue } from '../../parquet/columnValue.js'
import { emptyPipeline, type TablePipeline } from './pipeline.js'
import { type ColumnCache, pipelineColumns, runPipeline } from './pipelineRun.js'

// 10,000 rows in 5 row groups: id 0..9999, label "row i" and half i / 2, both null where i mod 7 is 3.
const rowGroupsFile = fixturePath('row-groups.parquet')

function pipelineOf(parts: Partial<TablePipeline>): TablePipeline {
  return { ...emptyPipeline(), ...parts }
}

describe('pipelineColumns', () => {
  it('lists sort, then filter, then every group column, each once', () => {
    expect(pipelineColumns(pipelineOf({
      sorts: [{ column: 'b', direction: 'asc' }, { column: 'a', direction: 'desc' }],
      filters: [{ column: 'a', operator: 'eq', value: 1 }, { column: 'c', operator: 'eq', value: 1 }],
      groups: [{ column: 'd' }, { column: 'b' }, { column: 'e' }],
    }))).toEqual(['b', 'a', 'c', 'd', 'e'])
  })
})

describe('runPipeline', () => {
  const source = () => countingSource(fileBytes(rowGroupsFile))

  it('filters, sorts and groups over whole columns, storing what it read', async () => {
    const cache: ColumnCache = new Map()
    const result = await runPipeline({
      source: source(),
      rowCount: 10_000,
      pipeline: pipelineOf({
        sorts: [{ column: 'id', direction: 'desc' }],
        filters: [{ column: 'id', operator: 'lt', value: 20n }],
        groups: [{ column: 'half' }, { column: 'label' }],
      }),
      columnCache: cache,
      isStale: () => false,
    })
    expect(result?.view).toEqual(Array.from({ length: 20 }, (_, k) => 19 - k))
    // Only the first group column groups; both are read whole.
    expect(result?.groups.map((group) => group.label).slice(0, 4)).toEqual(['0', '0.5', '1', '2'])
    expect(result?.groups.at(-1)).toMatchObject({ label: '(null)', count: 3, expanded: false })
    expect([...cache.keys()]).toEqual(['id', 'half', 'label'])
    expect(cache.get('label')).toHaveLength(10_000)
  })

  it('reads nothing for columns already cached', async () => {
    const cache: ColumnCache = new Map([['id', Array.from({ length: 10_000 }, (_, k) => BigInt(k))]])
    const bytes = source()
    const result = await runPipeline({
      source: bytes, rowCount: 10_000, pipeline: pipelineOf({ sorts: [{ column: 'id', direction: 'desc' }] }), columnCache: cache, isStale: () => false,
    })
    expect(result?.view[0]).toBe(9999)
    expect(bytes.calls).toEqual([])
  })

  it('stores nothing and gives nothing when it goes stale during its read', async () => {
    const cache: ColumnCache = new Map()
    let checks = 0
    const result = await runPipeline({
      source: source(), rowCount: 10_000, pipeline: pipelineOf({ sorts: [{ column: 'label', direction: 'asc' }] }), columnCache: cache,
      isStale: () => ++checks > 2,
    })
    expect(result).toBeUndefined()
    expect(cache.size).toBe(0)
  })

  it.each([
    { rows: 100_000, staleAfter: Infinity, sorted: true },
    { rows: 100_001, staleAfter: Infinity, sorted: true },
    { rows: 100_001, staleAfter: 4, sorted: false },
  ])('sorts $rows rows (stale after $staleAfter tests): sorted $sorted', async ({ rows, staleAfter, sorted }) => {
    const values: ColumnValue[] = Array.from({ length: rows }, (_, k) => (k * 7919) % rows)
    let checks = 0
    const result = await runPipeline({
      source: source(), rowCount: rows, pipeline: pipelineOf({ sorts: [{ column: 'v', direction: 'asc' }] }),
      columnCache: new Map([['v', values]]), isStale: () => ++checks > staleAfter,
    })
    if (!sorted) return expect(result).toBeUndefined()
    expect(result?.view).toHaveLength(rows)
    expect(result?.view.every((row, k) => values[row] === k)).toBe(true)
  })
})
