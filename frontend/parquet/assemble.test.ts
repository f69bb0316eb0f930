import { describe, expect, it } from 'vitest'
import type { ColumnValue } from './columnValue.js'
import {
  absentGroupLevel, assembleLevels, buildNestedValues, type ColumnDataMap, type ValueList, zipMap, zipStruct,
} from './assemble.js'
import { builtInParsers } from './parsers.js'
import type { SchemaNode } from './schema.js'
import type { ConvertedType, FieldRepetitionType, SchemaElement } from './types.js'

type Rep = FieldRepetitionType
interface Spec { name: string, rep: Rep, converted?: ConvertedType, children?: Spec[] }

function g(name: string, rep: Rep, children: Spec[], converted?: ConvertedType): Spec {
  return { name, rep, children, converted }
}
function leaf(name: string, rep: Rep): Spec {
  return { name, rep }
}

/** A schema tree below a root named "schema". */
function tree(...specs: Spec[]): SchemaNode {
  const build = (spec: Spec, path: string[]): SchemaNode => {
    const element: SchemaElement = { name: spec.name, repetition_type: spec.rep, converted_type: spec.converted }
    if (!spec.children) element.type = 'INT32'
    else element.num_children = spec.children.length
    const children = (spec.children ?? []).map((child) => build(child, [...path, child.name]))
    return { element, children, path, count: 1 + children.reduce((sum, child) => sum + child.count, 0) }
  }
  const children = specs.map((spec) => build(spec, [spec.name]))
  return {
    element: { name: 'schema', num_children: specs.length },
    children,
    path: [],
    count: 1 + children.reduce((sum, child) => sum + child.count, 0),
  }
}

/** The schema path from the root to the node at `names`. */
function pathTo(root: SchemaNode, ...names: string[]): SchemaNode[] {
  const path = [root]
  let node = root
  for (const name of names) {
    node = node.children.find((child) => child.element.name === name)!
    path.push(node)
  }
  return path
}

/** Levels as (definition, repetition) pairs. */
function assemble(path: SchemaNode[], pages: [number, number][][], values: ColumnValue[][]): ValueList {
  let output: ColumnValue[] = []
  for (let i = 0; i < pages.length; i++) {
    const defs = pages[i].map(([def]) => def)
    const reps = path.some((node) => node.element.repetition_type === 'REPEATED') ? pages[i].map(([, rep]) => rep) : []
    output = assembleLevels(output, defs, reps, values[i], path) as ColumnValue[]
  }
  return output
}

/** Leaf data with each mark of an absent group written as `absent@` and its schema depth. */
function marked(value: unknown): unknown {
  const level = absentGroupLevel(value)
  if (level !== undefined) return `absent@${level}`
  return Array.isArray(value) ? value.map(marked) : value
}

const threeLevel = tree(g('l', 'OPTIONAL', [g('list', 'REPEATED', [leaf('element', 'OPTIONAL')])], 'LIST'))
const twoLevel = tree(g('l', 'OPTIONAL', [leaf('item', 'REPEATED')], 'LIST'))
const repeatedLeaf = tree(leaf('r', 'REPEATED'))
const repeatedGroup = tree(g('rg', 'REPEATED', [leaf('a', 'OPTIONAL')]))
const optionalStruct = tree(g('s', 'OPTIONAL', [leaf('x', 'OPTIONAL'), leaf('y', 'REQUIRED')]))
const listOfStructs = tree(g('l', 'OPTIONAL', [g('list', 'REPEATED', [g('element', 'OPTIONAL', [leaf('x', 'OPTIONAL')])])], 'LIST'))
const listOfLists = tree(g('outer', 'OPTIONAL', [g('list', 'REPEATED', [
  g('element', 'OPTIONAL', [g('list', 'REPEATED', [leaf('element', 'OPTIONAL')])], 'LIST'),
])], 'LIST'))
const optionalMap = tree(g('m', 'OPTIONAL', [g('key_value', 'REPEATED', [leaf('key', 'REQUIRED'), leaf('value', 'OPTIONAL')])], 'MAP'))
const mapOfStructs = tree(g('m', 'REQUIRED', [g('key_value', 'REPEATED', [
  leaf('key', 'REQUIRED'), g('value', 'OPTIONAL', [leaf('a', 'OPTIONAL')]),
])], 'MAP'))
const oddMap = tree(g('m', 'OPTIONAL', [g('kv', 'REPEATED', [leaf('k', 'REQUIRED'), leaf('v', 'OPTIONAL')])], 'MAP'))
const flat = tree(leaf('o', 'OPTIONAL'), leaf('q', 'REQUIRED'))
const structOfGroups = tree(g('s', 'OPTIONAL', [g('a', 'OPTIONAL', [leaf('x', 'OPTIONAL')]), g('b', 'OPTIONAL', [leaf('y', 'OPTIONAL')])]))
const listInStruct = tree(g('s', 'OPTIONAL', [g('t', 'OPTIONAL', [g('list', 'REPEATED', [leaf('element', 'OPTIONAL')])], 'LIST')]))

describe('assembleLevels', () => {
  // An OPTIONAL group makes no list of its own: an absent one is marked with its depth.
  it.each<[string, SchemaNode[], [number, number][][], ColumnValue[][], unknown[]]>([
    ['three-level list', pathTo(threeLevel, 'l', 'list', 'element'),
      [[[3, 0], [2, 1], [3, 1], [0, 0], [1, 0], [2, 0], [3, 0]]], [[1, 3, 5]],
      [[1, null, 3], 'absent@1', [], [null], [5]]],
    ['two-level list', pathTo(twoLevel, 'l', 'item'), [[[2, 0], [2, 1], [0, 0], [1, 0]]], [[1, 2]],
      [[1, 2], 'absent@1', null]],
    ['top-level repeated leaf', pathTo(repeatedLeaf, 'r'), [[[1, 0], [1, 1], [0, 0]]], [[1, 2]], [[1, 2], null]],
    ['three-level list cut across pages', pathTo(threeLevel, 'l', 'list', 'element'),
      [[[3, 0], [3, 1]], [[3, 1], [3, 0]]], [[1, 2], [3, 4]], [[1, 2, 3], [4]]],
    ['two-level list cut across pages', pathTo(twoLevel, 'l', 'item'),
      [[[2, 0], [2, 1]], [[2, 1], [2, 0]]], [[1, 2], [3, 4]], [[1, 2, 3], [4]]],
    ['repeated leaf cut across pages', pathTo(repeatedLeaf, 'r'),
      [[[1, 0], [1, 1]], [[1, 1], [1, 0]]], [[1, 2], [3, 4]], [[1, 2, 3], [4]]],
    ['list of lists cut inside the inner list', pathTo(listOfLists, 'outer', 'list', 'element', 'list', 'element'),
      [[[5, 0], [5, 2]], [[5, 2], [5, 1], [5, 0]]], [[1, 2], [3, 4, 5]],
      [[[1, 2, 3], [4]], [[5]]]],
    ['list of lists with an absent list at each level', pathTo(listOfLists, 'outer', 'list', 'element', 'list', 'element'),
      [[[0, 0], [1, 0], [2, 0], [3, 0], [3, 1], [4, 0], [5, 0]]], [[7]],
      ['absent@1', [], ['absent@3'], [[], []], [[null]], [[7]]]],
    ['field of an OPTIONAL struct', pathTo(optionalStruct, 's', 'x'), [[[2, 0], [1, 0], [0, 0], [2, 0]]], [[1, 2]],
      [1, null, 'absent@1', 2]],
    ['list of OPTIONAL structs cut across pages', pathTo(listOfStructs, 'l', 'list', 'element', 'x'),
      [[[4, 0], [3, 1], [2, 1]], [[4, 1], [0, 0], [1, 0], [4, 0]]], [[1], [2, 3]],
      [[1, null, 'absent@3', 2], 'absent@1', [], [3]]],
    ['continuation of a list past an absent group', pathTo(listOfStructs, 'l', 'list', 'element', 'x'),
      [[[4, 0], [2, 1]], [[4, 1]]], [[1], [2]], [[1, 'absent@3', 2]]],
    ['flat OPTIONAL column over pages', pathTo(flat, 'o'), [[[1, 0], [0, 0]], [[1, 0], [1, 0]]], [[7], [8, 9]],
      [7, null, 8, 9]],
    ['defined entry beyond the values', pathTo(flat, 'o'), [[[1, 0], [1, 0]]], [[7]], [7, undefined]],
  ])('%s', (_name, path, pages, values, expected) => {
    expect(marked(assemble(path, pages, values))).toEqual(expected)
  })

  it('hands back the values of a flat REQUIRED page, leaving the output alone', () => {
    const values = new Int32Array([1, 2, 3])
    const output: ColumnValue[] = []
    expect(assembleLevels(output, [], [], values, pathTo(flat, 'q'))).toBe(values)
    expect(output).toEqual([])
  })

  it('fills every entry of an OPTIONAL column to the maximum when the page has no definition levels', () => {
    const output: ColumnValue[] = [1]
    expect(assembleLevels(output, [], [], [2, 3], pathTo(flat, 'o'))).toBe(output)
    expect(output).toEqual([1, 2, 3])
  })

  it.each([
    ['an empty output', []],
    ['a last entry that is not a list', [5]],
  ])('fails a continuation of %s', (_name, output) => {
    expect(() => assembleLevels(output as ColumnValue[], [1], [1], [9], pathTo(repeatedLeaf, 'r')))
      .toThrow(Error)
  })
})

/** Leaf data of every leaf under `root`, assembled from (definition, repetition) levels and values. */
function columnData(root: SchemaNode, leaves: Record<string, [[number, number][], ColumnValue[]]>): ColumnDataMap {
  const map: ColumnDataMap = new Map()
  for (const [key, [levels, values]] of Object.entries(leaves)) {
    map.set(key, assemble(pathTo(root, ...key.split('.')), [levels], [values]))
  }
  return map
}

function built(root: SchemaNode, leaves: Record<string, [[number, number][], ColumnValue[]]>): ValueList | undefined {
  const map = columnData(root, leaves)
  const node = root.children[0]
  buildNestedValues(map, node, builtInParsers)
  expect([...map.keys()]).toEqual([node.element.name])
  return map.get(node.element.name!)
}

describe('buildNestedValues', () => {
  it.each<[string, SchemaNode, Record<string, [[number, number][], ColumnValue[]]>, ColumnValue[]]>([
    ['three-level list', threeLevel,
      { 'l.list.element': [[[3, 0], [2, 1], [3, 1], [0, 0], [1, 0], [2, 0], [3, 0]], [1, 3, 5]] },
      [[1, null, 3], undefined, [], [null], [5]]],
    ['two-level list', twoLevel, { 'l.item': [[[2, 0], [2, 1], [0, 0], [1, 0]], [1, 2]] }, [[1, 2], undefined, null]],
    ['repeated struct', repeatedGroup, { 'rg.a': [[[2, 0], [1, 1], [0, 0]], [1]] }, [[{ a: 1 }, { a: null }], []]],
    ['optional struct', optionalStruct, { 's.x': [[[0, 0], [1, 0], [2, 0]], [5]], 's.y': [[[0, 0], [1, 0], [1, 0]], [7, 8]] },
      [undefined, { x: null, y: 7 }, { x: 5, y: 8 }]],
    ['optional map', optionalMap, {
      'm.key_value.key': [[[0, 0], [1, 0], [2, 0], [2, 1]], ['a', 'b']],
      'm.key_value.value': [[[0, 0], [1, 0], [3, 0], [2, 1]], [1]],
    }, [undefined, {}, { a: 1, b: null }]],
    ['map of optional structs', mapOfStructs, {
      'm.key_value.key': [[[1, 0], [1, 1]], ['k1', 'k2']],
      'm.key_value.value.a': [[[3, 0], [1, 1]], [1]],
    }, [{ k1: { a: 1 }, k2: null }]],
    ['list of optional structs', listOfStructs, {
      'l.list.element.x': [[[0, 0], [1, 0], [2, 0], [3, 0], [4, 0], [4, 1]], [5, 6]],
    }, [undefined, [], [undefined], [{ x: null }], [{ x: 5 }, { x: 6 }]]],
    ['list of lists', listOfLists, {
      'outer.list.element.list.element': [[[0, 0], [1, 0], [2, 0], [3, 0], [3, 1], [4, 0], [5, 0]], [7]],
    }, [undefined, [], [undefined], [[], []], [[null]], [[7]]]],
    ['struct of groups, each absent', structOfGroups, {
      's.a.x': [[[0, 0], [1, 0], [2, 0], [3, 0]], [5]],
      's.b.y': [[[0, 0], [1, 0], [1, 0], [3, 0]], [6]],
    }, [undefined, { a: undefined, b: undefined }, { a: { x: null }, b: undefined }, { a: { x: 5 }, b: { y: 6 } }]],
    ['list in a struct', listInStruct, {
      's.t.list.element': [[[0, 0], [1, 0], [2, 0], [3, 0], [4, 0], [4, 1]], [1, 2]],
    }, [undefined, { t: undefined }, { t: [] }, { t: [null] }, { t: [1, 2] }]],
  ])('%s', (_name, root, leaves, expected) => {
    expect(built(root, leaves)).toEqual(expected)
  })

  it('orders the fields of a map with integer keys numerically', () => {
    const root = tree(g('m', 'REQUIRED', [g('key_value', 'REPEATED', [leaf('key', 'REQUIRED'), leaf('value', 'REQUIRED')])], 'MAP'))
    const [record] = built(root, {
      'm.key_value.key': [[[1, 0], [1, 1]], [3, 1]],
      'm.key_value.value': [[[1, 0], [1, 1]], [30, 10]],
    }) as ColumnValue[]
    expect(Object.keys(record as object)).toEqual(['1', '3'])
  })

  it('keeps a map key named __proto__ as a field', () => {
    const root = optionalMap
    const [record] = built(root, {
      'm.key_value.key': [[[2, 0]], ['__proto__']],
      'm.key_value.value': [[[3, 0]], [1]],
    }) as ColumnValue[]
    expect(Object.getPrototypeOf(record)).toBe(Object.prototype)
    expect(Object.keys(record as object)).toEqual(['__proto__'])
  })

  it.each<[string, SchemaNode, Record<string, [[number, number][], ColumnValue[]]>, string]>([
    ['a map whose children are not key and value', oddMap,
      { 'm.kv.k': [[[2, 0]], ['a']], 'm.kv.v': [[[3, 0]], [1]] }, 'parquet map column missing keys'],
    ['a map without its values', optionalMap, { 'm.key_value.key': [[[2, 0]], ['a']] }, 'parquet map column missing values'],
    ['struct children of different row counts', optionalStruct,
      { 's.x': [[[2, 0]], [5]], 's.y': [[[1, 0], [1, 0]], [7, 8]] }, 'parquet struct parsing error'],
    ['struct children disagreeing on whether it is there', structOfGroups,
      { 's.a.x': [[[0, 0]], []], 's.b.y': [[[1, 0]], []] }, 'parquet struct parsing error'],
    ['a struct child without data', optionalStruct, { 's.x': [[[2, 0]], [5]] }, 'parquet struct missing child data'],
    ['a list without its element', threeLevel, {}, 'parquet list column missing values'],
    ['map key and value row counts differing', optionalMap, {
      'm.key_value.key': [[[2, 0], [2, 0]], ['a', 'b']],
      'm.key_value.value': [[[3, 0]], [1]],
    }, 'parquet map column key/value length mismatch'],
  ])('fails on %s', (_name, root, leaves, message) => {
    expect(() => built(root, leaves)).toThrow(message)
  })
})

describe('zipMap and zipStruct', () => {
  it('gives absent for a row without keys and null for a missing value', () => {
    expect(zipMap([null, ['a', 'b']], [null, [1]], 0)).toEqual([undefined, { a: 1, b: null }])
  })
  it('replaces the value of a repeated key in place', () => {
    const [record] = zipMap([['a', 'b', 'a']], [[1, 2, 3]], 0)
    expect(Object.entries(record as object)).toEqual([['a', 3], ['b', 2]])
  })
  it('zips struct fields position by position, and a non-list first field to nothing', () => {
    expect(zipStruct({ a: [1, 2], b: [3, 4] }, 0)).toEqual([{ a: 1, b: 3 }, { a: 2, b: 4 }])
    expect(zipStruct({ a: [[1], [2, 3]], b: [[4], [5, 6]] }, 1)).toEqual([[{ a: 1, b: 4 }], [{ a: 2, b: 5 }, { a: 3, b: 6 }]])
  })
})
