import { type CSSProperties, type RefObject, useCallback, useMemo, useRef, useState } from 'react'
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

/**
 * Which of the visible columns to render for the scroll element's horizontal offset: those in
 * view and a few on each side, with `pinned` (a visible position, or null) rendered wherever it
 * lies. Renders again only when a scroll changes that set.
 */
export function useColumnWindow(
  columns: readonly LayoutColumn[],
  rowNumWidth: number,
  containerWidth: number,
  scrollEl: RefObject<HTMLElement | null>,
  pinned: number | null,
): ColumnWindow {
  const offsets = useMemo(() => columnOffsets(columns), [columns])
  // The scroll position is kept outside the state: a sideways step within the rendered columns draws nothing.
  const scroll = useRef({ left: 0, width: 0 })
  const [, setRangeShown] = useState<ColumnRange>({ start: 0, end: 0 })
  const element = scrollEl.current
  const width = viewportExtent(element ? element.clientWidth : null, scroll.current.width, containerWidth)
  const range = columnRange(offsets, scroll.current.left, width, rowNumWidth)
  const { start, end } = range

  const latest = useRef({ offsets, rowNumWidth, width, range })
  latest.current = { offsets, rowNumWidth, width, range }
  const onScroll = useCallback(() => {
    const el = scrollEl.current
    if (!el) return
    scroll.current = { left: el.scrollLeft, width: el.clientWidth }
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
