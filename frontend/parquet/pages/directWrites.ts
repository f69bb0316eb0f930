import type { ValueList } from '../assemble.js'
import type { ColumnValue } from '../columnValue.js'
import { mapThroughDictionary } from '../convert.js'
import type { DecodedPage, EntryPlace } from './dataPage.js'
import type { DecodedValues } from '../encodings.js'
import type { ColumnReadContext } from '../plan.js'
import type { Encoding } from '../types.js'

/**
 * Where a flat column's entries go straight, with no value list of their own: row `first` + i of
 * the row group to `list[at + i]`, for the rows before `end`; entries outside them are counted only.
 */
export interface FlatTarget {
  list: ColumnValue[]
  at: number
  first: number
  end: number
}

/**
 * A flat page's entries written into the target from row `row` of the group, as `assembleLevels`
 * makes them (a value, or null at a level below 1); gives the page's entry count. Dictionary
 * indices are looked up straight into the target, every one checked as `mapThroughDictionary` checks.
 */
export function writeFlatEntries(
  target: FlatTarget, row: number, page: DecodedPage, dictionary: ArrayLike<ColumnValue> | undefined,
  encoding: Encoding | undefined, context: ColumnReadContext,
): number {
  if (page.placed !== undefined) return page.placed
  const lookUp = !page.converted && dictionary !== undefined && encoding !== undefined && encoding.endsWith('_DICTIONARY')
  const values: ValueList = page.converted || lookUp ? page.dataPage as ValueList
    : mapThroughDictionary(page.dataPage as DecodedValues, dictionary, encoding, context) as ValueList
  if (lookUp) requireIndices(values as Uint32Array, dictionary.length)
  const levels = page.definitionLevels
  const count = levels.length > 0 ? levels.length : values.length
  const from = Math.max(target.first - row, 0)
  const to = Math.min(target.end - row, count)
  const { list } = target
  const at = target.at + row - target.first
  if (levels.length === 0) {
    if (lookUp) lookUpEntries(values as Uint32Array, dictionary, from, to, list, at)
    else copyEntries(values, from, to, list, at)
    return count
  }
  const valueCount = values.length
  let next = 0
  for (let i = 0; i < from; i++) if (levels[i] === 1) next++
  for (let i = from; i < to; i++) {
    if (levels[i] !== 1) list[at + i] = null
    else if (next >= valueCount) list[at + i] = undefined
    else list[at + i] = lookUp ? dictionary[(values as Uint32Array)[next++]] : values[next++]
  }
  return count
}

/** The place of a page's entries in the target, when the target takes every one of them. */
export function wholePagePlace(target: FlatTarget, row: number, entries: number | undefined): EntryPlace | undefined {
  if (entries === undefined || row < target.first || row + entries > target.end) return undefined
  return { list: target.list, at: target.at + row - target.first }
}

function requireIndices(indices: Uint32Array, size: number): void {
  for (let i = 0; i < indices.length; i++) {
    if (!(indices[i] < size)) throw new Error(`parquet dictionary index ${indices[i]} out of range for ${size} entries`)
  }
}

function lookUpEntries(
  indices: Uint32Array, dictionary: ArrayLike<ColumnValue>, from: number, to: number, list: ColumnValue[], at: number,
): void {
  for (let i = from; i < to; i++) list[at + i] = dictionary[indices[i]]
}

/** Entries `from` to `to` − 1 of `values` written to `list` from `at` + `from`. */
export function copyEntries(values: ValueList, from: number, to: number, list: ColumnValue[], at: number): void {
  // One loop per kind of list, so that each reads one kind of element and writes one kind of list.
  if (Array.isArray(values)) copyPlain(values, from, to, list, at)
  else if (values instanceof Float64Array) copyDoubles(values, from, to, list, at)
  else if (values instanceof Int32Array) copyInt32s(values, from, to, list, at)
  else if (values instanceof BigInt64Array) copyInt64s(values, from, to, list, at)
  else copyTyped(values, from, to, list, at)
}

function copyPlain(values: readonly ColumnValue[], from: number, to: number, list: ColumnValue[], at: number): void {
  for (let i = from; i < to; i++) list[at + i] = values[i]
}

function copyDoubles(values: Float64Array, from: number, to: number, list: ColumnValue[], at: number): void {
  for (let i = from; i < to; i++) list[at + i] = values[i]
}

function copyInt32s(values: Int32Array, from: number, to: number, list: ColumnValue[], at: number): void {
  for (let i = from; i < to; i++) list[at + i] = values[i]
}

function copyInt64s(values: BigInt64Array, from: number, to: number, list: ColumnValue[], at: number): void {
  for (let i = from; i < to; i++) list[at + i] = values[i]
}

function copyTyped(values: ValueList, from: number, to: number, list: ColumnValue[], at: number): void {
  for (let i = from; i < to; i++) list[at + i] = values[i]
}
