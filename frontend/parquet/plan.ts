import type { Compressors } from './inflate.js'
import type { ValueParsers } from './parsers.js'
import { schemaRoot, type SchemaNode } from './schema.js'
import type { ColumnMetaData, CompressionCodec, FileMetaData, PhysicalType, RowGroup, SchemaElement } from './types.js'

/** A byte range of the file, end exclusive. */
export interface FetchRange {
  startByte: number
  endByte: number
}

export interface ChunkPlan {
  columnMetadata: ColumnMetaData
  range: FetchRange
}

export interface RowGroupPlan {
  chunks: ChunkPlan[]
  rowGroup: RowGroup
  /** Rows in all earlier row groups of the file, planned or not. */
  groupStart: number
  groupRows: number
  /** The selected rows relative to the group's first row: start inclusive, end exclusive. */
  selectStart: number
  selectEnd: number
}

export interface ReadPlan {
  metadata: FileMetaData
  rowStart: number
  rowEnd: number
  columns?: string[]
  fetches: FetchRange[]
  groups: RowGroupPlan[]
}

/** What the page reader and value conversion read of one column chunk. */
export interface ColumnReadContext {
  pathInSchema: string[]
  type: PhysicalType | undefined
  /** The leaf's schema element: the last node of `schemaPath`. */
  element: SchemaElement
  schemaPath: SchemaNode[]
  codec: CompressionCodec | undefined
  parsers: ValueParsers
  compressors?: Compressors
  /** BYTE_ARRAY without annotation read as text; absent means true. */
  utf8?: boolean
  /** The chunk's `num_values`: its data pages together hold no more entries. Absent sets no bound. */
  numValues?: number
  /** A large page's PLAIN texts are left pending, their bounds read, to be decoded in slices after its levels and values. */
  textsLater?: boolean
  /** The order of the read among reads started (`nextReadOrder`): its large pages' slices go before older reads'. */
  readOrder?: number
}

export interface PlanOptions {
  metadata?: FileMetaData
  rowStart?: number
  rowEnd?: number
  columns?: string[]
}

/** The largest span of one merged run of chunk ranges, for reads without a column list. */
export const fetchCoalesceLimit = 2_097_152

/** The bytes of one column chunk: from its dictionary page (or first data page) over its stored size. */
export function chunkRange(meta: ColumnMetaData): FetchRange {
  const dictionary = meta.dictionary_page_offset
  const start = dictionary !== undefined && dictionary !== 0n ? dictionary : meta.data_page_offset ?? 0n
  const end = start + (meta.total_compressed_size ?? 0n)
  return { startByte: Number(start), endByte: Number(end) }
}

/**
 * Fails a chunk whose bytes begin before the file or end before they begin: a read of its range
 * alone and one of the run it is merged into would then give it different bytes.
 */
function requireChunkBytes(meta: ColumnMetaData): void {
  const { startByte, endByte } = chunkRange(meta)
  if (!(startByte >= 0 && endByte >= startByte && Number.isSafeInteger(endByte))) {
    throw new Error(`parquet column ${meta.path_in_schema.join('.')} chunk of ${meta.total_compressed_size} bytes at offset ${startByte} out of range`)
  }
}

/**
 * A row group's `num_rows` as a number, the group starting at file row `groupStart`. A count out
 * of range shifts every later group's rows, planned or not: no read of the file holds.
 */
export function rowGroupRows(rowGroup: RowGroup, index: number, groupStart: number): number {
  const rows = Number(rowGroup.num_rows ?? 0n)
  if (!(rows >= 0 && groupStart + rows <= Number.MAX_SAFE_INTEGER)) {
    throw new Error(`parquet row group ${index} num_rows ${rowGroup.num_rows} out of range`)
  }
  return rows
}

/** Which row groups and column chunks hold the rows asked for, and the byte ranges to fetch for them. */
export function parquetPlan({ metadata, rowStart = 0, rowEnd, columns }: PlanOptions): ReadPlan {
  if (!metadata) throw new Error('parquetPlan requires metadata')
  const end = rowEnd ?? Infinity
  const fetches: FetchRange[] = []
  const groups: RowGroupPlan[] = []
  const selected = columns && new Set(columns)
  let groupStart = 0
  for (const [index, rowGroup] of metadata.row_groups.entries()) {
    const rows = rowGroupRows(rowGroup, index, groupStart)
    // An empty selection (end at or before start) plans nothing, though its bounds meet a group.
    if (rows > 0 && rowStart < end && groupStart + rows > rowStart && groupStart < end) {
      const chunks: ChunkPlan[] = []
      for (const chunk of rowGroup.columns) {
        if (chunk.file_path) throw new Error('parquet file_path not supported')
        if (!chunk.meta_data) throw new Error('parquet column metadata is undefined')
        requireChunkBytes(chunk.meta_data)
      }
      requireLeafChunks(rowGroup, index, leafNodes(metadata))
      for (const chunk of rowGroup.columns) {
        const columnMetadata = chunk.meta_data!
        if (selected && !selected.has(columnMetadata.path_in_schema[0])) continue
        chunks.push({ columnMetadata, range: chunkRange(columnMetadata) })
      }
      groups.push({
        chunks,
        rowGroup,
        groupStart,
        groupRows: rows,
        selectStart: Math.max(rowStart - groupStart, 0),
        selectEnd: Math.min(end - groupStart, rows),
      })
      if (columns) for (const { range } of chunks) fetches.push({ ...range })
      else mergeRuns(chunks, fetches)
    }
    groupStart += rows
  }
  return { metadata, rowStart, rowEnd: rowEnd ?? groupStart, columns, fetches, groups }
}

// Keyed by the schema's root, which is made once per file's schema list.
const leavesOf = new WeakMap<SchemaNode, SchemaNode[]>()

/** The schema's leaf nodes in schema order. */
function leafNodes(metadata: FileMetaData): SchemaNode[] {
  const root = schemaRoot(metadata)
  let leaves = leavesOf.get(root)
  if (!leaves) {
    leaves = []
    const pending = [...root.children].reverse()
    for (let node = pending.pop(); node; node = pending.pop()) {
      if (node.children.length === 0) leaves.push(node)
      else for (let i = node.children.length - 1; i >= 0; i--) pending.push(node.children[i])
    }
    leavesOf.set(root, leaves)
  }
  return leaves
}

/**
 * Fails a row group whose chunks are not the schema's leaves, one each and in schema order, as
 * the format lays them out: without one, every row would lack that column's value.
 */
function requireLeafChunks(rowGroup: RowGroup, index: number, leaves: SchemaNode[]): void {
  const { columns } = rowGroup
  if (columns.length !== leaves.length) {
    throw new Error(`parquet row group ${index} has ${columns.length} column chunks for ${leaves.length} columns`)
  }
  for (let k = 0; k < columns.length; k++) {
    const path = columns[k].meta_data!.path_in_schema
    const leaf = leaves[k].path
    let same = path.length === leaf.length
    for (let i = 0; same && i < path.length; i++) same = path[i] === leaf[i]
    if (!same) throw new Error(`parquet row group ${index} column chunk ${k} is ${path.join('.')} where the schema has ${leaf.join('.')}`)
  }
}

/**
 * One row group's chunk ranges merged, in chunk order, into runs spanning at most
 * `fetchCoalesceLimit` bytes. A chunk that lies before the open run's start closes it, so every
 * chunk stays inside some run even when a writer laid chunks out of order.
 */
function mergeRuns(chunks: ChunkPlan[], fetches: FetchRange[]): void {
  let run: FetchRange | undefined
  for (const { range } of chunks) {
    if (run && range.startByte >= run.startByte && range.endByte - run.startByte <= fetchCoalesceLimit) {
      run.endByte = Math.max(run.endByte, range.endByte)
      continue
    }
    if (run) fetches.push(run)
    run = { ...range }
  }
  if (run) fetches.push(run)
}
