import type { FileMetaData, SchemaElement } from './types.js'

/** One schema element with its subtree: `count` elements in all, itself included. */
export interface SchemaNode {
  /** The very record of the metadata's schema list, so marks set on the list show here. */
  element: SchemaElement
  children: SchemaNode[]
  count: number
  /** Names from the root's child down to this node; empty for the root. */
  path: string[]
}

// Real schemas nest a few dozen levels at most; a deeper one is hostile and must not exhaust the stack.
const maxSchemaDepth = 256

/** The node of the element at `index` with its whole subtree, built afresh from the flat list. */
export function buildSchemaNode(schema: SchemaElement[], index: number, path: string[]): SchemaNode {
  return buildNode(schema, index, path, 0)
}

function buildNode(schema: SchemaElement[], index: number, path: string[], depth: number): SchemaNode {
  if (depth > maxSchemaDepth) throw new Error(`parquet schema nested deeper than ${maxSchemaDepth} levels`)
  const element = schema[index]
  if (element === undefined) throw new Error(`parquet schema element ${index} missing`)
  const children: SchemaNode[] = []
  let count = 1
  const wanted = element.num_children ?? 0
  while (children.length < wanted) {
    const childIndex = index + count
    const child = schema[childIndex]
    if (child === undefined) {
      throw new Error(`parquet schema ends before the ${wanted} children of ${element.name ?? 'the root'} are complete`)
    }
    const node = buildNode(schema, childIndex, [...path, child.name ?? ''], depth + 1)
    count += node.count
    children.push(node)
  }
  return { element, children, count, path }
}

/** A schema list's tree with the lookups the read needs, made once per list and shared by every read of it. */
interface SchemaTree {
  root: SchemaNode
  /** Each group's children by name, the first of a repeated name winning; made when first asked. */
  childrenByName: Map<SchemaNode, Map<string, SchemaNode>>
  /** The schema path of each node asked for, so that every chunk of a column shares one. */
  schemaPaths: Map<SchemaNode, SchemaNode[]>
}

// Keyed by the metadata's own list: a file's metadata is decoded once and read many times, and the
// tree shares its element records, so marks set on them later still show.
const trees = new WeakMap<SchemaElement[], SchemaTree>()

function treeOf(schema: SchemaElement[]): SchemaTree {
  let tree = trees.get(schema)
  if (!tree) {
    const root = buildSchemaNode(schema, 0, [])
    tree = { root, childrenByName: new Map(), schemaPaths: new Map([[root, [root]]]) }
    trees.set(schema, tree)
  }
  return tree
}

function childNamed(tree: SchemaTree, node: SchemaNode, name: string): SchemaNode | undefined {
  let byName = tree.childrenByName.get(node)
  if (!byName) {
    byName = new Map()
    for (const child of node.children) {
      const childName = child.element.name
      if (childName !== undefined && !byName.has(childName)) byName.set(childName, child)
    }
    tree.childrenByName.set(node, byName)
  }
  return byName.get(name)
}

/**
 * The chain of nodes from the root down to the node that `names` lead to, root first. The tree
 * and the chain are shared by every caller with the same list: neither may be changed.
 */
export function schemaPathOf(schema: SchemaElement[], names: string[]): SchemaNode[] {
  const tree = treeOf(schema)
  let node = tree.root
  for (const name of names) {
    const child = childNamed(tree, node, name)
    if (!child) throw new Error(`parquet schema element not found: ${names.join(',')}`)
    node = child
  }
  let path = tree.schemaPaths.get(node)
  if (!path) {
    path = [tree.root]
    for (const name of names) path.push(childNamed(tree, path[path.length - 1], name)!)
    tree.schemaPaths.set(node, path)
  }
  return path
}

export function schemaRoot(metadata: FileMetaData): SchemaNode {
  return treeOf(metadata.schema).root
}

/** The dotted path of every leaf under the node, in schema order. */
export function leafPaths(node: SchemaNode): string[] {
  const found: string[] = []
  collectLeaves(node, found)
  return found
}

function collectLeaves(node: SchemaNode, found: string[]): void {
  if (node.children.length === 0) {
    found.push(node.path.join('.'))
    return
  }
  for (const child of node.children) collectLeaves(child, found)
}

export function maxRepLevel(schemaPath: SchemaNode[]): number {
  let level = 0
  for (const node of schemaPath) if (node.element.repetition_type === 'REPEATED') level++
  return level
}

export function maxDefLevel(schemaPath: SchemaNode[]): number {
  let level = 0
  for (let i = 1; i < schemaPath.length; i++) if (schemaPath[i].element.repetition_type !== 'REQUIRED') level++
  return level
}

// A LIST or MAP group must have its repeated child; the shape tests never look past the children there are.
function onlyChild(node: SchemaNode, kind: string): SchemaNode | undefined {
  if (node.children.length === 0) {
    throw new Error(`parquet ${kind} group ${node.path.join('.') || (node.element.name ?? '')} has no children`)
  }
  return node.children.length === 1 ? node.children[0] : undefined
}

/** The list-shaped group: LIST over one REPEATED child that holds at most one child (three- or two-level form). */
export function looksLikeList(node: SchemaNode | undefined): boolean {
  if (!node || node.element.converted_type !== 'LIST') return false
  const repeated = onlyChild(node, 'LIST')
  return repeated !== undefined && repeated.element.repetition_type === 'REPEATED' && repeated.children.length <= 1
}

/** The map-shaped group: MAP over one REPEATED child with two children, neither "key" nor "value" repeated. */
export function looksLikeMap(node: SchemaNode | undefined): boolean {
  if (!node || node.element.converted_type !== 'MAP') return false
  const repeated = onlyChild(node, 'MAP')
  if (!repeated || repeated.element.repetition_type !== 'REPEATED' || repeated.children.length !== 2) return false
  const key = repeated.children.find((child) => child.element.name === 'key')
  const value = repeated.children.find((child) => child.element.name === 'value')
  return key?.element.repetition_type !== 'REPEATED' && value?.element.repetition_type !== 'REPEATED'
}

/** A flat top-level column: one non-repeated leaf directly under the root. */
export function isSimpleColumn(schemaPath: SchemaNode[]): boolean {
  if (schemaPath.length !== 2) return false
  const node = schemaPath[1]
  return node.element.repetition_type !== 'REPEATED' && node.children.length === 0
}
