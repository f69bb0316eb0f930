// The data layer's face: what the view, the shell and the desktop checks take from the table's data.
export {
  type AsyncBuffer,
  type ColumnValue,
  type MetadataSummary,
  type ReadFailure,
  bufferByteSource,
  columnFailure,
  failureTexts,
  isMissing,
  plainText,
  readRowWindow,
  readWholeColumns,
} from './access/index.js'
export {
  type FilterCondition,
  type GroupEntry,
  type RowObject,
  type SortDirection,
  type SortKey,
  type TablePipeline,
  emptyPipeline,
} from './pipeline/pipeline.js'
export { yieldToEventLoop } from './schedule.js'
export { identityText, valueKey } from './pipeline/valueKey.js'
export { jsonText } from './pipeline/jsonText.js'
export { distinctValueLimit, sortedValues } from './pipeline/group.js'
export type { TableData } from './tableData.js'
export { useTableData } from './useTableData.js'
export { type ValueChoices, distinctCountLimit, listsEveryValue } from './pipeline/valueChoices.js'
