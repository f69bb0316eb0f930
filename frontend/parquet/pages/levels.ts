import type { ByteCursor } from '../cursor.js'
import { bitsNeeded, decodeHybridRuns, type LevelBound } from '../hybrid.js'
import { type DataPageHeader, type DataPageHeaderV2, requireEntries } from './pageHeader.js'
import { maxDefLevel, maxRepLevel, type SchemaNode } from '../schema.js'
import { readUnsignedVarint32 } from '../thrift.js'

/** The level list of a column whose maximum level is 0, or of a page whose every entry is at the maximum. */
export const noLevels = new Uint32Array(0)

export const definitionBound = (max: number): LevelBound => ({ max, name: 'definition level' })
const repetitionBound = (max: number): LevelBound => ({ max, name: 'repetition level' })

/** Repetition levels by the hybrid with a 4-byte length prefix; none when the column's maximum is 0. */
export function readRepLevelsV1(cursor: ByteCursor, header: DataPageHeader, schemaPath: SchemaNode[]): Uint32Array {
  const maxRep = maxRepLevel(schemaPath)
  const count = requireEntries(header.num_values)
  if (maxRep === 0) return noLevels
  const levels = new Uint32Array(count)
  decodeHybridRuns(cursor, bitsNeeded(maxRep), levels, undefined, repetitionBound(maxRep))
  return levels
}

/** The definition levels, emptied when none is below the maximum, and the number of nulls. */
export function readDefLevelsV1(
  cursor: ByteCursor, header: DataPageHeader, schemaPath: SchemaNode[],
): { definitionLevels: Uint32Array, numNulls: number } {
  const maxDef = maxDefLevel(schemaPath)
  const count = requireEntries(header.num_values)
  if (maxDef === 0) return { definitionLevels: noLevels, numNulls: 0 }
  if (oneRunAtMaximum(cursor, maxDef, count)) return { definitionLevels: noLevels, numNulls: 0 }
  // Decoded into a buffer lent to every page in turn: most pages have no null, and then their
  // levels are only counted, and only a page with nulls keeps a copy.
  let levels: Uint32Array
  if (count > maxLentLevels) levels = new Uint32Array(count)
  else {
    if (levelScratch.length < count) levelScratch = new Uint32Array(count)
    levels = levelScratch.subarray(0, count)
  }
  decodeHybridRuns(cursor, bitsNeeded(maxDef), levels, undefined, definitionBound(maxDef))
  const numNulls = count - valuesAt(levels, maxDef)
  return { definitionLevels: numNulls === 0 ? noLevels : levels.slice(), numNulls }
}

/**
 * Whether length-prefixed levels open with one RLE run of `maxDef` over all `count` entries, as a
 * page without nulls usually has them; the cursor then ends after the levels, as their decode
 * leaves it. Anything else, damage included, is left to the decode, which sees it as before.
 */
function oneRunAtMaximum(cursor: ByteCursor, maxDef: number, count: number): boolean {
  const { view, offset } = cursor
  if (count === 0 || offset + 4 > view.byteLength) return false
  const start = offset + 4
  const length = view.getUint32(offset, true)
  const limit = Math.min(start + length, view.byteLength)
  if (start >= limit) return false
  let header: number
  const runCursor = { view, offset: start }
  try {
    header = readUnsignedVarint32(runCursor) >>> 0
  } catch {
    return false
  }
  const width = (bitsNeeded(maxDef) + 7) >>> 3
  if ((header & 1) !== 0 || header >>> 1 < count || width > 4 || runCursor.offset + width > limit) return false
  let value = 0
  for (let i = 0; i < width; i++) value += view.getUint8(runCursor.offset + i) * 2 ** (8 * i)
  if (value !== maxDef) return false
  cursor.offset = start + length
  return true
}

// A page with more levels than this (16 MiB of them) decodes them into a buffer of its own, so a
// huge page leaves no huge buffer behind.
const maxLentLevels = 1 << 22
let levelScratch = new Uint32Array(0)

/** The entries that hold a value: those at the maximum definition level. */
export function valuesAt(levels: Uint32Array, maxDef: number): number {
  let count = 0
  for (let i = 0; i < levels.length; i++) if (levels[i] === maxDef) count++
  return count
}

export function readRepLevelsV2(cursor: ByteCursor, header: DataPageHeaderV2, schemaPath: SchemaNode[]): Uint32Array {
  const maxRep = maxRepLevel(schemaPath)
  const length = header.repetition_levels_byte_length ?? 0
  let levels = noLevels
  if (maxRep > 0) {
    levels = new Uint32Array(requireEntries(header.num_values))
    decodeHybridRuns(cursor, bitsNeeded(maxRep), levels, length, repetitionBound(maxRep))
  }
  cursor.offset = length
  return levels
}

export function readDefLevelsV2(cursor: ByteCursor, header: DataPageHeaderV2, schemaPath: SchemaNode[]): Uint32Array {
  const maxDef = maxDefLevel(schemaPath)
  if (maxDef === 0) return noLevels
  const levels = new Uint32Array(requireEntries(header.num_values))
  decodeHybridRuns(cursor, bitsNeeded(maxDef), levels, header.definition_levels_byte_length ?? 0, definitionBound(maxDef))
  return levels
}
