export { builtInParsers, parsersInForce, type ValueParsers } from './parsers.js'
export { readWkbGeometry, type Geometry, type Position } from './wkb.js'
export { decimalFromBytes } from './decimal.js'
export { int96ToNanos } from './int96.js'
export { halfFloatFromBytes } from './halfFloat.js'
export {
  buildSchemaNode, isSimpleColumn, leafPaths, looksLikeList, looksLikeMap, maxDefLevel, maxRepLevel, schemaPathOf,
  schemaRoot, type SchemaNode,
} from './schema.js'
export { applyGeoMetadata } from './geo.js'
