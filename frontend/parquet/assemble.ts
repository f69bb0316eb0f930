import { type ColumnRecord, type ColumnValue, plainText, setField } from './columnValue.js'
import type { ValueParsers } from './parsers.js'
import { looksLikeList, looksLikeMap, type SchemaNode } from './schema.js'
import { decodeVariantColumn } from './variant.js'

/** A list of cell values: a plain list, or a typed array that a page's values came in. */
export type ValueList = ArrayLike<ColumnValue>

/** Column data map: dotted leaf or group path → that node's data over one row group. */
export type ColumnDataMap = Map<string, ValueList>

// Repetition kinds along a schema path, as small codes for the level loop. An OPTIONAL level
// makes no list of its own: its entry stands in its parent's list, and an absent group is marked
// there by its level's `AbsentGroup` until the group's own node is built. A level without a
// repetition type counts as optional but keeps a wrapper list of one entry, which stays in the values.
const REQUIRED = 0
const OPTIONAL = 1
const REPEATED = 2
const WRAPPED = 3

const emptyLevels: ArrayLike<number> = new Uint8Array(0)

function repetitionCode(node: SchemaNode): number {
  const type = node.element.repetition_type
  return type === 'REQUIRED' ? REQUIRED : type === 'REPEATED' ? REPEATED : type === 'OPTIONAL' ? OPTIONAL : WRAPPED
}

/** The mark of an absent OPTIONAL group at schema depth `level` (its path's length) in leaf data; never a cell value. */
class AbsentGroup {
  constructor(readonly level: number) {}
}

const absentGroups: AbsentGroup[] = []

function absentAt(level: number): ColumnValue {
  absentGroups[level] ??= new AbsentGroup(level)
  return absentGroups[level] as unknown as ColumnValue
}

/** Whether a leaf data entry marks an absent group; tests read assembled leaf data by it. */
export function absentGroupLevel(entry: unknown): number | undefined {
  return entry instanceof AbsentGroup ? entry.level : undefined
}

/** A container per level: a REPEATED level's list, or the wrapper of a level without a repetition type. */
function hasList(code: number): boolean {
  return code === REPEATED || code === WRAPPED
}

/**
 * Appends one page's entries to `output` (one entry per record, nested by the levels), continuing
 * the output's last record when the page starts inside it. A column without levels hands back its
 * values list itself, so pages of a flat REQUIRED column are never copied.
 */
export function assembleLevels(
  output: ColumnValue[],
  definitionLevels: ArrayLike<number>,
  repetitionLevels: ArrayLike<number>,
  values: ValueList,
  schemaPath: SchemaNode[],
): ValueList {
  const depth = schemaPath.length
  const types = new Uint8Array(depth)
  let maxDef = 0
  for (let k = 1; k < depth; k++) {
    types[k] = repetitionCode(schemaPath[k])
    if (types[k] !== REQUIRED) maxDef++
  }
  const hasDef = definitionLevels.length > 0
  const hasRep = repetitionLevels.length > 0
  if (!hasDef && !hasRep) {
    if (maxDef === 0 || values.length === 0) return values
  }
  const leafParent = depth - 2

  // A flat OPTIONAL column: each entry is its value or null.
  if (!hasRep && depth === 2 && (types[1] === OPTIONAL || types[1] === WRAPPED)) {
    return appendOptional(output, hasDef ? definitionLevels : undefined, values)
  }

  const defs = hasDef ? definitionLevels : emptyLevels
  const reps = hasRep ? repetitionLevels : emptyLevels
  const count = hasDef ? defs.length : hasRep ? reps.length : values.length
  const stack: ColumnValue[][] = [output]
  // Each list is made at its final size and written by index, not grown from empty by pushes
  // (which give even a list of one entry room for seventeen): a wrapper holds one entry, a
  // REPEATED level's list one per element the levels ahead start in it. `fills` holds the next
  // index of each list on the stack: the output and lists from an earlier page go on at their end.
  const fills = new Int32Array(depth + 1)
  fills[0] = output.length
  let current = output
  let p = 0
  let d = 0
  let r = 0
  let next = 0
  const valueCount = values.length

  if (hasRep && reps[0] > 0) {
    const target = reps[0]
    while ((p < leafParent || types[p + 1] === REPEATED) && r < target) {
      p++
      if (types[p] !== REQUIRED) d++
      if (hasList(types[p])) {
        const last = current.length > 0 ? current[current.length - 1] : undefined
        if (!Array.isArray(last)) throw new Error('parquet page continues a record that does not exist')
        current = last
        fills[stack.length] = last.length
        stack.push(current)
      }
      if (types[p] === REPEATED) r++
    }
  }

  for (let i = 0; i < count; i++) {
    const def = hasDef ? defs[i] : maxDef
    const rep = hasRep ? reps[i] : 0
    while (p > 0 && ((hasRep && rep < r) || types[p] !== REPEATED)) {
      if (types[p] !== REQUIRED) d--
      if (hasList(types[p])) stack.pop()
      if (types[p] === REPEATED) r--
      p--
    }
    current = stack[stack.length - 1]
    while ((p < leafParent || types[p + 1] === REPEATED) && (d < def || types[p + 1] === REQUIRED)) {
      p++
      if (types[p] !== REQUIRED) d++
      if (hasList(types[p])) {
        const container: ColumnValue[] = new Array(types[p] === WRAPPED ? 1 : elementsAhead(reps, i, count, r + 1))
        current[fills[stack.length - 1]++] = container
        current = container
        fills[stack.length] = 0
        stack.push(container)
      }
      if (types[p] === REPEATED) r++
    }
    // Below the levels the entry reaches: a null leaf, an empty list, or an absent group.
    const entry = def === maxDef ? (next < valueCount ? values[next++] : undefined)
      : p === leafParent ? null : types[p + 1] === OPTIONAL ? absentAt(p + 1) : []
    current[fills[stack.length - 1]++] = entry
  }
  return output
}

/**
 * The elements of a list at repetition level `level` that starts at entry `i`: that entry's, and
 * one for each entry after it at that level before the levels leave the list (or the page ends).
 */
function elementsAhead(reps: ArrayLike<number>, i: number, count: number, level: number): number {
  let elements = 1
  if (reps.length === 0) return elements
  for (let j = i + 1; j < count; j++) {
    const rep = reps[j]
    if (rep < level) break
    if (rep === level) elements++
  }
  return elements
}

/**
 * Appends a flat OPTIONAL page's entries. An empty output is replaced by a list made at its final
 * size: index writes into it cost less than half of growing a list by pushes.
 */
function appendOptional(output: ColumnValue[], definitionLevels: ArrayLike<number> | undefined, values: ValueList): ValueList {
  const valueCount = values.length
  const count = definitionLevels ? definitionLevels.length : valueCount
  if (output.length > 0) {
    let next = 0
    if (definitionLevels === undefined) for (let i = 0; i < count; i++) output.push(values[i])
    else {
      for (let i = 0; i < count; i++) {
        output.push(definitionLevels[i] === 1 ? (next < valueCount ? values[next++] : undefined) : null)
      }
    }
    return output
  }
  // Without levels the values are the entries themselves. A plain list of them is the page's own
  // (texts, dictionary entries, converted values) and is taken uncopied; typed numbers stay typed, in
  // a copy, since they may view a buffer that later pages reuse.
  if (definitionLevels === undefined) {
    if (Array.isArray(values)) return values
    if (isTypedList(values)) return typedCopy(values)
  }
  const list: ColumnValue[] = new Array(count)
  if (definitionLevels === undefined) {
    for (let i = 0; i < count; i++) list[i] = values[i]
    return list
  }
  let next = 0
  for (let i = 0; i < count; i++) {
    list[i] = definitionLevels[i] === 1 ? (next < valueCount ? values[next++] : undefined) : null
  }
  return list
}

/**
 * Combines the leaf data of a group's leaves into one value list under the group's own path:
 * lists, maps and structs, each absent OPTIONAL group made absent. `depth` counts the lists
 * (REPEATED levels and wrappers) between the column's rows and the node's entries.
 */
export function buildNestedValues(
  columnData: ColumnDataMap,
  node: SchemaNode,
  parsers: ValueParsers,
  depth = 0,
): void {
  const key = node.path.join('.')
  const repetition = node.element.repetition_type
  const optional = repetition === 'OPTIONAL'
  const level = node.path.length

  if (looksLikeList(node)) {
    const repeated = node.children[0]
    let element = repeated
    let elementDepth = depth
    if (repeated.children.length === 1) {
      element = repeated.children[0]
      elementDepth = depth + 1
    }
    buildNestedValues(columnData, element, parsers, elementDepth)
    const elementKey = element.path.join('.')
    const list = columnData.get(elementKey)
    if (list === undefined) throw new Error('parquet list column missing values')
    if (optional) clearAbsent(list, depth, level)
    columnData.delete(elementKey)
    columnData.set(key, list)
    return
  }

  if (looksLikeMap(node)) {
    const keyValue = node.children[0]
    buildNestedValues(columnData, keyValue.children[0], parsers, depth + 1)
    buildNestedValues(columnData, keyValue.children[1], parsers, depth + 1)
    const keysKey = `${key}.${keyValue.element.name}.key`
    const valuesKey = `${key}.${keyValue.element.name}.value`
    const keys = columnData.get(keysKey)
    if (keys === undefined) throw new Error('parquet map column missing keys')
    const values = columnData.get(valuesKey)
    if (values === undefined) throw new Error('parquet map column missing values')
    if (keys.length !== values.length) throw new Error('parquet map column key/value length mismatch')
    columnData.delete(keysKey)
    columnData.delete(valuesKey)
    columnData.set(key, zipMap(keys, values, depth, level))
    return
  }

  if (node.children.length > 0) {
    const fieldDepth = repetition === 'REPEATED' || repetition === undefined ? depth + 1 : depth
    const names: string[] = []
    const lists: ValueList[] = []
    for (const child of node.children) {
      buildNestedValues(columnData, child, parsers, fieldDepth)
      const childKey = child.path.join('.')
      const data = columnData.get(childKey)
      if (data === undefined) throw new Error('parquet struct missing child data')
      const name = child.element.name ?? ''
      // A name given twice keeps its first place and its last data, as a record would.
      const at = names.indexOf(name)
      if (at < 0) {
        names.push(name)
        lists.push(data)
      } else {
        lists[at] = data
      }
    }
    for (const child of node.children) columnData.delete(child.path.join('.'))
    let result = zipFields(names, lists, fieldDepth, level, true)
    if (node.element.logical_type?.type === 'VARIANT') result = decodeVariantColumn(result, parsers) as ColumnValue[]
    columnData.set(key, result)
  }
}

/** Makes each mark of an absent group at `level`, `depth` lists down, absent; marks of groups above it stay. */
function clearAbsent(list: ValueList, depth: number, level: number): void {
  const target = list as ColumnValue[]
  const length = target.length
  if (depth === 0) {
    for (let i = 0; i < length; i++) {
      const entry = target[i]
      if (entry instanceof AbsentGroup && entry.level === level) target[i] = undefined
    }
    return
  }
  for (let i = 0; i < length; i++) {
    const entry = target[i]
    if (Array.isArray(entry)) clearAbsent(entry, depth - 1, level)
  }
}

/**
 * One record per row (at `depth` 0) from the rows' key lists and value lists, named by the keys'
 * plain texts; a row marked as the absent map of schema depth `level` is absent, one marked as an
 * absent group above it keeps its mark.
 */
export function zipMap(keys: ValueList, values: ValueList, depth: number, level = -1): ColumnValue[] {
  const rows = keys.length
  const result: ColumnValue[] = new Array(rows)
  for (let r = 0; r < rows; r++) {
    const rowKeys = keys[r]
    const rowValues = values[r]
    if (rowKeys instanceof AbsentGroup) {
      result[r] = rowKeys.level === level ? undefined : rowKeys
      continue
    }
    if (depth > 0) {
      result[r] = Array.isArray(rowKeys)
        ? zipMap(rowKeys, Array.isArray(rowValues) ? rowValues : [], depth - 1, level)
        : undefined
      continue
    }
    if (!Array.isArray(rowKeys)) {
      result[r] = undefined
      continue
    }
    const record: ColumnRecord = {}
    const valueList: ValueList = Array.isArray(rowValues) ? rowValues : []
    for (let j = 0; j < rowKeys.length; j++) {
      const value = j < valueList.length ? valueList[j] : null
      setField(record, plainText(rowKeys[j]), value === undefined || value instanceof AbsentGroup ? null : value)
    }
    result[r] = record
  }
  return result
}

/** One record per position from a record of field name → that field's data, zipped `depth` levels down. */
export function zipStruct(fields: Record<string, ValueList>, depth: number): ColumnValue[] {
  const names = Object.keys(fields)
  return zipFields(names, names.map((name) => fields[name]), depth, -1, false)
}

/**
 * Fields as parallel lists of names and data, so no record is built per entry above depth 0.
 * With `reuseBelow`, the lists below the top are the leaves' own, which nothing reads after the
 * zip: the records there take the places of the first field's entries.
 */
function zipFields(
  names: string[], lists: ValueList[], depth: number, level: number, reuseBelow: boolean, inPlace = false,
): ColumnValue[] {
  const width = names.length
  if (width === 0) return []
  const first = lists[0]
  if (!isList(first)) return []
  const count = first.length
  for (let k = 0; k < width; k++) {
    const data = lists[k]
    if (!isList(data) || data.length !== count) throw new Error('parquet struct parsing error')
  }
  const result: ColumnValue[] = inPlace && Array.isArray(first) ? first : new Array(count)
  if (depth === 0) {
    for (let i = 0; i < count; i++) result[i] = zipRecord(names, lists, i, level)
    return result
  }
  for (let i = 0; i < count; i++) {
    const head = first[i]
    if (head instanceof AbsentGroup) {
      result[i] = sameMark(lists, i, head)
      continue
    }
    const inner: ValueList[] = new Array(width)
    for (let k = 0; k < width; k++) inner[k] = lists[k][i] as ValueList
    result[i] = zipFields(names, inner, depth - 1, level, reuseBelow, reuseBelow)
  }
  return result
}

/** The record at position `i`; absent where it is marked as the absent struct of `level`. */
function zipRecord(names: string[], lists: ValueList[], i: number, level: number): ColumnValue {
  const head = lists[0][i]
  if (head instanceof AbsentGroup) {
    const mark = sameMark(lists, i, head)
    return head.level === level ? undefined : mark
  }
  const record: ColumnRecord = {}
  for (let k = 0; k < names.length; k++) {
    const value = lists[k][i]
    // Fields disagreeing on whether the struct is there: the leaves' levels do not fit one another.
    if (value instanceof AbsentGroup) throw new Error('parquet struct parsing error')
    setField(record, names[k], value)
  }
  return record
}

/** The mark every field holds at position `i`, which must be the same one. */
function sameMark(lists: ValueList[], i: number, mark: AbsentGroup): ColumnValue {
  for (let k = 1; k < lists.length; k++) {
    if (lists[k][i] !== (mark as unknown)) throw new Error('parquet struct parsing error')
  }
  return mark as unknown as ColumnValue
}

type TypedList = Int32Array | Uint32Array | Float32Array | Float64Array | BigInt64Array | BigUint64Array

// Typed copies of page values that a reader has copied out and handed back, taken again by later
// pages of the same kind and length: fresh memory costs more here than the copy itself. Only
// copies made here are taken back, so no view of a file's bytes is ever written over.
const maxSpareBytes = 1 << 24
const ownCopies = new WeakSet<TypedList>()
const spares = new Map<string, TypedList[]>()
let spareBytes = 0

function spareKey(list: TypedList): string {
  return `${list.constructor.name} ${list.length}`
}

function typedCopy(values: TypedList): TypedList {
  const spare = spares.get(spareKey(values))?.pop()
  let copy: TypedList
  if (spare === undefined) copy = values.slice()
  else {
    spareBytes -= spare.byteLength
    ;(spare as Float64Array).set(values as Float64Array)
    copy = spare
  }
  ownCopies.add(copy)
  return copy
}

/**
 * Hands back a chunk's value list once nothing will read it again: a typed copy of page values
 * is then kept for a later page, while there is room.
 */
export function recycleValueList(list: ValueList): void {
  if (!isTypedList(list) || !ownCopies.has(list) || spareBytes + list.byteLength > maxSpareBytes) return
  ownCopies.delete(list)
  const key = spareKey(list)
  const kept = spares.get(key)
  if (kept) kept.push(list)
  else spares.set(key, [list])
  spareBytes += list.byteLength
}

function isTypedList(values: ValueList): values is TypedList {
  return values instanceof Int32Array || values instanceof Uint32Array || values instanceof Float32Array
    || values instanceof Float64Array || values instanceof BigInt64Array || values instanceof BigUint64Array
}

// A page's values may stay the typed array they were decoded into; a byte view is a value, not a list.
function isList(value: unknown): value is ValueList {
  return Array.isArray(value) || (ArrayBuffer.isView(value) && !(value instanceof Uint8Array) && !(value instanceof DataView))
}
