import { type ReadFailure, type RowObject, setField } from '../access/index.js'
import type { RowBlock } from './blocks.js'
import { blockSize } from './blockRequests.js'

/**
 * A stored block: its rows read slab by slab, each slab's part a `RowBlock` of its own. A row as
 * the view gets it joins the parts' rows; it is joined when first asked for and kept until a part
 * comes or goes, so that a row keeps its record while nothing of it changes.
 */
export interface SlabBlock {
  /** When the block's first part was stored; later parts leave it, so blocks are trimmed by load time. */
  loadedAt: number
  /** Slab number to the rows of that slab's columns. */
  parts: Map<number, RowBlock>
  joinedRows: Map<number, RowObject | undefined>
  joinedFailures: Map<number, ReadFailure | undefined>
}

export function slabBlock(loadedAt: number): SlabBlock {
  return { loadedAt, parts: new Map(), joinedRows: new Map(), joinedFailures: new Map() }
}

export function setPart(block: SlabBlock, slab: number, part: RowBlock): void {
  block.parts.set(slab, part)
  forgetJoined(block)
}

export function dropPart(block: SlabBlock, slab: number): void {
  if (block.parts.delete(slab)) forgetJoined(block)
}

function forgetJoined(block: SlabBlock) {
  block.joinedRows = new Map()
  block.joinedFailures = new Map()
}

/** The block's parts in slab order. */
const partsInOrder = (block: SlabBlock) => [...block.parts].sort((x, y) => x[0] - y[0])

/** The row at place i of a block: every part's values; undefined when no part has the row. */
function joinedRow(block: SlabBlock, i: number): RowObject | undefined {
  if (block.parts.size === 1) return block.parts.values().next().value?.rows[i]
  if (block.joinedRows.has(i)) return block.joinedRows.get(i)
  let row: RowObject | undefined
  for (const [, part] of partsInOrder(block)) {
    const from = part.rows[i]
    if (from === undefined) continue
    row ??= {}
    for (const name of Object.keys(from)) setField(row, name, from[name])
  }
  block.joinedRows.set(i, row)
  return row
}

/**
 * Why the row at place i lacks values. A slab whose every column failed names its columns when
 * other parts stand beside it, so that its failure hides none of their values; when every part
 * failed whole alike, the row failed whole.
 */
function joinedFailure(block: SlabBlock, i: number, columnsOf: (slab: number) => readonly string[]): ReadFailure | undefined {
  if (block.parts.size === 1) return block.parts.values().next().value?.failures?.[i]
  if (block.joinedFailures.has(i)) return block.joinedFailures.get(i)
  const parts = partsInOrder(block)
  const failed: [number, ReadFailure][] = []
  for (const [slab, part] of parts) {
    const failure = part.failures?.[i]
    if (failure !== undefined) failed.push([slab, failure])
  }
  let joined: ReadFailure | undefined
  if (failed.length > 0) {
    const [[, first]] = failed
    const wholeAlike = failed.length === parts.length && failed.every(([, f]) => f.columns === null && f.message === first.message)
    if (wholeAlike) joined = first
    else {
      const columns = new Map<string, string>()
      for (const [slab, failure] of failed) {
        if (failure.columns === null) for (const name of columnsOf(slab)) columns.set(name, failure.message)
        else for (const [name, message] of failure.columns) columns.set(name, message)
      }
      joined = { message: first.message, columns }
    }
  }
  block.joinedFailures.set(i, joined)
  return joined
}

const placeOf = (position: number) => {
  const block = Math.floor(position / blockSize)
  return { block, i: position - block * blockSize }
}

/** The stored row at a display position, or undefined while its block is not stored. */
export function storedRow(blocks: ReadonlyMap<number, SlabBlock>, position: number): RowObject | undefined {
  const { block, i } = placeOf(position)
  const stored = blocks.get(block)
  return stored === undefined ? undefined : joinedRow(stored, i)
}

/** Why the stored row at a display position lacks values, or undefined when it lacks none. */
export function storedFailure(
  blocks: ReadonlyMap<number, SlabBlock>,
  position: number,
  columnsOf: (slab: number) => readonly string[],
): ReadFailure | undefined {
  const { block, i } = placeOf(position)
  const stored = blocks.get(block)
  return stored === undefined ? undefined : joinedFailure(stored, i, columnsOf)
}
