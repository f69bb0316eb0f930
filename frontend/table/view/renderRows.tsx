import type { ReactNode } from 'react'
import type { GroupEntry, ReadFailure, RowObject } from '../index.js'
import type { FlatEntry } from './flatList.js'
import { GroupHeaderRow } from './GroupHeaderRow.js'
import { TableRow } from './TableRow.js'
import type { ActiveCell } from './useActiveCell.js'
import type { RenderedColumn } from './useColumnWindow.js'

/** What every rendered data row needs besides its positions. */
export interface RowContext {
  columns: readonly RenderedColumn[]
  getRow: (position: number) => RowObject | undefined
  getRowFailure: (position: number) => ReadFailure | undefined
  holdsColumn: (position: number, column: string) => boolean
  rowNumWidth: number
  activeCell: ActiveCell | null
  onCellClick: (row: number, col: number) => void
}

function dataRow(context: RowContext, flatIndex: number, displayIndex: number): ReactNode {
  const active = context.activeCell !== null && context.activeCell.row === flatIndex
  return (
    <TableRow
      key={`r${flatIndex}`}
      flatIndex={flatIndex}
      displayIndex={displayIndex}
      columns={context.columns}
      row={context.getRow(displayIndex)}
      failure={context.getRowFailure(displayIndex)}
      holdsColumn={context.holdsColumn}
      rowNumWidth={context.rowNumWidth}
      isActiveRow={active}
      activeCol={active && context.activeCell ? context.activeCell.col : -1}
      onCellClick={context.onCellClick}
    />
  )
}

/** Rows at view positions start to end − 1. */
export function renderPlainRows(start: number, end: number, context: RowContext): ReactNode[] {
  const rows: ReactNode[] = []
  for (let v = start; v < end; v++) rows.push(dataRow(context, v, v))
  return rows
}

/** Group header rows and data rows at flat positions start to end − 1. */
export function renderGroupedRows(
  entries: readonly FlatEntry[],
  groups: readonly GroupEntry[],
  start: number,
  end: number,
  context: RowContext,
  toggleGroupExpanded: (index: number) => void,
  totalWidth: number,
): ReactNode[] {
  const rows: ReactNode[] = []
  for (let w = start; w < Math.min(end, entries.length); w++) {
    const entry = entries[w]
    if (entry.type === 'row') {
      rows.push(dataRow(context, w, entry.displayIndex))
    } else if (groups[entry.groupIndex]) {
      rows.push(
        <GroupHeaderRow
          key={`g${w}`}
          group={groups[entry.groupIndex]}
          groupIndex={entry.groupIndex}
          onToggle={toggleGroupExpanded}
          totalWidth={totalWidth + context.rowNumWidth}
        />,
      )
    }
  }
  return rows
}
