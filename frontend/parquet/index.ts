export { builtInParsers, parsersInForce, type ValueParsers } from './parsers.js'
export { readWkbGeometry, type Geometry, type Position } from './wkb.js'
export { decimalFromBytes, scaleDecimal } from './decimal.js'
export { int96ToNanos } from './int96.js'
export { halfFloatFromBytes } from './halfFloat.js'
export {
  buildSchemaNode, isSimpleColumn, leafPaths, looksLikeList, looksLikeMap, maxDefLevel, maxRepLevel, schemaPathOf,
  schemaRoot, type SchemaNode,
} from './schema.js'
export { applyGeoMetadata } from './geo.js'
export type { AsyncBuffer, Awaitable, CachingSourceOptions, PrefetchRange } from './source.js'
export { appendInSlices, cachingSource, flattenChunks, initialReadSize, prefetchingSource, rangeKey } from './source.js'
export type { ByteCursor } from './cursor.js'
export { cursorOver } from './cursor.js'
export type { ThriftRecord, ThriftValue } from './thrift.js'
export {
  readSignedVarint32, readSignedVarint64, readThriftField, readThriftStruct, readUnsignedVarint32, readUnsignedVarint64,
} from './thrift.js'
export type * from './types.js'
export {
  codecNames, convertedTypeNames, edgeAlgorithmNames, encodingNames, pageTypeNames, physicalTypeNames,
  repetitionTypeNames,
} from './names.js'
export type { DecodeMetadataOptions } from './metadata.js'
export { convertStatValue, decodeFileMetadata, decodeLogicalType, decodeStatistics, decodeTimeUnit } from './metadata.js'
export type { ReadFooterOptions } from './footer.js'
export { readFooterMetadata } from './footer.js'
export type { DecodedValues } from './encodings.js'
export { bitsNeeded, decodeHybridRuns, fillRepeatedRun, unpackBitRun } from './hybrid.js'
export { decodeDeltaIntegers, decodeDeltaLengthBytes, decodeDeltaPrefixBytes } from './delta.js'
export { byteWidth, decodeSplitStreams } from './splitStreams.js'
export {
  copyToAlignedBuffer, decodePlainValues, plainBooleans, plainByteArrays, plainDoubles, plainFixedArrays, plainFloats,
  plainInt32s, plainInt64s, plainInt96s,
} from './plain.js'
export { copyForward, inflateSnappyBlock, snappyLengthMasks } from './snappy.js'
export { inflatePage, type Compressors } from './inflate.js'
export {
  assembleLevels, buildNestedValues, zipMap, zipStruct, type ColumnDataMap, type ValueList,
} from './assemble.js'
export { convertValues, mapThroughDictionary, type ConvertContext, type ConvertedValues } from './convert.js'
export {
  decodePageHeader, type DataPageHeader, type DataPageHeaderV2, type DictionaryPageHeader, type PageHeader,
} from './pageHeader.js'
export { readDefLevelsV1, readDefLevelsV2, readRepLevelsV1, readRepLevelsV2 } from './levels.js'
export { decodeDataPageV1, decodeDataPageV2, type DecodedPage } from './dataPage.js'
export { readChunkPages, readOnePage, type ChunkPages } from './pages.js'
export {
  chunkRange, fetchCoalesceLimit, parquetPlan, type ChunkPlan, type ColumnReadContext, type FetchRange, type ReadPlan,
  type RowGroupPlan,
} from './plan.js'
export {
  assembleGroupColumns, columnsToRows, readParquetRows, startAllRowGroups, startRowGroup, type PendingColumn,
  type PendingRowGroup, type ReadRowsOptions, type RowArray,
} from './read.js'
export { decodeShreddedValue, decodeVariantColumn, decodeVariantValue, readVariantMetadata, type VariantMetadata } from './variant.js'
