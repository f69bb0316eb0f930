import { describe, expect, it } from 'vitest'
import { emptyPipeline, type TablePipeline } from './pipeline.js'
import {
  filterOf,
  sortDirectionOf,
  sortPriorityOf,
  toggleGroupColumn,
  toggleSortKey,
  withFilter,
  withoutFilter,
} from './pipelineEdits.js'

describe('toggleSortKey', () => {
  it('cycles a column through "asc", "desc" in place, and removed', () => {
    const steps: TablePipeline[] = [emptyPipeline()]
    steps.push(toggleSortKey(steps[0], 'a'))
    steps.push(toggleSortKey(steps[1], 'b'))
    steps.push(toggleSortKey(steps[2], 'a'))
    steps.push(toggleSortKey(steps[3], 'a'))
    expect(steps.map((step) => step.sorts)).toEqual([
      [],
      [{ column: 'a', direction: 'asc' }],
      [{ column: 'a', direction: 'asc' }, { column: 'b', direction: 'asc' }],
      [{ column: 'a', direction: 'desc' }, { column: 'b', direction: 'asc' }],
      [{ column: 'b', direction: 'asc' }],
    ])
    expect(steps[0].sorts).toEqual([])
  })

  it.each([
    { column: 'a', direction: 'desc', priority: 1 },
    { column: 'b', direction: 'asc', priority: 2 },
    { column: 'c', direction: null, priority: null },
  ])('gives $column direction $direction and priority $priority', ({ column, direction, priority }) => {
    const pipeline = toggleSortKey(toggleSortKey(toggleSortKey(emptyPipeline(), 'a'), 'b'), 'a')
    expect(sortDirectionOf(pipeline, column)).toBe(direction)
    expect(sortPriorityOf(pipeline, column)).toBe(priority)
  })
})

describe('filters', () => {
  it('keep one condition per column, the newer one moved to the end', () => {
    let pipeline = withFilter(emptyPipeline(), { column: 'a', operator: 'eq', value: 1 })
    pipeline = withFilter(pipeline, { column: 'b', operator: 'eq', value: 2 })
    pipeline = withFilter(pipeline, { column: 'a', operator: 'gt', value: 3 })
    expect(pipeline.filters).toEqual([
      { column: 'b', operator: 'eq', value: 2 },
      { column: 'a', operator: 'gt', value: 3 },
    ])
    expect(filterOf(pipeline, 'a')?.operator).toBe('gt')
    expect(withoutFilter(pipeline, 'a').filters.map((filter) => filter.column)).toEqual(['b'])
    expect(filterOf(withoutFilter(pipeline, 'a'), 'a')).toBeUndefined()
  })
})

describe('toggleGroupColumn', () => {
  it('appends a column and removes it again', () => {
    const both = toggleGroupColumn(toggleGroupColumn(emptyPipeline(), 'a'), 'b')
    expect(both.groups).toEqual([{ column: 'a' }, { column: 'b' }])
    expect(toggleGroupColumn(both, 'a').groups).toEqual([{ column: 'b' }])
  })
})
