import { type RefObject, useCallback, useEffect, useLayoutEffect, useState } from 'react'
import { type MenuPlacement, menuPlacement } from './menuPlacement.js'

interface Measured {
  innerWidth: number
  innerHeight: number
  width: number
  height: number
}

const sameMeasure = (a: Measured, b: Measured) =>
  a.innerWidth === b.innerWidth && a.innerHeight === b.innerHeight && a.width === b.width && a.height === b.height

/**
 * Places the menu by its own size, measured after every render before it is drawn (the panel
 * and its list change it), and again when the window changes size.
 */
export function useMenuPlacement(menuRef: RefObject<HTMLElement | null>, x: number, y: number): MenuPlacement {
  const [measured, setMeasured] = useState<Measured>(() => ({ innerWidth: window.innerWidth, innerHeight: window.innerHeight, width: 0, height: 0 }))

  const measure = useCallback(() => {
    const menu = menuRef.current
    if (!menu) return
    const next = { innerWidth: window.innerWidth, innerHeight: window.innerHeight, width: menu.offsetWidth, height: menu.offsetHeight }
    setMeasured((last) => (sameMeasure(last, next) ? last : next))
  }, [menuRef])

  useLayoutEffect(measure)
  useEffect(() => {
    window.addEventListener('resize', measure)
    return () => window.removeEventListener('resize', measure)
  }, [measure])

  return menuPlacement(x, y, measured.innerWidth, measured.innerHeight, measured.width, measured.height)
}
