import { type RefObject, type UIEvent, useCallback, useEffect, useRef, useState } from 'react'
import { type RowGeometry, keptScrollOffset, rowWindow, scrollRowIntoView, viewportHeight } from './geometry.js'

interface VirtualRows {
  scrollTop: number
  startIndex: number
  endIndex: number
  visibleCount: number
  totalHeight: number
  offsetY: number
  onScroll: (event?: UIEvent<HTMLElement>) => void
  scrollToRow: (row: number) => void
  scrollRef: (element: HTMLElement | null) => void
  scrollEl: RefObject<HTMLElement | null>
}

/**
 * Which of `rowCount` entries to render for the recorded scroll offset, and where. A new
 * `resetKey` (compared by identity) scrolls back to the top.
 */
export function useVirtualRows(containerHeight: number, rowCount: number, resetKey: unknown): VirtualRows {
  const [scrollTop, setScrollTop] = useState(0)
  const [clientHeight, setClientHeight] = useState(0)
  // A new key starts at the top from its first render, so that no rows of the old offset are asked for.
  const [shownKey, setShownKey] = useState(resetKey)
  if (shownKey !== resetKey) {
    setShownKey(resetKey)
    setScrollTop(0)
  }
  const scrollEl = useRef<HTMLElement | null>(null)
  const observer = useRef<ResizeObserver | null>(null)
  const geometry = useRef<RowGeometry>({ rawStart: 0, scaled: false, totalHeight: 0, totalRows: 0 })

  const element = scrollEl.current
  const height = viewportHeight(element ? element.clientHeight : null, clientHeight, containerHeight)
  const rows = rowWindow(rowCount, height, scrollTop)
  geometry.current = { rawStart: rows.firstRow, scaled: rows.scaled, totalHeight: rows.totalHeight, totalRows: rowCount }

  const recordedHeight = useRef(0)
  const record = useCallback((el: HTMLElement) => {
    recordedHeight.current = el.clientHeight
    setScrollTop(el.scrollTop)
    setClientHeight(el.clientHeight)
  }, [])

  const scrollRef = useCallback((el: HTMLElement | null) => {
    observer.current?.disconnect()
    observer.current = null
    scrollEl.current = el
    if (!el) return
    record(el)
    if (typeof ResizeObserver === 'undefined') return
    const sizeObserver = new ResizeObserver(() => {
      const last = geometry.current
      const before = recordedHeight.current
      // A scaled offset stands for a fraction of the rows, which a new height would change. The first
      // row is read off the offset the element holds now: a scroll not yet rendered has moved it past
      // the last render's, and that render's first row would throw the scroll back.
      if (last.scaled && last.totalRows > 0 && before > 0 && el.clientHeight !== before) {
        const rawStart = rowWindow(last.totalRows, before, el.scrollTop).firstRow
        el.scrollTop = keptScrollOffset({ ...last, rawStart }, el.clientHeight)
      }
      record(el)
    })
    sizeObserver.observe(el)
    observer.current = sizeObserver
  }, [record])

  const onScroll = useCallback(() => {
    if (scrollEl.current) record(scrollEl.current)
  }, [record])

  const scrollToRow = useCallback((row: number) => {
    const el = scrollEl.current
    if (!el) return
    scrollRowIntoView(el, row, geometry.current.totalRows)
    record(el)
  }, [record])

  useEffect(() => {
    setScrollTop(0)
    if (scrollEl.current) scrollEl.current.scrollTop = 0
  }, [resetKey])

  const { startIndex, endIndex, visibleCount, totalHeight, offsetY } = rows
  return { scrollTop, startIndex, endIndex, visibleCount, totalHeight, offsetY, onScroll, scrollToRow, scrollRef, scrollEl }
}
