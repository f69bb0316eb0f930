import { recycleValueList, type ValueList } from './assemble.js'
import type { ColumnValue } from './columnValue.js'
import { copyEntries } from './pages/index.js'
import { readFooterMetadata } from './footer.js'
import type { RowGroupPlan } from './plan.js'
import { assembleGroupColumns, type PendingRowGroup, type ReadRowsOptions, startAllRowGroups, type TargetOf } from './read.js'
import { schemaRoot } from './schema.js'

export interface ReadColumnsOptions extends Omit<ReadRowsOptions, 'columns' | 'onComplete'> {
  /** Top-level column names; `lists` holds one list per name, in this order. */
  columns: string[]
  /** The lists the values are written into, one per name of `columns`. */
  lists: ColumnValue[][]
  /** Where in each list the first row read goes; 0 when absent. */
  listOffset?: number
}

/**
 * Reads rows `rowStart` to `rowEnd` − 1 (those that exist) as columns: the value of the i-th row
 * read goes to index `listOffset` + i of each name's list, absent for a name that matches no
 * top-level column. Gives the number of rows written. Every fetch starts before anything is
 * decoded; a failure anywhere fails the whole call, and the lists then hold a part of the rows.
 */
export async function readParquetColumns(options: ReadColumnsOptions): Promise<number> {
  const metadata = options.metadata ?? await readFooterMetadata(options.file, options)
  const reading: ReadRowsOptions = { ...options, metadata }
  const { rowStart = 0, rowEnd = Infinity, columns, lists, listOffset = 0 } = options
  // The first row read is the first at or after `rowStart` that exists.
  const groups = startAllRowGroups(reading, flatTargets(columns, lists, Math.max(rowStart, 0), listOffset))
  const root = schemaRoot(metadata)
  const assembled = groups.map((group) => assembleGroupColumns(group, root, options.parsers))
  let at = listOffset
  for (const group of assembled) {
    const first = Math.max(rowStart - group.groupStart, 0)
    const count = Math.min(rowEnd - group.groupStart, group.groupRows) - first
    // Awaited even when no row is taken from it, so that its failure fails the call as a row read's does.
    const pages = await Promise.all(group.asyncColumns.map((column) => column.data))
    if (count <= 0) continue
    for (let k = 0; k < columns.length; k++) {
      const index = columnIndex(group, columns[k])
      const target = lists[k]
      if (index < 0) fillAbsent(target, at, count)
      else if (!pages[index].direct) copyRows(pages[index].data, first - pages[index].skipped, count, target, at)
    }
    // Every value is in the lists now: the chunks' own lists can serve later pages.
    for (const { data } of pages) for (const list of data) recycleValueList(list)
    at += count
  }
  return at - listOffset
}

/**
 * A top-level leaf asked for once decodes its flat pages straight into its list, each group's
 * rows at their place in it; a name asked twice is copied from the chunk's lists to each place.
 */
function flatTargets(columns: readonly string[], lists: ColumnValue[][], rowStart: number, listOffset: number): TargetOf {
  const once = new Map<string, ColumnValue[]>()
  const repeated = new Set<string>()
  for (let k = 0; k < columns.length; k++) {
    if (once.has(columns[k])) repeated.add(columns[k])
    else once.set(columns[k], lists[k])
  }
  return ({ chunks, groupStart, selectStart, selectEnd }, pathInSchema) => {
    const name = pathInSchema[0]
    const list = pathInSchema.length === 1 && !repeated.has(name) ? once.get(name) : undefined
    if (list === undefined || selectEnd <= selectStart || firstChunkPath(chunks, name) !== pathInSchema) return undefined
    return { list, at: listOffset + groupStart + selectStart - rowStart, first: selectStart, end: selectEnd }
  }
}

/** The path of the first chunk under a top-level name: the one a read takes, should a schema repeat the name. */
function firstChunkPath(chunks: RowGroupPlan['chunks'], name: string): string[] | undefined {
  for (const { columnMetadata } of chunks) if (columnMetadata.path_in_schema[0] === name) return columnMetadata.path_in_schema
  return undefined
}

/** The first of the group's columns under the top-level name, as a row read takes it; -1 for none. */
function columnIndex(group: PendingRowGroup, name: string): number {
  const { asyncColumns } = group
  for (let index = 0; index < asyncColumns.length; index++) {
    if (asyncColumns[index].pathInSchema[0] === name) return index
  }
  return -1
}

function fillAbsent(target: ColumnValue[], at: number, count: number): void {
  for (let i = 0; i < count; i++) target[at + i] = undefined
}

/**
 * Entries `from` to `from + count` − 1 of a chunk's lists taken as one, written from `at`; an
 * entry the lists do not have is absent, as in a row read.
 */
function copyRows(chunks: readonly ValueList[], from: number, count: number, target: ColumnValue[], at: number): void {
  let written = 0
  if (from < 0) {
    written = Math.min(-from, count)
    fillAbsent(target, at, written)
  }
  let skip = from + written
  for (let c = 0; c < chunks.length && written < count; c++) {
    const chunk = chunks[c]
    const length = chunk.length
    if (skip >= length) {
      skip -= length
      continue
    }
    const take = Math.min(length - skip, count - written)
    copyEntries(chunk, skip, skip + take, target, at + written - skip)
    written += take
    skip = 0
  }
  fillAbsent(target, at + written, count - written)
}
