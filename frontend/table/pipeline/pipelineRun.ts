import { type AsyncBuffer, type ColumnValue, readWholeColumns } from '../access/index.js'
import { filterRowIndices } from './filter.js'
import { groupRowIndices } from './group.js'
import type { GroupEntry, TablePipeline } from './pipeline.js'
import { yieldByTimer } from '../schedule.js'
import { sortView } from './sort/index.js'

/** Column name to its whole value list, for the life of one byte source. */
export type ColumnCache = Map<string, ArrayLike<ColumnValue>>

interface PipelineRunRequest {
  source: AsyncBuffer
  rowCount: number
  pipeline: TablePipeline
  /** Read lists are stored here, and only when the run is still current after the read. */
  columnCache: ColumnCache
  /** True once the run has been superseded. */
  isStale: () => boolean
}

interface PipelineResult {
  /** File rows in display order. */
  view: number[]
  groups: GroupEntry[]
}

export function isEmptyPipeline(pipeline: TablePipeline): boolean {
  return pipeline.sorts.length === 0 && pipeline.filters.length === 0 && pipeline.groups.length === 0
}

/** The columns a run reads: sort keys in priority order, then filters, then every group column, each once. */
export function pipelineColumns(pipeline: TablePipeline): string[] {
  const names = new Set<string>()
  for (const key of pipeline.sorts) names.add(key.column)
  for (const filter of pipeline.filters) names.add(filter.column)
  for (const group of pipeline.groups) names.add(group.column)
  return [...names]
}

function allRows(count: number): number[] {
  const rows = new Array<number>(count)
  for (let r = 0; r < count; r++) rows[r] = r
  return rows
}

/**
 * One filter → sort → group run over whole columns. Gives undefined when the run went stale
 * (nothing it read is then stored); a failure rejects.
 */
export async function runPipeline(request: PipelineRunRequest): Promise<PipelineResult | undefined> {
  const { source, rowCount, pipeline, columnCache, isStale } = request
  const missing = pipelineColumns(pipeline).filter((name) => !columnCache.has(name))
  if (missing.length > 0) {
    const read = await readWholeColumns(source, missing, isStale)
    // A cancelled read holds whole row groups only: such lists are never stored.
    if (isStale()) return undefined
    for (const [name, values] of read) columnCache.set(name, values)
  }
  if (isStale()) return undefined
  await yieldByTimer()
  if (isStale()) return undefined
  let view = filterRowIndices(rowCount, pipeline.filters, columnCache) ?? allRows(rowCount)
  await yieldByTimer()
  if (isStale()) return undefined
  if (pipeline.sorts.length > 0) view = await sortView(view, pipeline.sorts, columnCache, isStale)
  if (isStale()) return undefined
  const groups = pipeline.groups.length > 0 ? groupRowIndices(view, pipeline.groups, columnCache) : []
  return { view, groups }
}
