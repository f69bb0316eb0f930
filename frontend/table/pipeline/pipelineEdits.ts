import type { FilterCondition, GroupColumn, SortDirection, SortKey, TablePipeline } from './pipeline.js'

// The edits of the table data's pipeline operations: each builds a new record from the one given
// and leaves that one as it was.

/** The header-click cycle: absent → "asc" at the lowest priority → "desc" in place → removed. */
export function toggleSortKey(pipeline: TablePipeline, column: string): TablePipeline {
  const at = pipeline.sorts.findIndex((key) => key.column === column)
  if (at === -1) return { ...pipeline, sorts: [...pipeline.sorts, { column, direction: 'asc' }] }
  if (pipeline.sorts[at].direction === 'asc') {
    const sorts = pipeline.sorts.slice()
    sorts[at] = { column, direction: 'desc' }
    return { ...pipeline, sorts }
  }
  return { ...pipeline, sorts: pipeline.sorts.filter((_, k) => k !== at) }
}

export function withSorts(pipeline: TablePipeline, sorts: readonly SortKey[]): TablePipeline {
  return { ...pipeline, sorts: [...sorts] }
}

/** Replaces any filter on the condition's column; the condition goes to the end. */
export function withFilter(pipeline: TablePipeline, condition: FilterCondition): TablePipeline {
  const others = pipeline.filters.filter((filter) => filter.column !== condition.column)
  return { ...pipeline, filters: [...others, condition] }
}

export function withoutFilter(pipeline: TablePipeline, column: string): TablePipeline {
  return { ...pipeline, filters: pipeline.filters.filter((filter) => filter.column !== column) }
}

export function withFilters(pipeline: TablePipeline, filters: readonly FilterCondition[]): TablePipeline {
  return { ...pipeline, filters: [...filters] }
}

export function withGroups(pipeline: TablePipeline, groups: readonly GroupColumn[]): TablePipeline {
  return { ...pipeline, groups: [...groups] }
}

/** Removes the column's group column when there is one, else appends it. */
export function toggleGroupColumn(pipeline: TablePipeline, column: string): TablePipeline {
  const present = pipeline.groups.some((group) => group.column === column)
  const groups = present ? pipeline.groups.filter((group) => group.column !== column) : [...pipeline.groups, { column }]
  return { ...pipeline, groups }
}

export function sortDirectionOf(pipeline: TablePipeline, column: string): SortDirection | null {
  return pipeline.sorts.find((key) => key.column === column)?.direction ?? null
}

/** The column's 1-based place in the sort list, or null. */
export function sortPriorityOf(pipeline: TablePipeline, column: string): number | null {
  const at = pipeline.sorts.findIndex((key) => key.column === column)
  return at === -1 ? null : at + 1
}

export function filterOf(pipeline: TablePipeline, column: string): FilterCondition | undefined {
  return pipeline.filters.find((filter) => filter.column === column)
}
