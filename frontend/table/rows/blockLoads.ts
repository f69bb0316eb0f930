import {
  type AsyncBuffer,
  type FailedSpan,
  failureOfRow,
  failureText,
  type MetadataSummary,
  type ReadFailure,
  readRowWindow,
  readWindowIsolating,
  type RowObject,
} from '../access/index.js'
import { evictOldBlocks, type RowBlock } from './blocks.js'
import { blockSize, viewRowsOfBlock } from './blockRequests.js'
import { isNearSlab, sameSlabs, type SlabLayout, slabLayout } from './columnSlabs.js'
import { fetchRowsByIndex } from './scatteredReads.js'
import { dropPart, setPart, type SlabBlock, slabBlock, storedFailure, storedRow } from './slabBlocks.js'

// The table's row blocks: the block table, the loading set and the row cache of a view, and the
// loads that fill them. The table data state owns one and clears it when stored rows go stale.
// Rows are read and kept by slabs of columns (`columnSlabs.ts`): only the slabs of the columns
// the view shows, and those beside them, stay stored.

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
  /** Called after a block's rows are stored. */
  stored: () => void
  clock: () => number
}

export interface BlockLoads {
  /** Loads the slabs of the shown columns that block b lacks, unless a load of the current generation is under way. */
  load: (b: number) => Promise<void>
  /** Takes the columns the view shows: later loads read their slabs, and slabs far from them are dropped at once. */
  showColumns: (columns: readonly string[]) => void
  getRow: (position: number) => RowObject | undefined
  getRowFailure: (position: number) => ReadFailure | undefined
  holdsColumn: (position: number, column: string) => boolean
  /** Empties the block table, the loading set and the row cache together. */
  clear: () => void
}

/** The row cache of one slab of a view, with why cached or missing rows lack values. */
interface SlabRowCache {
  rows: Map<number, RowObject>
  failures: Map<number, ReadFailure>
}

/** Rows of block b among `count` positions: fewer than a block's size in the last one. */
const blockRowCount = (count: number, b: number) => Math.max(0, Math.min(blockSize, count - b * blockSize))

/** Per place of a block of `count` file rows from `first` on, the failure of its row. */
function failuresByPlace(failed: readonly FailedSpan[], first: number, count: number): (ReadFailure | undefined)[] {
  const failures = new Array<ReadFailure | undefined>(count)
  for (let i = 0; i < count; i++) failures[i] = failureOfRow(failed, first + i)
  return failures
}

export function createBlockLoads(context: BlockLoadContext): BlockLoads {
  const blocks = new Map<number, SlabBlock>()
  // Block number to slab to the generation of its load: a load gone stale no longer counts as
  // loading, so a request of the new generation starts its own load instead of waiting on one
  // that will store nothing.
  const loading = new Map<number, Map<number, number>>()
  const rowCaches = new Map<number, SlabRowCache>()
  // Counts the clears, so that a load started before one stores nothing after it.
  let clears = 0
  let shownColumns: readonly string[] = []
  let layoutMade: { summary: MetadataSummary, columns: readonly string[] | undefined, layout: SlabLayout } | null = null
  let shownMade: { layout: SlabLayout, columns: readonly string[], slabs: number[] } | null = null

  /** The slabs of the read's column list: made once per summary and caller's list. */
  function currentLayout(): SlabLayout | null {
    const summary = context.summary()
    if (summary === null) return null
    const columns = context.columns()
    if (layoutMade?.summary !== summary || layoutMade.columns !== columns) {
      const names = columns ?? summary.columns.map((column) => column.name)
      layoutMade = { summary, columns, layout: slabLayout(names, columns) }
    }
    return layoutMade.layout
  }

  function shownSlabs(layout: SlabLayout): number[] {
    if (shownMade?.layout !== layout || shownMade.columns !== shownColumns) {
      shownMade = { layout, columns: shownColumns, slabs: layout.slabsOf(shownColumns) }
    }
    return shownMade.slabs
  }

  const isCurrent = (g: number, clear: number) => () => context.mounted() && context.generation() === g && clears === clear

  function storePart(b: number, slab: number, part: RowBlock, layout: SlabLayout) {
    // The view moved on while the slab was read: keep nothing far from it.
    if (!isNearSlab(shownSlabs(layout), slab)) return
    const block = blocks.get(b)
    if (block === undefined) {
      const stored = slabBlock(part.loadedAt)
      setPart(stored, slab, part)
      blocks.set(b, stored)
      evictOldBlocks(blocks)
    } else {
      setPart(block, slab, part)
    }
    context.stored()
  }

  /** The rows of block b's slab through the view, from the slab's row cache and a scattered read of the rest. */
  async function viewPart(
    view: readonly number[], b: number, slab: number, source: AsyncBuffer, rowCount: number, groupOffsets: readonly number[],
    layout: SlabLayout, current: () => boolean,
  ) {
    const cache = rowCaches.get(slab) ?? { rows: new Map(), failures: new Map() }
    rowCaches.set(slab, cache)
    const fileRows = viewRowsOfBlock(view, b)
    // Rows already cached are held here, so that the trim at the end of this block's own read
    // cannot take them from the block.
    const known = new Map<number, RowObject>()
    const knownFailures = new Map<number, ReadFailure>()
    const wanted: number[] = []
    for (const row of fileRows) {
      const cached = cache.rows.get(row)
      const failure = cache.failures.get(row)
      if (cached === undefined) wanted.push(row)
      else known.set(row, cached)
      if (cached !== undefined && failure !== undefined) knownFailures.set(row, failure)
    }
    if (wanted.length > 0) {
      const fetched = await fetchRowsByIndex(wanted, {
        source,
        rowCount,
        groupOffsets,
        columns: () => layout.readColumns(slab),
        allColumns: layout.columnsOf(slab),
        rowCache: cache.rows,
        rowFailures: cache.failures,
        isCurrent: current,
      })
      if (!current()) return undefined
      for (const [row, record] of fetched.rows) known.set(row, record)
      for (const [row, failure] of fetched.failures) knownFailures.set(row, failure)
    }
    const rows = fileRows.map((row) => known.get(row) ?? {})
    const failures = knownFailures.size > 0 ? fileRows.map((row) => knownFailures.get(row)) : undefined
    return { rows, failures }
  }

  /** The rows of block b's slab in file order, read as one window. */
  async function filePart(b: number, slab: number, source: AsyncBuffer, layout: SlabLayout, count: number, groupOffsets: readonly number[]) {
    const first = b * blockSize
    const read = await readWindowIsolating(readRowWindow, source, {
      columns: layout.readColumns(slab), allColumns: layout.columnsOf(slab), offset: first, limit: blockSize, groupOffsets,
    })
    return { rows: read.rows, failures: read.failures.length === 0 ? undefined : failuresByPlace(read.failures, first, count) }
  }

  async function loadSlab(b: number, slab: number, source: AsyncBuffer, layout: SlabLayout) {
    const g = context.generation()
    const current = isCurrent(g, clears)
    const view = context.view()
    const summary = context.summary()
    const rowCount = summary?.rowCount ?? 0
    const groupOffsets = summary?.rowGroupOffsets ?? []
    const marks = loading.get(b) ?? new Map<number, number>()
    loading.set(b, marks)
    marks.set(slab, g)
    const count = blockRowCount(view?.length ?? rowCount, b)
    try {
      const part = view !== null
        ? await viewPart(view, b, slab, source, rowCount, groupOffsets, layout, current)
        : await filePart(b, slab, source, layout, count, groupOffsets)
      if (part === undefined || !current()) return
      const { rows, failures } = part
      // A failed slab is stored too, so that it shows as failed and is not read again in a loop;
      // once trimmed, a later request reads it again.
      const loadedAt = context.clock()
      storePart(b, slab, failures === undefined ? { rows, loadedAt } : { rows, loadedAt, failures }, layout)
    } catch (failure) {
      // Reads report their failures in the rows; anything else fails the slab whole.
      if (current()) {
        const failures = new Array<ReadFailure>(count).fill({ message: failureText(failure), columns: null })
        storePart(b, slab, { rows: [], loadedAt: context.clock(), failures }, layout)
      }
    } finally {
      if (marks.get(slab) === g) marks.delete(slab)
      if (marks.size === 0 && loading.get(b) === marks) loading.delete(b)
    }
  }

  async function load(b: number) {
    const g = context.generation()
    const source = context.source()
    const layout = currentLayout()
    if (source === null || layout === null) return
    const block = blocks.get(b)
    const marks = loading.get(b)
    const reads: Promise<void>[] = []
    for (const slab of shownSlabs(layout)) {
      if (block?.parts.has(slab) || marks?.get(slab) === g) continue
      reads.push(loadSlab(b, slab, source, layout))
    }
    await Promise.all(reads)
  }

  function showColumns(columns: readonly string[]) {
    const layout = currentLayout()
    const before = layout === null ? null : shownSlabs(layout)
    shownColumns = columns
    if (layout === null || before === null) return
    const slabs = shownSlabs(layout)
    if (sameSlabs(before, slabs)) return
    for (const [b, block] of blocks) {
      for (const slab of [...block.parts.keys()]) if (!isNearSlab(slabs, slab)) dropPart(block, slab)
      if (block.parts.size === 0) blocks.delete(b)
    }
    for (const slab of [...rowCaches.keys()]) if (!isNearSlab(slabs, slab)) rowCaches.delete(slab)
  }

  return {
    load,
    showColumns,
    getRow: (position) => storedRow(blocks, position),
    getRowFailure: (position) => storedFailure(blocks, position, (slab) => currentLayout()?.columnsOf(slab) ?? []),
    holdsColumn(position, column) {
      const block = blocks.get(Math.floor(position / blockSize))
      if (block === undefined) return false
      const slab = currentLayout()?.slabOfColumn(column)
      return slab === undefined || block.parts.has(slab)
    },
    clear() {
      clears++
      blocks.clear()
      loading.clear()
      rowCaches.clear()
    },
  }
}
