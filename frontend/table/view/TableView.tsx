import { type CSSProperties, type KeyboardEvent, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react'
import { type AsyncBuffer, type MetadataSummary, type TableData, type TablePipeline, useTableData } from '../index.js'
import { ColumnMenu, type ColumnMenuProps } from './ColumnMenu.js'
import { withGaps } from './columnGaps.js'
import { failureNotes, positionsIn } from './failureNotes.js'
import { type FlatEntry, displayIndicesIn, flattenGroups } from './flatList.js'
import { type HorizontalGeometry, headerHeight, rowNumberWidth, scrollColumnIntoView } from './geometry.js'
import { HeaderCell, HeaderEndZone } from './HeaderCell.js'
import { LogoMark } from './LogoMark.js'
import { sortsWithColumnLast, sortsWithoutColumn } from './menuSorts.js'
import { type RowContext, renderGroupedRows, renderPlainRows } from './renderRows.js'
import { gridStyles } from './styles.js'
import { useActiveCell } from './useActiveCell.js'
import { useColumnLayout } from './useColumnLayout.js'
import { useColumnWindow } from './useColumnWindow.js'
import { useContainerSize } from './useContainerSize.js'
import { useVirtualRows } from './useVirtualRows.js'
import { gapStyleOf } from './widthStyles.js'

export interface TableViewProps {
  /** A file dropped on the page. */
  file?: Blob | null
  /** File bytes in memory. */
  data?: ArrayBuffer | null
  url?: string | null
  /** A ready byte source. */
  source?: AsyncBuffer | null
  /** The columns to show and read; every top-level column when absent. */
  columns?: readonly string[] | null
  onMetadataLoad?: (metadata: MetadataSummary) => void
  className?: string
  style?: CSSProperties
}

/** Where the column menu stands: the right-clicked column and the pointer's client position. */
interface MenuState {
  column: string
  x: number
  y: number
  /** Counts the openings, so that each one is a fresh menu with fresh local state. */
  opening: number
  /** The summary of the file it was opened on: a menu of one file is never shown over another. */
  file: MetadataSummary | null
}

const shimmerKeyframes = '@keyframes tabrin-shimmer { 0% { background-position: 200% 0 } 100% { background-position: -200% 0 } }'

const noKeys: readonly string[] = []

/** Whether the focused element is one that keys type into. */
function takesText(element: Element | null): boolean {
  if (!(element instanceof HTMLElement)) return false
  return element.isContentEditable || element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement
    || (element instanceof HTMLInputElement && !['button', 'checkbox', 'radio', 'submit', 'reset', 'file'].includes(element.type))
}

/** Every column in the group list bears the mark, though only the first one groups. */
const inGroups = (pipeline: TablePipeline, column: string) => pipeline.groups.some((group) => group.column === column)

export function TableView({ file, data, url, source, columns, onMetadataLoad, className, style }: TableViewProps) {
  const { containerRef, size } = useContainerSize()
  const table = useTableData({ file, data, url, columns, source })
  const { metadata, pipeline, groups, filteredRowCount } = table

  // Tell each newly arrived summary to the latest callback; a new callback alone tells nothing.
  const onMetadataLoadRef = useRef(onMetadataLoad)
  useLayoutEffect(() => {
    onMetadataLoadRef.current = onMetadataLoad
  })
  useEffect(() => {
    if (metadata !== null) onMetadataLoadRef.current?.(metadata)
  }, [metadata])
  // A newly opened file's grid takes the keys at once: after a pick in the open dialog the focus
  // is on the page's body, or on the Open button, where the arrows would reach nothing. A text
  // field keeps it.
  useEffect(() => {
    const grid = containerRef.current
    if (metadata === null || grid === null || takesText(document.activeElement)) return
    grid.focus({ preventScroll: true })
  }, [metadata, containerRef])

  const keys = useMemo(() => columns ?? metadata?.columns.map((column) => column.name) ?? noKeys, [columns, metadata])
  const layout = useColumnLayout(keys)
  const { visibleColumns, totalWidth } = layout

  const grouped = pipeline.groups.length > 0 && groups.length > 0
  const flatAll = useMemo(() => flattenGroups(groups), [groups])
  const flat: readonly FlatEntry[] | null = grouped ? flatAll : null
  const rowCount = flat ? flat.length : filteredRowCount

  const virtual = useVirtualRows(size.height, rowCount, metadata)
  const { startIndex, endIndex, scrollEl, scrollToRow } = virtual

  const rowNumWidth = rowNumberWidth(filteredRowCount)
  const { dragState } = layout
  // The dragged header stays rendered wherever the view scrolls to, so that its drag can end.
  const dragged = useMemo(() => {
    if (dragState.dragKey === null) return null
    const index = visibleColumns.findIndex((column) => column.key === dragState.dragKey)
    return index < 0 ? null : index
  }, [dragState.dragKey, visibleColumns])
  const columnWindow = useColumnWindow(visibleColumns, rowNumWidth, size.width, scrollEl, dragged, metadata)
  const onScroll = useCallback(() => {
    virtual.onScroll()
    columnWindow.onScroll()
  }, [virtual.onScroll, columnWindow.onScroll])
  const widths = useMemo(() => visibleColumns.map((column) => column.width), [visibleColumns])

  // Refs take the latest render's values once it is committed, before any effect or event reads them.
  const horizontal = useRef<HorizontalGeometry>({ rowNumWidth: 50, widths: [] })
  useLayoutEffect(() => {
    horizontal.current = { rowNumWidth, widths }
  })
  const recordColumns = columnWindow.onScroll
  const scrollIntoView = useCallback((row: number, col: number) => {
    scrollToRow(row)
    if (!scrollEl.current) return
    scrollColumnIntoView(scrollEl.current, horizontal.current, col)
    // Render the columns now in view with this key's render, not with the scroll notification after it.
    recordColumns()
  }, [scrollToRow, scrollEl, recordColumns])
  const isSelectable = useMemo(
    () => (flat ? (row: number) => flat[row]?.type === 'row' : undefined),
    [flat],
  )
  const { activeCell, handleKeyDown, handleCellClick } = useActiveCell(scrollIntoView, isSelectable, metadata)

  const tableRef = useRef<TableData>(table)
  useLayoutEffect(() => {
    tableRef.current = table
  })
  const { renderTick } = table
  // The data layer reads and keeps the values of the rendered columns only.
  const shownColumns = useMemo(() => columnWindow.rendered.map(({ column }) => column.key), [columnWindow.rendered])
  useEffect(() => {
    if (rowCount === 0) return
    const { ensureColumns, ensureIndices, ensureRange } = tableRef.current
    ensureColumns(shownColumns)
    if (flat) {
      const positions = displayIndicesIn(flat, startIndex, endIndex)
      if (positions.length > 0) ensureIndices(positions)
    } else {
      ensureRange(startIndex, endIndex)
    }
  }, [startIndex, endIndex, rowCount, renderTick, flat, shownColumns])

  const [menuState, setMenu] = useState<MenuState | null>(null)
  const menu = menuState !== null && menuState.file === metadata ? menuState : null
  const openings = useRef(0)
  const metadataRef = useRef(metadata)
  useLayoutEffect(() => {
    metadataRef.current = metadata
  })
  const openMenu = useCallback((column: string, x: number, y: number) => {
    openings.current += 1
    setMenu({ column, x, y, opening: openings.current, file: metadataRef.current })
  }, [])
  const closeMenu = useCallback(() => {
    // The menu's own controls hold the focus as it goes, which would leave it on the page's
    // body; the grid takes it back, as it had it before the menu opened. A press elsewhere
    // still moves the focus where it lands.
    const focused = document.activeElement
    const grid = containerRef.current
    if (grid && (focused === null || focused === document.body || grid.contains(focused))) grid.focus({ preventScroll: true })
    setMenu(null)
  }, [containerRef])

  const gridStyle = { ...gridStyles.container, ...style }
  const noSource = !file && !data && !url && !source
  if (noSource || table.loading || table.error !== null) {
    const [blockStyle, text] = noSource
      ? [gridStyles.placeholder, 'No parquet source provided']
      : table.loading
        ? [gridStyles.placeholder, 'Loading...']
        : [gridStyles.error, table.error]
    return (
      <div ref={containerRef} className={className} style={gridStyle}>
        <div style={blockStyle}>{text}</div>
      </div>
    )
  }

  const fullWidth = totalWidth + rowNumWidth
  const { rendered } = columnWindow
  const context: RowContext = {
    columns: rendered,
    getRow: table.getRow,
    getRowFailure: table.getRowFailure,
    holdsColumn: table.holdsColumn,
    rowNumWidth,
    activeCell,
    onCellClick: handleCellClick,
  }
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    // Keys typed into the column menu's fields belong to them, not to the grid's navigation.
    if (event.target === event.currentTarget) handleKeyDown(event, rowCount, visibleColumns.length)
  }
  const focusGrid = () => containerRef.current?.focus({ preventScroll: true })
  const notes = failureNotes(
    table.runError,
    flat ? displayIndicesIn(flat, startIndex, endIndex) : positionsIn(startIndex, Math.min(endIndex, rowCount)),
    table.getRowFailure,
  )

  return (
    <div
      ref={containerRef}
      className={className}
      style={gridStyle}
      role="grid"
      tabIndex={0}
      aria-rowcount={filteredRowCount}
      aria-colcount={visibleColumns.length}
      onKeyDown={onKeyDown}
    >
      <style>{shimmerKeyframes}</style>
      <div ref={virtual.scrollRef} style={gridStyles.scrollContainer} onScroll={onScroll} onClick={focusGrid}>
        <div style={{ ...gridStyles.headerRow, width: fullWidth, minWidth: '100%' }}>
          <div style={{ ...gridStyles.rowNumHeader, width: rowNumWidth, minWidth: rowNumWidth, height: headerHeight }}>
            <LogoMark size={18} color="#94a3b8" />
          </div>
          {withGaps(rendered, ({ column, index }) => (
            <HeaderCell
              key={column.key}
              column={column}
              visibleIndex={index}
              dragState={dragState}
              sortDirection={table.getSortDirection(column.key)}
              sortPriority={table.getSortPriority(column.key)}
              hasFilter={table.getFilter(column.key) !== undefined}
              isGrouped={inGroups(pipeline, column.key)}
              onDragStart={layout.startDrag}
              onDragOver={layout.updateDragOver}
              onDragEnd={layout.endDrag}
              onResizeStart={layout.startResize}
              onSortClick={table.toggleSort}
              onContextMenu={openMenu}
            />
          ))}
          {dragState.dragKey !== null && columnWindow.gapAfter > 0 && <div style={gapStyleOf(columnWindow.gapAfter)} />}
          <HeaderEndZone
            dragState={dragState}
            totalColumns={visibleColumns.length}
            onDragOverEnd={layout.updateDragOverEnd}
            onDragEnd={layout.endDrag}
          />
        </div>
        <div style={{ ...gridStyles.spacer, height: virtual.totalHeight, width: fullWidth }}>
          <div style={{ ...gridStyles.rows, transform: `translateY(${virtual.offsetY}px)` }}>
            {flat
              ? renderGroupedRows(flat, groups, startIndex, endIndex, context, table.toggleGroupExpanded, totalWidth)
              : renderPlainRows(startIndex, endIndex, context)}
          </div>
        </div>
      </div>
      {notes.length > 0 && (
        <div role="alert" style={gridStyles.failures}>
          {notes.map((note) => <div key={note}>{note}</div>)}
        </div>
      )}
      {menu && <ColumnMenu key={menu.opening} {...columnMenuProps(table, menu, closeMenu)} />}
    </div>
  )
}

/** The column menu's props for the right-clicked column: every action goes to the table data. */
function columnMenuProps(table: TableData, menu: MenuState, onClose: () => void) {
  const { column } = menu
  const { sorts } = table.pipeline
  return {
    column,
    x: menu.x,
    y: menu.y,
    sortDirection: table.getSortDirection(column),
    sortPriority: table.getSortPriority(column),
    activeFilter: table.getFilter(column),
    isGrouped: inGroups(table.pipeline, column),
    onClose,
    onSortAsc: () => table.setSort(sortsWithColumnLast(sorts, column, 'asc')),
    onSortDesc: () => table.setSort(sortsWithColumnLast(sorts, column, 'desc')),
    onSortClear: () => table.setSort(sortsWithoutColumn(sorts, column)),
    onFilterSet: table.setFilter,
    onFilterClear: () => table.removeFilter(column),
    onGroupToggle: () => table.toggleGroup(column),
    loadUniqueValues: () => table.getValueChoices(column),
  } satisfies ColumnMenuProps
}
