import { type RefObject, useEffect, useRef, useState } from 'react'
import { type Size, settledSize } from './geometry.js'

interface ContainerSize {
  containerRef: RefObject<HTMLDivElement | null>
  size: Size
}

/** Observes the referenced element's content box, at most one update per animation frame. */
export function useContainerSize(): ContainerSize {
  const containerRef = useRef<HTMLDivElement | null>(null)
  const [size, setSize] = useState<Size>({ width: 0, height: 0 })
  // Compared outside the state update, which would render again before finding nothing changed.
  const stored = useRef(size)

  useEffect(() => {
    const element = containerRef.current
    if (!element || typeof ResizeObserver === 'undefined') return
    let frame = 0
    const observer = new ResizeObserver((entries) => {
      cancelAnimationFrame(frame)
      frame = requestAnimationFrame(() => {
        const box = entries[0]?.contentRect
        if (!box) return
        const next = settledSize(stored.current, box.width, box.height)
        if (next === stored.current) return
        stored.current = next
        setSize(next)
      })
    })
    observer.observe(element)
    return () => {
      cancelAnimationFrame(frame)
      observer.disconnect()
    }
  }, [])

  return { containerRef, size }
}
