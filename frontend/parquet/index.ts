// The reader's face: what the table data layer and the shell take from the reader. Everything
// else here is the reader's own.
export type { AsyncBuffer } from './source.js'
export { cachingSource } from './source.js'
export type { FileMetaData } from './types.js'
export { readFooterMetadata } from './footer.js'
export { readParquetRows, type RowArray } from './read.js'
export { nextReadOrder } from './pages/index.js'
export { rowGroupRows } from './plan.js'
export { readParquetColumns } from './readColumns.js'
export { schemaRoot } from './schema.js'
export { type ColumnValue, isMissing, isRecord, plainText, setField } from './columnValue.js'
