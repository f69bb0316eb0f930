// Placeholder until the table data state is built: every input opens as no input.
import { emptyPipeline } from './pipeline.js'
import type { TableData, TableDataInputs } from './tableData.js'

const noop = () => undefined

export function useTableData(_inputs: TableDataInputs): TableData {
  return {
    metadata: null,
    loading: false,
    error: null,
    totalRows: 0,
    pipeline: emptyPipeline(),
    computing: false,
    filteredRowCount: 0,
    groups: [],
    getRow: () => undefined,
    ensureRange: noop,
    ensureIndices: noop,
    renderTick: 0,
    toggleSort: noop,
    setSort: noop,
    clearSort: noop,
    getSortDirection: () => null,
    getSortPriority: () => null,
    setFilter: noop,
    removeFilter: noop,
    clearFilters: noop,
    getFilter: () => undefined,
    getUniqueValues: async () => [],
    setGroups: noop,
    toggleGroup: noop,
    clearGroups: noop,
    toggleGroupExpanded: noop,
    resetAll: noop,
  }
}
