/** Width of a newly built column. */
const defaultColumnWidth = 150
/** Smallest width a column can be given. */
const minColumnWidth = 50

export interface LayoutColumn {
  key: string
  width: number
  visible: boolean
}

/** The column being dragged and where it would go: before the visible column at `insertIndex`. */
export interface DragState {
  dragKey: string | null
  insertIndex: number | null
}

/** The column being resized, with the pointer x and the width when the resize began. */
export interface ResizeState {
  columnKey: string | null
  startX: number
  startWidth: number
}

export const restingDrag: DragState = { dragKey: null, insertIndex: null }
export const restingResize: ResizeState = { columnKey: null, startX: 0, startWidth: 0 }

export function buildLayout(keys: readonly string[]): LayoutColumn[] {
  return keys.map((key) => ({ key, width: defaultColumnWidth, visible: true }))
}

/** Whether a layout built from `built` still stands for `keys`: same length, same key at each position. */
export function sameKeys(built: readonly string[], keys: readonly string[]): boolean {
  if (built.length !== keys.length) return false
  for (let i = 0; i < keys.length; i++) if (built[i] !== keys[i]) return false
  return true
}

export function visibleOf(columns: readonly LayoutColumn[]): LayoutColumn[] {
  return columns.filter((column) => column.visible)
}

export function totalWidthOf(columns: readonly LayoutColumn[]): number {
  let total = 0
  for (const column of columns) total += column.width
  return total
}

/**
 * The insert index while the pointer is `offsetX` into the header of `key`, `width` wide: before
 * that column over its left half, after it over its right half. Returns `drag` itself when nothing
 * changes.
 */
export function dragOver(
  drag: DragState,
  visible: readonly LayoutColumn[],
  key: string,
  offsetX: number,
  width: number,
): DragState {
  if (drag.dragKey === null || key === drag.dragKey) {
    return drag.insertIndex === null ? drag : { ...drag, insertIndex: null }
  }
  const index = visible.findIndex((column) => column.key === key)
  if (index < 0) return drag
  const insertIndex = offsetX < width / 2 ? index : index + 1
  return insertIndex === drag.insertIndex ? drag : { ...drag, insertIndex }
}

/** The insert index over the end zone behind the last header: after the last visible column. */
export function dragOverEnd(drag: DragState, visibleCount: number): DragState {
  if (drag.dragKey === null || drag.insertIndex === visibleCount) return drag
  return { ...drag, insertIndex: visibleCount }
}

/**
 * Moves the dragged column to the insert index: after the last visible column when the index is
 * past the end, else right before the visible column that stood there. Returns `columns` itself
 * when the drop would leave the column where it is.
 */
export function moveColumn(columns: readonly LayoutColumn[], drag: DragState): readonly LayoutColumn[] {
  const { dragKey } = drag
  if (dragKey === null || drag.insertIndex === null) return columns
  const visible = visibleOf(columns)
  const insertIndex = Math.max(0, Math.min(visible.length, drag.insertIndex))
  const from = visible.findIndex((column) => column.key === dragKey)
  if (from < 0 || insertIndex === from || insertIndex === from + 1) return columns
  const moved = visible[from]
  const rest = columns.filter((column) => column !== moved)
  const at = insertIndex === visible.length
    ? rest.indexOf(visible[visible.length - 1]) + 1
    : rest.indexOf(visible[insertIndex])
  return [...rest.slice(0, at), moved, ...rest.slice(at)]
}

/** Sets a column's width, never below the least width; returns `columns` itself when nothing changes. */
export function setColumnWidth(columns: readonly LayoutColumn[], key: string, width: number): readonly LayoutColumn[] {
  const next = Math.max(minColumnWidth, width)
  const index = columns.findIndex((column) => column.key === key)
  if (index < 0 || columns[index].width === next) return columns
  return columns.map((column, i) => (i === index ? { ...column, width: next } : column))
}

/** The width during a resize follows the pointer from where the resize began, not from the last move. */
export function resizedWidth(resize: ResizeState, pointerX: number): number {
  return Math.max(minColumnWidth, resize.startWidth + pointerX - resize.startX)
}

export function toggleColumn(columns: readonly LayoutColumn[], key: string): readonly LayoutColumn[] {
  return columns.map((column) => (column.key === key ? { ...column, visible: !column.visible } : column))
}

export function showAllColumns(columns: readonly LayoutColumn[]): readonly LayoutColumn[] {
  return columns.map((column) => (column.visible ? column : { ...column, visible: true }))
}
