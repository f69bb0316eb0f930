import { type CSSProperties, type MouseEvent, memo, useCallback } from 'react'
import { columnFailure, type ReadFailure, type RowObject } from '../index.js'
import { boundedText, cellText, cellTextLimit } from './cellText.js'
import { withGaps } from './columnGaps.js'
import { rowHeight } from './geometry.js'
import { gridStyles } from './styles.js'
import type { RenderedColumn } from './useColumnWindow.js'
import { rowNumStyleOf } from './widthStyles.js'

interface TableRowProps {
  /** Position in the scrolled list (group header rows included). */
  flatIndex: number
  /** Position in the view: the row number less one. */
  displayIndex: number
  /** The columns rendered, the same list for every row of a render. */
  columns: readonly RenderedColumn[]
  /** Absent while the row's block is not loaded. */
  row: RowObject | undefined
  /** Why the row lacks values, for all columns or some. */
  failure?: ReadFailure | undefined
  /** Whether the row holds a column's values yet: the columns it lacks shimmer until read. */
  holdsColumn: (position: number, column: string) => boolean
  rowNumWidth: number
  isActiveRow: boolean
  activeCol: number
  onCellClick: (row: number, col: number) => void
}

/** The row's own value under `key`: a column named like an object property ("constructor") must not read the prototype. */
const valueOf = (row: RowObject, key: string) => (Object.hasOwn(row, key) ? row[key] : undefined)

/** What a cell whose value could not be read shows; its title holds the reader's message. */
const failedMark = <span style={gridStyles.cellFailed}>⚠</span>

const evenRow: CSSProperties = { ...gridStyles.row, height: rowHeight, background: '#ffffff' }
const oddRow: CSSProperties = { ...gridStyles.row, height: rowHeight, background: '#fafbfc' }

const skeleton = <span style={gridStyles.cellSkeleton} />

interface TableCellProps {
  /** Absent while the row, or this column of it, is not read yet. */
  row: RowObject | undefined
  columnKey: string
  /** Position among the visible columns. */
  index: number
  selected: boolean
  /** The reader's message when the value could not be read. */
  failed: string | undefined
  style: CSSProperties
}

/** One cell; memoised, so that the cells staying in view are not drawn again when columns come and go beside them. */
const TableCell = memo(function TableCell({ row, columnKey, index, selected, failed, style }: TableCellProps) {
  return (
    <div
      role="gridcell"
      aria-colindex={index + 1}
      aria-selected={selected}
      title={failed}
      data-failed={failed === undefined ? undefined : 'true'}
      style={style}
    >
      {failed !== undefined ? failedMark : row === undefined ? skeleton : boundedText(cellText(valueOf(row, columnKey), cellTextLimit))}
    </div>
  )
})

/** A data row; memoised, so a scroll step renders only the rows it brings in or whose props changed. */
export const TableRow = memo(function TableRow(props: TableRowProps) {
  const { flatIndex, displayIndex, columns, row, failure, holdsColumn, rowNumWidth, isActiveRow, activeCol, onCellClick } = props
  // One handler for the row's cells: the cell clicked is found by its column position.
  const onClick = useCallback((event: MouseEvent<HTMLDivElement>) => {
    const cell = (event.target as Element).closest?.('[role=gridcell]')
    const col = cell ? Number(cell.getAttribute('aria-colindex')) - 1 : -1
    if (col >= 0) onCellClick(flatIndex, col)
  }, [flatIndex, onCellClick])
  const cells = withGaps(columns, ({ column, index, cellStyle, activeStyle }) => {
    const selected = isActiveRow && index === activeCol
    return (
      <TableCell
        key={column.key}
        row={row !== undefined && holdsColumn(displayIndex, column.key) ? row : undefined}
        columnKey={column.key}
        index={index}
        selected={selected}
        failed={columnFailure(failure, column.key)}
        style={selected ? activeStyle : cellStyle}
      />
    )
  })
  return (
    <div role="row" aria-rowindex={displayIndex + 1} style={displayIndex % 2 === 1 ? oddRow : evenRow} onClick={onClick}>
      <div style={rowNumStyleOf(rowNumWidth)}>{displayIndex + 1}</div>
      {cells}
    </div>
  )
})
