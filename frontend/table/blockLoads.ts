import {
  type AsyncBuffer,
  failureText,
  type MetadataSummary,
  type ReadFailure,
  readRowWindow,
  readWindowIsolating,
} from './access/index.js'
import { evictOldBlocks } from './blocks.js'
import { storedFailure, storedRow, viewRowsOfBlock } from './blockRequests.js'
import type { RowBlock, RowObject } from './pipeline.js'
import { fetchRowsByIndex } from './scatteredReads.js'
import { blockSize } from './tableData.js'

// The table's row blocks: the block table, the loading set and the row cache of a view, and the
// loads that fill them. The table data state owns one and clears it when stored rows go stale.

/** What a load reads of the table data state, as it starts and again after each wait. */
export interface BlockLoadContext {
  source: () => AsyncBuffer | null
  summary: () => MetadataSummary | null
  /** The view in force, or null while rows go in file order. */
  view: () => readonly number[] | null
  generation: () => number
  /** False once the source step is finished (new inputs or teardown). */
  mounted: () => boolean
  /** The caller's columns as they are when a read starts. */
  columns: () => readonly string[] | undefined
  /** Called after a block is stored. */
  stored: () => void
  clock: () => number
}

export interface BlockLoads {
  /** Loads block b unless it is stored or a load of the current generation is under way. */
  load: (b: number) => Promise<void>
  getRow: (position: number) => RowObject | undefined
  getRowFailure: (position: number) => ReadFailure | undefined
  /** Empties the block table, the loading set and the row cache together. */
  clear: () => void
}

const columnNames = (summary: MetadataSummary) => summary.columns.map((column) => column.name)

/** Rows of block b in a file of `rowCount` rows: fewer than a block's size in the last one. */
const blockRowCount = (rowCount: number, b: number) => Math.max(0, Math.min(blockSize, rowCount - b * blockSize))

export function createBlockLoads(context: BlockLoadContext): BlockLoads {
  const blocks = new Map<number, RowBlock>()
  // Block number to the generation of its load: a load gone stale no longer counts as loading,
  // so a request of the new generation starts its own load instead of waiting on one that will
  // store nothing.
  const loading = new Map<number, number>()
  const rowCache = new Map<number, RowObject>()
  const rowFailures = new Map<number, ReadFailure>()

  const isCurrent = (g: number) => () => context.mounted() && context.generation() === g

  function storeBlock(b: number, block: RowBlock) {
    blocks.set(b, block)
    evictOldBlocks(blocks)
    context.stored()
  }

  async function load(b: number) {
    const g = context.generation()
    const source = context.source()
    if (loading.get(b) === g || blocks.has(b) || source === null) return
    const view = context.view()
    const columns = context.columns
    loading.set(b, g)
    const everyRowFailed = (failure: ReadFailure) =>
      new Array<ReadFailure>(blockRowCount(view?.length ?? context.summary()?.rowCount ?? 0, b)).fill(failure)
    try {
      let rows: RowObject[]
      let failures: (ReadFailure | undefined)[] | undefined
      if (view !== null) {
        const fileRows = viewRowsOfBlock(view, b)
        // Rows already cached are held here, so that the trim at the end of this block's own
        // read cannot take them from the block.
        const known = new Map<number, RowObject>()
        const knownFailures = new Map<number, ReadFailure>()
        const wanted: number[] = []
        for (const row of fileRows) {
          const cached = rowCache.get(row)
          const failure = rowFailures.get(row)
          if (cached === undefined) wanted.push(row)
          else known.set(row, cached)
          if (cached !== undefined && failure !== undefined) knownFailures.set(row, failure)
        }
        if (wanted.length > 0) {
          const summary = context.summary()
          if (summary === null) return
          const fetched = await fetchRowsByIndex(wanted, {
            source,
            rowCount: summary.rowCount,
            columns,
            allColumns: columnNames(summary),
            rowCache,
            rowFailures,
            isCurrent: isCurrent(g),
          })
          if (!isCurrent(g)()) return
          for (const [row, record] of fetched.rows) known.set(row, record)
          for (const [row, failure] of fetched.failures) knownFailures.set(row, failure)
        }
        rows = fileRows.map((row) => known.get(row) ?? {})
        if (knownFailures.size > 0) failures = fileRows.map((row) => knownFailures.get(row))
      } else {
        const summary = context.summary()
        if (summary === null) return
        const read = await readWindowIsolating(readRowWindow, source, {
          columns: columns(), allColumns: columnNames(summary), offset: b * blockSize, limit: blockSize,
        })
        if (!isCurrent(g)()) return
        rows = read.rows
        const { failure } = read
        if (failure !== null) failures = everyRowFailed(failure)
      }
      // A failed block is stored too, so that it shows as failed and is not read again in a loop;
      // once trimmed, a later request reads it again.
      const loadedAt = context.clock()
      storeBlock(b, failures === undefined ? { rows, loadedAt } : { rows, loadedAt, failures })
    } catch (failure) {
      // Reads report their failures in the rows; anything else fails the block whole.
      if (isCurrent(g)()) {
        storeBlock(b, { rows: [], loadedAt: context.clock(), failures: everyRowFailed({ message: failureText(failure), columns: null }) })
      }
    } finally {
      if (loading.get(b) === g) loading.delete(b)
    }
  }

  return {
    load,
    getRow: (position) => storedRow(blocks, position),
    getRowFailure: (position) => storedFailure(blocks, position),
    clear() {
      blocks.clear()
      loading.clear()
      rowCache.clear()
      rowFailures.clear()
    },
  }
}
