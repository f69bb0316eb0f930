import { type DragEvent, type MouseEvent, memo } from 'react'
import type { SortDirection } from '../index.js'
import type { DragState, LayoutColumn } from './columnLayout.js'
import { headerHeight } from './geometry.js'
import { headerStyles } from './styles.js'

interface HeaderCellProps {
  column: LayoutColumn
  visibleIndex: number
  dragState: DragState
  sortDirection: SortDirection | null
  sortPriority: number | null
  hasFilter: boolean
  isGrouped: boolean
  onDragStart: (key: string) => void
  onDragOver: (key: string, offsetX: number, width: number) => void
  onDragEnd: () => void
  onResizeStart: (key: string, pointerX: number) => void
  onSortClick: (key: string) => void
  onContextMenu: (key: string, x: number, y: number) => void
}

// Synthetic drags (tests, some engines' drops from outside the page) may come without a transfer.
const transferOf = (event: DragEvent): DataTransfer | null => event.dataTransfer ?? null

const acceptMove = (event: DragEvent) => {
  event.preventDefault()
  const transfer = transferOf(event)
  if (transfer) transfer.dropEffect = 'move'
}

export const HeaderCell = memo(function HeaderCell(props: HeaderCellProps) {
  const { column, visibleIndex, dragState, sortDirection, sortPriority, hasFilter, isGrouped } = props
  const { key, width } = column
  const dragged = dragState.dragKey === key
  const otherDragged = dragState.dragKey !== null && !dragged
  const onDragStart = (event: DragEvent<HTMLDivElement>) => {
    const transfer = transferOf(event)
    if (transfer) {
      transfer.setData('text/plain', key)
      transfer.effectAllowed = 'move'
    }
    props.onDragStart(key)
  }
  const onDragOver = (event: DragEvent<HTMLDivElement>) => {
    // Only a column of this grid moves here: any other drag (a file, a text) is not taken.
    if (dragState.dragKey === null) return
    acceptMove(event)
    const box = event.currentTarget.getBoundingClientRect()
    props.onDragOver(key, event.clientX - box.left, box.width)
  }
  const onDrop = (event: DragEvent) => {
    event.preventDefault()
    props.onDragEnd()
  }
  const onClick = (event: MouseEvent) => {
    if ((event.target as Element).closest?.('[data-resize="true"]')) return
    props.onSortClick(key)
  }
  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault()
    props.onContextMenu(key, event.clientX, event.clientY)
  }
  const onResizeDown = (event: MouseEvent) => {
    event.preventDefault()
    event.stopPropagation()
    props.onResizeStart(key, event.clientX)
  }
  return (
    <div
      role="columnheader"
      title={key}
      draggable
      style={{ ...headerStyles.cell, width, minWidth: width, maxWidth: width, height: headerHeight, opacity: dragged ? 0.4 : 1 }}
      onDragStart={onDragStart}
      onDragOver={onDragOver}
      onDrop={onDrop}
      onDragEnd={props.onDragEnd}
      onClick={onClick}
      onContextMenu={onContextMenu}
    >
      <span style={headerStyles.label}>{key}</span>
      <span style={headerStyles.marks}>
        {hasFilter && <span data-mark="filter" style={headerStyles.filterDot} />}
        {isGrouped && <span style={headerStyles.groupIcon}>▦</span>}
        {sortDirection !== null && (
          <span style={headerStyles.sortArrow}>
            {sortDirection === 'asc' ? '↑' : '↓'}
            {sortPriority !== null && sortPriority > 1 && <span style={headerStyles.sortPriority}>{sortPriority}</span>}
          </span>
        )}
      </span>
      {otherDragged && dragState.insertIndex === visibleIndex && <span style={headerStyles.indicatorLeft} />}
      {otherDragged && dragState.insertIndex === visibleIndex + 1 && <span style={headerStyles.indicatorRight} />}
      <div
        data-resize="true"
        role="separator"
        aria-orientation="vertical"
        style={headerStyles.resizeHandle}
        onMouseDown={onResizeDown}
      />
    </div>
  )
})

interface HeaderEndZoneProps {
  dragState: DragState
  totalColumns: number
  onDragOverEnd: () => void
  onDragEnd: () => void
}

/** A drop target behind the last header, present only while a column is dragged. */
export function HeaderEndZone({ dragState, totalColumns, onDragOverEnd, onDragEnd }: HeaderEndZoneProps) {
  if (dragState.dragKey === null) return null
  return (
    <div
      data-end-zone="true"
      style={{ ...headerStyles.endZone, height: headerHeight }}
      onDragOver={(event) => {
        acceptMove(event)
        onDragOverEnd()
      }}
      onDrop={(event) => {
        event.preventDefault()
        onDragEnd()
      }}
    >
      {dragState.insertIndex === totalColumns && <span style={headerStyles.indicatorLeft} />}
    </div>
  )
}
