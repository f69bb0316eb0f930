import type { ReactNode } from 'react'
import type { RenderedColumn } from './useColumnWindow.js'

/** The cells of the rendered columns, each after the empty width of the columns not rendered before it. */
export function withGaps(rendered: readonly RenderedColumn[], cell: (column: RenderedColumn) => ReactNode): ReactNode[] {
  const cells: ReactNode[] = []
  for (const slot of rendered) {
    if (slot.gapBefore > 0) cells.push(<div key={`gap-${slot.index}`} style={slot.gapStyle} />)
    cells.push(cell(slot))
  }
  return cells
}
