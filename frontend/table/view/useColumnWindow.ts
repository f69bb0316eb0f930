import { type CSSProperties, type RefObject, useCallback, useEffect, useMemo, useRef, useState } from 'react'
import type { LayoutColumn } from './columnLayout.js'
import { type ColumnRange, columnOffsets, columnRange, columnSlots, gapAfter } from './columnWindow.js'
import { viewportHeight as viewportExtent } from './geometry.js'
import { activeCellStyleOf, cellStyleOf, gapStyleOf } from './widthStyles.js'

/** A column to render, with what every row draws for it: built once per window, shared by all rows. */
export interface RenderedColumn {
  column: LayoutColumn
  /** Position among the visible columns. */
  index: number
  /** The empty width before it, where unrendered columns stand; 0 when it follows the previous one. */
  gapBefore: number
  gapStyle: CSSProperties
  cellStyle: CSSProperties
  activeStyle: CSSProperties
}

interface ColumnWindow {
  rendered: readonly RenderedColumn[]
  /** The empty width after the last rendered column. */
  gapAfter: number
  /** To be called with each scroll notification of the scroll element. */
  onScroll: () => void
}

const sameRange = (a: ColumnRange, b: ColumnRange) => a.start === b.start && a.end === b.end

interface ScrollPosition {
  /** The reset key the position was taken under: under another it stands for nothing. */
  key: unknown
  left: number
  width: number
}

/**
 * Which of the visible columns to render for the scroll element's horizontal offset: those in
 * view and a few on each side, with `pinned` (a visible position, or null) rendered wherever it
 * lies. Renders again only when a scroll changes that set. A new `resetKey` (compared by
 * identity; the grid passes the file's summary) starts at the first column: the position
 * scrolled to in another file is forgotten, and the scroll element goes back to the left edge.
 */
export function useColumnWindow(
  columns: readonly LayoutColumn[],
  rowNumWidth: number,
  containerWidth: number,
  scrollEl: RefObject<HTMLElement | null>,
  pinned: number | null,
  resetKey?: unknown,
): ColumnWindow {
  const offsets = useMemo(() => columnOffsets(columns), [columns])
  // The scroll position is kept outside the state: a sideways step within the rendered columns draws nothing.
  const scroll = useRef<ScrollPosition>({ key: resetKey, left: 0, width: 0 })
  const [, setRangeShown] = useState<ColumnRange>({ start: 0, end: 0 })
  const element = scrollEl.current
  const position = scroll.current.key === resetKey ? scroll.current : { key: resetKey, left: 0, width: 0 }
  const width = viewportExtent(element ? element.clientWidth : null, position.width, containerWidth)
  const range = columnRange(offsets, position.left, width, rowNumWidth)
  const { start, end } = range

  const latest = useRef({ offsets, rowNumWidth, width, range, resetKey })
  latest.current = { offsets, rowNumWidth, width, range, resetKey }
  useEffect(() => {
    scroll.current = { key: resetKey, left: 0, width: 0 }
    if (scrollEl.current) scrollEl.current.scrollLeft = 0
  }, [resetKey, scrollEl])
  const onScroll = useCallback(() => {
    const el = scrollEl.current
    if (!el) return
    scroll.current = { key: latest.current.resetKey, left: el.scrollLeft, width: el.clientWidth }
    const last = latest.current
    const next = columnRange(last.offsets, el.scrollLeft, viewportExtent(el.clientWidth, 0, last.width), last.rowNumWidth)
    if (!sameRange(next, last.range)) setRangeShown(next)
  }, [scrollEl])

  const rendered = useMemo(
    () => columnSlots(offsets, { start, end }, pinned).map(({ index, gapBefore }): RenderedColumn => {
      const column = columns[index]
      const { width } = column
      return { column, index, gapBefore, gapStyle: gapStyleOf(gapBefore), cellStyle: cellStyleOf(width), activeStyle: activeCellStyleOf(width) }
    }),
    [columns, offsets, start, end, pinned],
  )
  return { rendered, gapAfter: gapAfter(offsets, rendered), onScroll }
}
