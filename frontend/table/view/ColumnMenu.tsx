// Placeholder until the column menu is built: it draws nothing.
import type { ColumnValue } from '../../parquet/columnValue.js'
import type { FilterCondition, SortDirection } from '../pipeline.js'

export interface ColumnMenuProps {
  column: string
  /** The requested position in window coordinates (the right click's pointer position). */
  x: number
  y: number
  sortDirection: SortDirection | null
  sortPriority: number | null
  activeFilter: FilterCondition | undefined
  isGrouped: boolean
  onClose: () => void
  onSortAsc: () => void
  onSortDesc: () => void
  onSortClear: () => void
  onFilterSet: (condition: FilterCondition) => void
  onFilterClear: () => void
  onGroupToggle: () => void
  loadUniqueValues: () => Promise<ColumnValue[]>
}

export function ColumnMenu(_props: ColumnMenuProps) {
  return null
}
