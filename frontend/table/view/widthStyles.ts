import type { CSSProperties } from 'react'
import { gridStyles } from './styles.js'

/**
 * Styles that differ only by a width, made once per width and shared by every row: a cell whose
 * props stay the same is then not drawn again, whichever columns come and go beside it.
 */
function byWidth(make: (width: number) => CSSProperties): (width: number) => CSSProperties {
  const made = new Map<number, CSSProperties>()
  return (width) => {
    let style = made.get(width)
    if (!style) {
      style = make(width)
      made.set(width, style)
    }
    return style
  }
}

/** An empty stretch of a row where columns not rendered stand. */
export const gapStyleOf = (width: number): CSSProperties => ({ width, flexShrink: 0 })

export const rowNumStyleOf = byWidth((width) => ({ ...gridStyles.rowNum, width, minWidth: width }))
export const cellStyleOf = byWidth((width) => ({ ...gridStyles.cell, width, minWidth: width, maxWidth: width }))
export const activeCellStyleOf = byWidth((width) => ({ ...cellStyleOf(width), ...gridStyles.cellActive }))
