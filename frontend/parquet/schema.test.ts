import type { FileMetaData, SchemaElement } from './types.js'
import {
  buildSchemaNode, isSimpleColumn, leafPaths, looksLikeList, looksLikeMap, maxDefLevel, maxRepLevel, schemaPathOf,
  schemaRoot,
} from './schema.js'

type Shape = [name: string, repetition: SchemaElement['repetition_type'], children?: Shape[], extra?: Partial<SchemaElement>]

// Flattens a nested description into the depth-first element list a file stores.
function flat(children: Shape[], root: Partial<SchemaElement> = {}): SchemaElement[] {
  const list: SchemaElement[] = [{ name: 'root', num_children: children.length, ...root }]
  const visit = ([name, repetition_type, kids, extra]: Shape) => {
    const element: SchemaElement = { name, repetition_type, ...extra }
    if (kids) element.num_children = kids.length
    else element.type ??= 'INT32'
    list.push(element)
    kids?.forEach(visit)
  }
  children.forEach(visit)
  return list
}

const nodeAt = (schema: SchemaElement[], ...names: string[]) => schemaPathOf(schema, names).at(-1)!

describe('buildSchemaNode and schemaPathOf', () => {
  const schema = flat([['a', 'REQUIRED'], ['b', 'OPTIONAL', [['c', 'OPTIONAL', undefined, { type: 'BYTE_ARRAY' }]]]])

  it('builds counts and paths from num_children, sharing the list elements', () => {
    const root = buildSchemaNode(schema, 0, [])
    expect(root.count).toBe(4)
    expect(root.path).toEqual([])
    const [a, b] = root.children
    expect([a.count, b.count]).toEqual([1, 2])
    expect(b.children[0].path).toEqual(['b', 'c'])
    expect(b.children[0].element).toBe(schema[3])
    expect(leafPaths(root)).toEqual(['a', 'b.c'])
    expect(leafPaths(b)).toEqual(['b.c'])
  })

  it('builds a subtree from any index with the path given', () => {
    const node = buildSchemaNode(schema, 2, ['b'])
    expect(node.count).toBe(2)
    expect(node.children[0].path).toEqual(['b', 'c'])
  })

  it('follows names from the root, root first', () => {
    expect(schemaPathOf(schema, ['b', 'c']).map((node) => node.element.name)).toEqual(['root', 'b', 'c'])
    expect(schemaPathOf(schema, [])).toEqual([buildSchemaNode(schema, 0, [])])
    expect(schemaRoot({ schema } as FileMetaData).count).toBe(4)
  })

  it('shares one tree, and one schema path per node, among all callers with the same list', () => {
    const path = schemaPathOf(schema, ['b', 'c'])
    expect(schemaPathOf(schema, ['b', 'c'])).toBe(path)
    expect(path[0]).toBe(schemaRoot({ schema } as FileMetaData))
    expect(path[1]).toBe(schemaPathOf(schema, ['b'])[1])
  })

  it('takes the first of two children with the same name', () => {
    const twice = flat([['x', 'REQUIRED'], ['x', 'OPTIONAL']])
    expect(nodeAt(twice, 'x').element).toBe(twice[1])
  })

  it.each([[['b', 'x'], 'b,x'], [['c'], 'c'], [['a', 'b', 'c'], 'a,b,c']])('fails for %j', (names, joined) => {
    expect(() => schemaPathOf(schema, names)).toThrow(`parquet schema element not found: ${joined}`)
  })

  it('gives a root without children one empty leaf path', () => {
    expect(leafPaths(buildSchemaNode([{ name: 'root' }], 0, []))).toEqual([''])
  })

  it.each([
    ['a missing, zero or negative count as no children', [{ name: 'root', num_children: -3 }, { name: 'x' }], 1],
    ['a zero count', [{ name: 'root', num_children: 0 }], 1],
  ])('takes %s', (_, list, count) => {
    expect(buildSchemaNode(list, 0, []).count).toBe(count)
  })

  it.each([
    ['a list that ends inside a group', [{ name: 'root', num_children: 2 }, { name: 'g', num_children: 3 }, { name: 'x' }]],
    ['a hostile count', [{ name: 'root', num_children: 2 ** 31 - 1 }, { name: 'x' }]],
  ])('fails on %s', (_, list) => {
    expect(() => buildSchemaNode(list, 0, [])).toThrow(Error)
  })

  it('fails cleanly on a hostile nesting depth instead of exhausting the stack', () => {
    const list: SchemaElement[] = Array.from({ length: 100_000 }, (_, i) => ({ name: `g${i}`, num_children: 1 }))
    list.push({ name: 'leaf', type: 'INT32' })
    expect(() => buildSchemaNode(list, 0, [])).toThrow(/nested deeper/)
  })
})

describe('levels', () => {
  const schema = flat([
    ['req', 'REQUIRED'],
    ['opt', 'OPTIONAL', [['rep', 'REPEATED', [['leaf', 'OPTIONAL']]]]],
    ['bare', undefined],
    ['outer', 'REPEATED', [['inner', 'REPEATED', [['x', 'REQUIRED']]]]],
  ])

  it.each([
    [['req'], 0, 0],
    [['opt', 'rep', 'leaf'], 1, 3],
    [['bare'], 0, 1],
    [['outer', 'inner', 'x'], 2, 2],
    [[], 0, 0],
  ])('%j has max repetition level %d and max definition level %d', (names, rep, def) => {
    const path = schemaPathOf(schema, names)
    expect(maxRepLevel(path)).toBe(rep)
    expect(maxDefLevel(path)).toBe(def)
  })

  it('counts a repeated root in the repetition level but never in the definition level', () => {
    const path = schemaPathOf(flat([['x', 'REQUIRED']], { repetition_type: 'REPEATED' }), ['x'])
    expect([maxRepLevel(path), maxDefLevel(path)]).toEqual([1, 0])
  })
})

describe('shape tests', () => {
  const list = { converted_type: 'LIST' } as const
  const map = { converted_type: 'MAP' } as const
  const schema = flat([
    ['threeLevel', 'OPTIONAL', [['list', 'REPEATED', [['element', 'OPTIONAL']]]], list],
    ['twoLevel', 'OPTIONAL', [['item', 'REPEATED']], list],
    ['emptyRepeated', 'OPTIONAL', [['list', 'REPEATED', []]], list],
    ['wideRepeated', 'OPTIONAL', [['list', 'REPEATED', [['a', 'OPTIONAL'], ['b', 'OPTIONAL']]]], list],
    ['notRepeated', 'OPTIONAL', [['list', 'OPTIONAL', [['element', 'OPTIONAL']]]], list],
    ['twoChildren', 'OPTIONAL', [['a', 'REPEATED'], ['b', 'REPEATED']], list],
    ['logicalOnly', 'OPTIONAL', [['list', 'REPEATED', [['element', 'OPTIONAL']]]], { logical_type: { type: 'LIST' } }],
    ['map', 'OPTIONAL', [['key_value', 'REPEATED', [['key', 'REQUIRED'], ['value', 'OPTIONAL']]]], map],
    ['mapOtherNames', 'OPTIONAL', [['entries', 'REPEATED', [['k', 'REQUIRED'], ['v', 'OPTIONAL']]]], map],
    ['mapThree', 'OPTIONAL', [['kv', 'REPEATED', [['key', 'REQUIRED'], ['value', 'OPTIONAL'], ['x', 'OPTIONAL']]]], map],
    ['mapRepeatedValue', 'OPTIONAL', [['kv', 'REPEATED', [['key', 'REQUIRED'], ['value', 'REPEATED']]]], map],
    ['mapRepeatedKey', 'OPTIONAL', [['kv', 'REPEATED', [['key', 'REPEATED'], ['value', 'OPTIONAL']]]], map],
    ['mapNotRepeated', 'OPTIONAL', [['kv', 'OPTIONAL', [['key', 'REQUIRED'], ['value', 'OPTIONAL']]]], map],
    ['mapKeyValue', 'OPTIONAL', [['kv', 'REPEATED', [['key', 'REQUIRED'], ['value', 'OPTIONAL']]]], { converted_type: 'MAP_KEY_VALUE' }],
    ['struct', 'OPTIONAL', [['a', 'OPTIONAL']]],
  ])

  it.each([
    ['threeLevel', true, false],
    ['twoLevel', true, false],
    ['emptyRepeated', true, false],
    ['wideRepeated', false, false],
    ['notRepeated', false, false],
    ['twoChildren', false, false],
    ['logicalOnly', false, false],
    ['map', false, true],
    ['mapOtherNames', false, true],
    ['mapThree', false, false],
    ['mapRepeatedValue', false, false],
    ['mapRepeatedKey', false, false],
    ['mapNotRepeated', false, false],
    ['mapKeyValue', false, false],
    ['struct', false, false],
  ])('%s: looksLikeList %s, looksLikeMap %s', (name, isList, isMap) => {
    const node = nodeAt(schema, name)
    expect(looksLikeList(node)).toBe(isList)
    expect(looksLikeMap(node)).toBe(isMap)
  })

  it('gives false for an absent node', () => {
    expect(looksLikeList(undefined)).toBe(false)
    expect(looksLikeMap(undefined)).toBe(false)
  })

  it.each([['LIST', looksLikeList], ['MAP', looksLikeMap]] as const)(
    'fails on a %s group without children',
    (convertedType, test) => {
      const node = buildSchemaNode([{ name: 'g', converted_type: convertedType, num_children: 0 }], 0, ['g'])
      expect(() => test(node)).toThrow(Error)
    },
  )

  it.each([
    [[['x', 'OPTIONAL']] as Shape[], ['x'], true],
    [[['x', 'REQUIRED']] as Shape[], ['x'], true],
    [[['x', 'REPEATED']] as Shape[], ['x'], false],
    [[['g', 'OPTIONAL', [['x', 'OPTIONAL']]]] as Shape[], ['g', 'x'], false],
    [[['g', 'OPTIONAL', [['x', 'OPTIONAL']]]] as Shape[], ['g'], false],
  ])('isSimpleColumn of %j at %j is %s', (shape, names, expected) => {
    expect(isSimpleColumn(schemaPathOf(flat(shape), names))).toBe(expected)
  })
})
