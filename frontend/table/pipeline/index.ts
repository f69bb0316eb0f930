// The pipeline: the record of what the view is sorted, filtered and grouped by and its pure edits,
// the run that reads the whole columns it needs and computes the view, the cell comparison, the
// filter, the groups, the sort machinery (sort/), the value keys and texts, and the value filter's
// choices.
export {
  type FilterCondition,
  type GroupColumn,
  type GroupEntry,
  type SortDirection,
  type SortKey,
  type TablePipeline,
  emptyPipeline,
} from './pipeline.js'
export {
  filterOf,
  sortDirectionOf,
  sortPriorityOf,
  toggleGroupColumn,
  toggleSortKey,
  withFilter,
  withFilters,
  withGroups,
  withoutFilter,
  withSorts,
} from './pipelineEdits.js'
export { type ColumnCache, isEmptyPipeline, runPipeline } from './pipelineRun.js'
export {
  distinctKey,
  identityText,
  invalidDateIdentity,
  invalidDateKey,
  type ValueIdentity,
  valueIdentity,
  valueKey,
  valueOfIdentity,
} from './valueKey.js'
export { leastOf } from './compare.js'
export { jsonText } from './jsonText.js'
export { distinctValueLimit, sortedValues } from './group.js'
export { type ValueChoices, collectValueChoices, distinctCountLimit, listsEveryValue } from './valueChoices.js'
