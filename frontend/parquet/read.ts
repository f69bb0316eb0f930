import { buildNestedValues, type ColumnDataMap, type ValueList } from './assemble.js'
import type { ColumnValue } from './columnValue.js'
import { cursorOver } from './cursor.js'
import type { FlatTarget } from './pages/index.js'
import { readFooterMetadata, type ReadFooterOptions } from './footer.js'
import type { Compressors } from './inflate.js'
import { type ChunkPages, nextReadOrder, readChunkPages } from './pages/index.js'
import { parsersInForce, type ValueParsers } from './parsers.js'
import { type ColumnReadContext, parquetPlan, type ReadPlan, type RowGroupPlan } from './plan.js'
import { schemaPathOf, schemaRoot, type SchemaNode } from './schema.js'
import { type AsyncBuffer, appendInSlices, flattenChunks, prefetchingSource } from './source.js'
import type { FileMetaData } from './types.js'

/** One row: a cell value per column, in the order of the read's columns (or schema order without them). */
export type RowArray = ColumnValue[]

export interface ReadRowsOptions extends ReadFooterOptions {
  file: AsyncBuffer
  metadata?: FileMetaData
  rowStart?: number
  rowEnd?: number
  /** Top-level column names, in the order wanted in each row; every column in schema order without it. */
  columns?: string[]
  onComplete?: (rows: RowArray[]) => void
  parsers?: Partial<ValueParsers>
  compressors?: Compressors
  utf8?: boolean
  /**
   * The read's place among reads (`nextReadOrder`), for a read made of several calls; a call
   * without one is a read of its own, after every read started before it.
   */
  readOrder?: number
}

export interface PendingColumn {
  pathInSchema: string[]
  data: Promise<ChunkPages>
}

export interface PendingRowGroup {
  groupStart: number
  groupRows: number
  asyncColumns: PendingColumn[]
}

/**
 * Reads rows `rowStart` to `rowEnd` − 1 (those that exist) and hands them, once, to `onComplete`.
 * Every fetch starts before anything is decoded; a failure anywhere fails the whole call.
 */
export async function readParquetRows(options: ReadRowsOptions): Promise<void> {
  if (!options.metadata) options.metadata = await readFooterMetadata(options.file, options)
  const groups = startAllRowGroups(options)
  const root = schemaRoot(options.metadata)
  const assembled = groups.map((group) => assembleGroupColumns(group, root, options.parsers))
  const { rowStart = 0, rowEnd = Infinity } = options
  let rows: RowArray[] = []
  for (const group of assembled) {
    const first = Math.max(rowStart - group.groupStart, 0)
    const end = Math.min(rowEnd - group.groupStart, group.groupRows)
    const groupRows = await columnsToRows(group, first, end, options.columns)
    if (rows.length === 0) rows = groupRows
    else appendInSlices(rows, groupRows)
  }
  options.onComplete?.(rows)
}

/** Where a chunk's flat entries may go straight, if anywhere: a column read's own list. */
export type TargetOf = (groupPlan: RowGroupPlan, pathInSchema: string[]) => FlatTarget | undefined

/** Plans the read and starts every fetch of the plan at once, then every chunk's decode as its bytes arrive. */
export function startAllRowGroups(options: ReadRowsOptions, targetOf?: TargetOf): PendingRowGroup[] {
  if (!options.metadata) throw new Error('parquet requires metadata')
  const plan = parquetPlan(options)
  const file = prefetchingSource(options.file, plan)
  const reading = { ...options, file }
  const readOrder = options.readOrder ?? nextReadOrder()
  return plan.groups.map((groupPlan) => startRowGroup(reading, plan, groupPlan, targetOf, readOrder))
}

/** Asks for every chunk of one row group at once; each is decoded when its bytes are there. */
export function startRowGroup(
  options: ReadRowsOptions, plan: ReadPlan, groupPlan: RowGroupPlan, targetOf?: TargetOf, readOrder?: number,
): PendingRowGroup {
  const parsers = parsersInForce(options.parsers)
  const { schema } = plan.metadata
  const asyncColumns: PendingColumn[] = []
  for (const { columnMetadata, range } of groupPlan.chunks) {
    const pathInSchema = columnMetadata.path_in_schema
    const schemaPath = schemaPathOf(schema, pathInSchema)
    const context: ColumnReadContext = {
      pathInSchema,
      type: columnMetadata.type,
      element: schemaPath[schemaPath.length - 1].element,
      schemaPath,
      codec: columnMetadata.codec,
      parsers,
      compressors: options.compressors,
      utf8: options.utf8,
      numValues: columnMetadata.num_values === undefined ? undefined : Number(columnMetadata.num_values),
      readOrder,
    }
    const target = targetOf?.(groupPlan, pathInSchema)
    const data = Promise.resolve(options.file.slice(range.startByte, range.endByte))
      .then((bytes) => readChunkPages(cursorOver(bytes), groupPlan, context, target))
    // A failure is reported where the column is awaited; until then it must not count as unhandled.
    data.catch(ignore)
    asyncColumns.push({ pathInSchema, data })
  }
  return { groupStart: groupPlan.groupStart, groupRows: groupPlan.groupRows, asyncColumns }
}

function ignore(): void {}

/** One pending column per top-level column: leaves pass through, a group's leaves become its assembled values. */
export function assembleGroupColumns(
  group: PendingRowGroup, root: SchemaNode, parsers?: Partial<ValueParsers>,
): PendingRowGroup {
  const inForce = parsersInForce(parsers)
  const byName = new Map<string, PendingColumn[]>()
  for (const pending of group.asyncColumns) {
    const leaves = byName.get(pending.pathInSchema[0])
    if (leaves) leaves.push(pending)
    else byName.set(pending.pathInSchema[0], [pending])
  }
  const asyncColumns: PendingColumn[] = []
  for (const child of root.children) {
    const name = child.element.name
    const leaves = name === undefined ? undefined : byName.get(name)
    if (leaves === undefined) continue
    if (child.children.length === 0) {
      asyncColumns.push(leaves[0])
      continue
    }
    const data = Promise.all(leaves.map((leaf) => leaf.data)).then((chunks): ChunkPages => {
      const columnData: ColumnDataMap = new Map()
      for (let i = 0; i < leaves.length; i++) {
        columnData.set(leaves[i].pathInSchema.join('.'), flattenChunks(chunks[i].data))
      }
      buildNestedValues(columnData, child, inForce)
      const values = columnData.get(child.path.join('.'))
      if (values === undefined) throw new Error('parquet column data not assembled')
      return { data: [values], skipped: 0 }
    })
    data.catch(ignore)
    asyncColumns.push({ pathInSchema: [name ?? ''], data })
  }
  return { ...group, asyncColumns }
}

/** The rows `first` to `end` − 1 of an assembled row group (relative to the group), as `RowArray`s. */
export async function columnsToRows(
  group: PendingRowGroup, first: number, end: number, columns?: string[],
): Promise<RowArray[]> {
  const pages = await Promise.all(group.asyncColumns.map((column) => column.data))
  const names = columns ?? group.asyncColumns.map((column) => column.pathInSchema[0])
  const width = names.length
  const lists: (ValueList | undefined)[] = new Array(width)
  const offsets = new Array<number>(width).fill(0)
  const indexOf = new Map<string, number>()
  for (let index = group.asyncColumns.length - 1; index >= 0; index--) {
    indexOf.set(group.asyncColumns[index].pathInSchema[0], index)
  }
  for (let k = 0; k < width; k++) {
    const index = indexOf.get(names[k])
    if (index === undefined) continue
    lists[k] = flattenChunks(pages[index].data)
    offsets[k] = pages[index].skipped
  }
  const count = Math.max(end - first, 0)
  const rows: RowArray[] = new Array(count)
  for (let r = 0; r < count; r++) rows[r] = new Array(width)
  // Column by column: each loop then reads one kind of list (a plain list or one kind of typed array).
  for (let k = 0; k < width; k++) {
    const list = lists[k]
    if (list === undefined) {
      for (let r = 0; r < count; r++) rows[r][k] = undefined
      continue
    }
    const from = first - offsets[k]
    for (let r = 0; r < count; r++) rows[r][k] = list[from + r]
  }
  return rows
}
