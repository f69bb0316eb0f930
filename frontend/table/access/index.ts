// The data access layer, the one room that reads the file: the byte sources, the per-source
// caches of the footer and the cached source, the metadata summary, the row windows and whole
// columns, and the reads that keep a failing row or column apart. It hands on the reader's value
// types and their plain helpers to the rest of the data layer.
export type { AsyncBuffer, ColumnValue } from '../../parquet/index.js'
export { isMissing, isRecord, plainText, setField } from '../../parquet/index.js'
export { blobByteSource, bufferByteSource } from './byteSources.js'
export type { MetadataSummary } from './summary.js'
export { loadMetadataSummary, readRowWindow, readWholeColumns } from './dataAccess.js'
export type { RowObject, RowWindow, RowWindowOptions } from './rowReads.js'
export {
  type FailedSpan, type ReadFailure, columnFailure, failureOfRow, failureText, failureTexts, readWindowIsolating,
} from './readFailures.js'
