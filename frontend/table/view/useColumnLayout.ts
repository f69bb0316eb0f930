import { useCallback, useEffect, useMemo, useRef, useState } from 'react'
import {
  type DragState, type LayoutColumn, type ResizeState, buildLayout, dragOver, dragOverEnd, moveColumn, resizedWidth,
  restingDrag, restingResize, sameKeys, setColumnWidth, showAllColumns, toggleColumn, totalWidthOf, visibleOf,
} from './columnLayout.js'

interface ColumnLayout {
  columns: readonly LayoutColumn[]
  visibleColumns: readonly LayoutColumn[]
  totalWidth: number
  startDrag: (key: string) => void
  updateDragOver: (key: string, offsetX: number, width: number) => void
  updateDragOverEnd: () => void
  endDrag: () => void
  dragState: DragState
  /** Starts a resize that follows the pointer over the whole document until the button is let go. */
  startResize: (key: string, pointerX: number) => void
  resizeState: ResizeState
  toggleColumn: (key: string) => void
  showAllColumns: () => void
  setColumnWidth: (key: string, width: number) => void
}

interface Layout {
  /** The list the layout was built from, compared by identity before its keys are. */
  given: readonly string[]
  keys: readonly string[]
  columns: readonly LayoutColumn[]
}

const freshLayout = (keys: readonly string[]): Layout => ({ given: keys, keys: [...keys], columns: buildLayout(keys) })

/** The grid's columns in display order with their widths; a new key list starts over with the defaults. */
export function useColumnLayout(keys: readonly string[]): ColumnLayout {
  let [layout, setLayout] = useState(() => freshLayout(keys))
  // The same list is met in nearly every render: a file's thousands of keys are compared only when it is a new one.
  if (layout.given !== keys && !sameKeys(layout.keys, keys)) {
    layout = freshLayout(keys)
    setLayout(layout)
  }
  const [dragState, setDragState] = useState<DragState>(restingDrag)
  const [resizeState, setResizeState] = useState<ResizeState>(restingResize)

  // The latest values, for operations called twice or many times between renders (drop then drag end, pointer moves).
  const visibleColumns = useMemo(() => visibleOf(layout.columns), [layout.columns])
  const totalWidth = useMemo(() => totalWidthOf(visibleColumns), [visibleColumns])
  const latest = useRef({ columns: layout.columns, visible: visibleColumns, drag: dragState, resize: resizeState })
  latest.current.columns = layout.columns
  latest.current.visible = visibleColumns
  const setDrag = useCallback((drag: DragState) => {
    latest.current.drag = drag
    setDragState(drag)
  }, [])
  const setResize = useCallback((resize: ResizeState) => {
    latest.current.resize = resize
    setResizeState(resize)
  }, [])
  const editColumns = useCallback((edit: (columns: readonly LayoutColumn[]) => readonly LayoutColumn[]) => {
    setLayout((previous) => {
      const columns = edit(previous.columns)
      return columns === previous.columns ? previous : { ...previous, columns }
    })
  }, [])

  const startDrag = useCallback((key: string) => setDrag({ dragKey: key, insertIndex: null }), [setDrag])
  const updateDragOver = useCallback((key: string, offsetX: number, width: number) => {
    const { drag, visible } = latest.current
    const next = dragOver(drag, visible, key, offsetX, width)
    if (next !== drag) setDrag(next)
  }, [setDrag])
  const updateDragOverEnd = useCallback(() => {
    const { drag, visible } = latest.current
    const next = dragOverEnd(drag, visible.length)
    if (next !== drag) setDrag(next)
  }, [setDrag])
  const endDrag = useCallback(() => {
    const { drag } = latest.current
    if (drag.dragKey === null) return
    setDrag(restingDrag)
    editColumns((columns) => moveColumn(columns, drag))
  }, [setDrag, editColumns])

  const startResize = useCallback((key: string, pointerX: number) => {
    const column = latest.current.columns.find((c) => c.key === key)
    if (column) setResize({ columnKey: key, startX: pointerX, startWidth: column.width })
  }, [setResize])
  const updateResize = useCallback((pointerX: number) => {
    const { resize } = latest.current
    const key = resize.columnKey
    if (key !== null) editColumns((columns) => setColumnWidth(columns, key, resizedWidth(resize, pointerX)))
  }, [editColumns])
  const endResize = useCallback(() => setResize(restingResize), [setResize])
  const resizing = resizeState.columnKey !== null
  useEffect(() => {
    if (!resizing) return
    const onMove = (event: MouseEvent) => updateResize(event.clientX)
    const onUp = () => endResize()
    document.addEventListener('mousemove', onMove)
    document.addEventListener('mouseup', onUp)
    return () => {
      document.removeEventListener('mousemove', onMove)
      document.removeEventListener('mouseup', onUp)
    }
  }, [resizing, updateResize, endResize])

  const toggle = useCallback((key: string) => editColumns((columns) => toggleColumn(columns, key)), [editColumns])
  const showAll = useCallback(() => editColumns(showAllColumns), [editColumns])
  const setWidth = useCallback(
    (key: string, width: number) => editColumns((columns) => setColumnWidth(columns, key, width)),
    [editColumns],
  )

  return {
    columns: layout.columns,
    visibleColumns,
    totalWidth,
    startDrag,
    updateDragOver,
    updateDragOverEnd,
    endDrag,
    dragState,
    startResize,
    resizeState,
    toggleColumn: toggle,
    showAllColumns: showAll,
    setColumnWidth: setWidth,
  }
}
