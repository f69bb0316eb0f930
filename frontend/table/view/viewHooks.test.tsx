// @vitest-environment happy-dom
import { act, render, renderHook } from '@testing-library/react'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { rowWindow } from './geometry.js'
import { useColumnLayout } from './useColumnLayout.js'
import { useContainerSize } from './useContainerSize.js'
import { useVirtualRows } from './useVirtualRows.js'

/** Size observers the test reports through by hand. */
const observers: { callback: ResizeObserverCallback; targets: Element[]; disconnected: boolean }[] = []
class FakeResizeObserver {
  private readonly entry: (typeof observers)[number]
  constructor(callback: ResizeObserverCallback) {
    this.entry = { callback, targets: [], disconnected: false }
    observers.push(this.entry)
  }
  observe(target: Element) { this.entry.targets.push(target) }
  unobserve() {}
  disconnect() { this.entry.disconnected = true }
}
const report = (target: Element, width = 0, height = 0) => {
  for (const o of observers) {
    if (o.disconnected || !o.targets.includes(target)) continue
    const entry = { target, contentRect: { width, height } } as unknown as ResizeObserverEntry
    o.callback([entry], o as unknown as ResizeObserver)
  }
}

/** A scroll element whose client height the test sets. */
function scrollElement(clientHeight: number): HTMLElement {
  const el = document.createElement('div')
  let height = clientHeight
  let top = 0
  Object.defineProperty(el, 'clientHeight', { get: () => height, set: (value: number) => { height = value } })
  Object.defineProperty(el, 'scrollTop', { get: () => top, set: (value: number) => { top = Math.floor(value) } })
  return el
}

beforeEach(() => {
  observers.length = 0
  vi.stubGlobal('ResizeObserver', FakeResizeObserver)
})
afterEach(() => vi.unstubAllGlobals())

describe('useVirtualRows', () => {
  it('keeps the first visible row of a scaled list when the scroll element changes height', () => {
    const { result } = renderHook(() => useVirtualRows(0, 1_000_000, 'file'))
    const el = scrollElement(836)
    act(() => result.current.scrollRef(el))
    el.scrollTop = 749_600
    act(() => result.current.onScroll())
    expect(result.current.startIndex).toBe(499_978)
    ;(el as unknown as { clientHeight: number }).clientHeight = 436
    act(() => report(el))
    expect(rowWindow(1_000_000, 436, result.current.scrollTop).firstRow).toBe(499_988)
    expect(result.current.scrollTop).toBe(el.scrollTop)
  })

  it('keeps a scroll not yet rendered when a size report comes before its render, and a same-height report moves nothing', () => {
    const { result } = renderHook(() => useVirtualRows(0, 1_000_000, 'file'))
    const el = scrollElement(836)
    act(() => result.current.scrollRef(el))
    // The scroll event's render is still pending when the element reports a new height.
    el.scrollTop = 749_600
    ;(el as unknown as { clientHeight: number }).clientHeight = 436
    act(() => report(el))
    expect(rowWindow(1_000_000, 436, el.scrollTop).firstRow).toBe(499_988)
    // A scroll to an offset between those rows begin at: keeping its row, 499,861, would round it to 749,601.
    el.scrollTop = 749_600
    act(() => result.current.onScroll())
    const kept = el.scrollTop
    act(() => report(el))
    expect(el.scrollTop).toBe(kept)
    expect(result.current.scrollTop).toBe(kept)
  })

  it('scrolls back to the top for a new reset key, and stops observing a detached element', () => {
    let key = {}
    const { result, rerender } = renderHook(() => useVirtualRows(0, 1000, key))
    const el = scrollElement(836)
    act(() => result.current.scrollRef(el))
    el.scrollTop = 6400
    act(() => result.current.onScroll())
    expect(result.current.startIndex).toBe(190)
    key = {}
    rerender()
    expect([el.scrollTop, result.current.startIndex]).toEqual([0, 0])
    act(() => result.current.scrollRef(null))
    expect(observers.every((o) => o.disconnected)).toBe(true)
    act(() => result.current.scrollToRow(500))
    expect(el.scrollTop).toBe(0)
  })

  it('falls back to the container height before an element is attached', () => {
    const { result } = renderHook(() => useVirtualRows(436, 1000, null))
    expect(result.current.visibleCount).toBe(13)
  })
})

describe('useContainerSize', () => {
  it('takes the latest of a burst of reports once per frame, ignoring changes under a pixel', () => {
    const frames: FrameRequestCallback[] = []
    vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frames.push(callback))
    vi.stubGlobal('cancelAnimationFrame', (id: number) => { frames[id - 1] = () => undefined })
    let renders = 0
    const sizes: string[] = []
    function Probe() {
      const { containerRef, size } = useContainerSize()
      renders++
      sizes.push(`${size.width}x${size.height}`)
      return <div ref={containerRef} />
    }
    const { container } = render(<Probe />)
    const el = container.firstElementChild as Element
    report(el, 100, 50)
    report(el, 300, 200)
    act(() => frames.forEach((frame) => frame(0)))
    expect(sizes.at(-1)).toBe('300x200')
    expect(sizes).not.toContain('100x50')
    const before = renders
    report(el, 300.5, 200.5)
    act(() => frames.at(-1)?.(0))
    expect(renders).toBe(before)
  })
})

describe('useColumnLayout', () => {
  it('moves a column once when the drop and the drag end both end the drag', () => {
    const { result } = renderHook(() => useColumnLayout(['a', 'b', 'c']))
    act(() => result.current.startDrag('a'))
    act(() => result.current.updateDragOverEnd())
    act(() => {
      result.current.endDrag()
      result.current.endDrag()
    })
    expect(result.current.columns.map((column) => column.key)).toEqual(['b', 'c', 'a'])
    expect(result.current.dragState).toEqual({ dragKey: null, insertIndex: null })
  })

  it('starts over with 150-wide columns in the new order for a new key list', () => {
    let keys = ['a', 'b']
    const { result, rerender } = renderHook(() => useColumnLayout(keys))
    act(() => result.current.setColumnWidth('a', 300))
    rerender()
    expect(result.current.totalWidth).toBe(450)
    keys = ['b', 'a']
    rerender()
    expect(result.current.columns).toEqual([
      { key: 'b', width: 150, visible: true },
      { key: 'a', width: 150, visible: true },
    ])
  })
})
