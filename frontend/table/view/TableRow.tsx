import { type CSSProperties, type MouseEvent, memo, useCallback } from 'react'
import { columnFailure, type ReadFailure, type RowObject } from '../index.js'
import { boundedText, cellText } from './cellText.js'
import { withGaps } from './columnGaps.js'
import { rowHeight } from './geometry.js'
import { gridStyles } from './styles.js'
import type { RenderedColumn } from './useColumnWindow.js'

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

// One row-number style per width, shared by every row.
const rowNumStyles = new Map<number, CSSProperties>()
function rowNumStyle(width: number): CSSProperties {
  let style = rowNumStyles.get(width)
  if (!style) {
    style = { ...gridStyles.rowNum, width, minWidth: width }
    rowNumStyles.set(width, style)
  }
  return style
}

const skeleton = <span style={gridStyles.cellSkeleton} />

/** A data row; memoised, so a scroll step renders only the rows it brings in or whose props changed. */
export const TableRow = memo(function TableRow(props: TableRowProps) {
  const { flatIndex, displayIndex, columns, row, failure, rowNumWidth, isActiveRow, activeCol, onCellClick } = props
  // One handler for the row's cells: the cell clicked is found by its column position.
  const onClick = useCallback((event: MouseEvent<HTMLDivElement>) => {
    const cell = (event.target as Element).closest?.('[role=gridcell]')
    const col = cell ? Number(cell.getAttribute('aria-colindex')) - 1 : -1
    if (col >= 0) onCellClick(flatIndex, col)
  }, [flatIndex, onCellClick])
  const cells = withGaps(columns, ({ column, index, cellStyle, activeStyle }) => {
    const selected = isActiveRow && index === activeCol
    const failed = columnFailure(failure, column.key)
    return (
      <div
        key={column.key}
        role="gridcell"
        aria-colindex={index + 1}
        aria-selected={selected}
        title={failed}
        data-failed={failed === undefined ? undefined : 'true'}
        style={selected ? activeStyle : cellStyle}
      >
        {failed !== undefined ? failedMark : row === undefined ? skeleton : boundedText(cellText(valueOf(row, column.key)))}
      </div>
    )
  })
  return (
    <div role="row" aria-rowindex={displayIndex + 1} style={displayIndex % 2 === 1 ? oddRow : evenRow} onClick={onClick}>
      <div style={rowNumStyle(rowNumWidth)}>{displayIndex + 1}</div>
      {cells}
    </div>
  )
})
