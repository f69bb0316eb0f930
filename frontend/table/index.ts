export { evictOldBlocks, maxCachedBlocks } from './blocks.js'
export { compareCells, compareRows, rowComparator } from './compare.js'
export { filterRowIndices, matchesFilter } from './filter.js'
export { distinctValueLimit, distinctValues, groupRowIndices } from './group.js'
export {
  type ColumnTable,
  type FilterCondition,
  type FilterOperator,
  type GroupColumn,
  type GroupEntry,
  type RowBlock,
  type RowObject,
  type SortDirection,
  type SortKey,
  type TablePipeline,
  emptyPipeline,
} from './pipeline.js'
export { runWithLimit, yieldToEventLoop } from './schedule.js'
export { type Comparator, mergeSorted, sortInSlices, sortSliceSize } from './sortInSlices.js'
export { identityText, nullKey, valueKey } from './valueKey.js'
export { jsonText } from './jsonText.js'
export { blobByteSource, bufferByteSource } from './byteSources.js'
export { type ColumnDescriptor, type MetadataSummary, summarizeMetadata } from './summary.js'
export { sharedCachedSource, sharedMetadata } from './sourceTables.js'
export { loadMetadataSummary, readRowWindow, readWholeColumns } from './dataAccess.js'
export type { RowWindow, RowWindowOptions, WholeColumns } from './rowReads.js'
export {
  type TableData,
  type TableDataInputs,
  blockSize,
  maxCachedRows,
  maxParallelReads,
  maxRowGap,
} from './tableData.js'
export { useTableData } from './useTableData.js'
export { type ReadFailure, columnFailure, failureTexts } from './readFailures.js'
export { type ValueChoices, distinctCountLimit, listsEveryValue } from './valueChoices.js'
export { sortedValues } from './group.js'
// The cell values and byte sources the view draws and takes, from the reader.
export { type ColumnValue, isMissing, plainText } from '../parquet/columnValue.js'
export type { AsyncBuffer } from '../parquet/index.js'
