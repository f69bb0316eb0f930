// The data layer's face: what the view, the shell and the desktop checks take from the table's data.
export {
  type AsyncBuffer,
  type ColumnValue,
  type MetadataSummary,
  type ReadFailure,
  bufferByteSource,
  columnFailure,
  failureText,
  failureTexts,
  isMissing,
  plainText,
  readRowWindow,
  readWholeColumns,
  type RowObject,
} from './access/index.js'
export {
  type FilterCondition,
  type GroupEntry,
  type SortDirection,
  type SortKey,
  type TablePipeline,
  type ValueChoices,
  distinctCountLimit,
  distinctValueLimit,
  emptyPipeline,
  identityText,
  jsonText,
  listsEveryValue,
  sortedValues,
  distinctKey,
  invalidDateIdentity,
  invalidDateKey,
  type ValueIdentity,
  valueIdentity,
  valueOfIdentity,
  leastOf,
} from './pipeline/index.js'
export { yieldByTimer } from './schedule.js'
export type { TableData } from './tableData.js'
export { useTableData } from './useTableData.js'
