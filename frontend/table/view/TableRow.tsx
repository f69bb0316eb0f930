import { columnFailure, type ReadFailure, type RowObject } from '../index.js'
import { cellText } from './cellText.js'
import type { LayoutColumn } from './columnLayout.js'
import { rowHeight } from './geometry.js'
import { gridStyles } from './styles.js'

interface TableRowProps {
  /** Position in the scrolled list (group header rows included). */
  flatIndex: number
  /** Position in the view: the row number less one. */
  displayIndex: number
  columns: readonly LayoutColumn[]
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
const failedMark = '⚠'

export function TableRow(props: TableRowProps) {
  const { flatIndex, displayIndex, columns, row, failure, rowNumWidth, isActiveRow, activeCol, onCellClick } = props
  return (
    <div
      role="row"
      aria-rowindex={displayIndex + 1}
      style={{ ...gridStyles.row, height: rowHeight, background: displayIndex % 2 === 1 ? '#fafbfc' : '#ffffff' }}
    >
      <div style={{ ...gridStyles.rowNum, width: rowNumWidth, minWidth: rowNumWidth }}>{displayIndex + 1}</div>
      {columns.map((column, p) => {
        const selected = isActiveRow && p === activeCol
        const { width } = column
        const failed = columnFailure(failure, column.key)
        return (
          <div
            key={column.key}
            role="gridcell"
            aria-colindex={p + 1}
            aria-selected={selected}
            title={failed}
            data-failed={failed === undefined ? undefined : 'true'}
            style={{ ...gridStyles.cell, width, minWidth: width, maxWidth: width, ...(selected ? gridStyles.cellActive : null) }}
            onClick={() => onCellClick(flatIndex, p)}
          >
            {failed !== undefined
              ? <span style={gridStyles.cellFailed}>{failedMark}</span>
              : row === undefined ? <span style={gridStyles.cellSkeleton} /> : cellText(valueOf(row, column.key))}
          </div>
        )
      })}
    </div>
  )
}
