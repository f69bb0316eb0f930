import { useCallback, useRef, useState } from 'react'
import { type ActiveCell, keyCommand, moveTarget, type NavigationKeyEvent } from './keyNavigation.js'

export type { ActiveCell, NavigationKeyEvent } from './keyNavigation.js'

interface ActiveCellState {
  activeCell: ActiveCell | null
  setActiveCell: (cell: ActiveCell | null) => void
  handleKeyDown: (event: NavigationKeyEvent, rowCount: number, columnCount: number) => void
  handleCellClick: (row: number, col: number) => void
}

/**
 * The grid's active cell. `isSelectable` is given in grouped mode only, where header rows cannot
 * hold the cell. Keys scroll the cell they move to into view; clicks set it as they are.
 */
export function useActiveCell(
  scrollIntoView: (row: number, col: number) => void,
  isSelectable?: (row: number) => boolean,
): ActiveCellState {
  const [activeCell, setState] = useState<ActiveCell | null>(null)
  // Read by the key handler, so that presses handled before the next render build on each other.
  const current = useRef<ActiveCell | null>(null)

  const setActiveCell = useCallback((cell: ActiveCell | null) => {
    current.current = cell
    setState(cell)
  }, [])

  const handleKeyDown = useCallback(
    (event: NavigationKeyEvent, rowCount: number, columnCount: number) => {
      const command = keyCommand(event, current.current, rowCount, columnCount)
      if (command === undefined) return
      event.preventDefault()
      if (command.kind === 'clear') {
        setActiveCell(null)
      } else if (command.kind === 'move') {
        const target = moveTarget(command.row, command.col, current.current, rowCount, columnCount, isSelectable)
        if (target === undefined) return
        setActiveCell(target)
        scrollIntoView(target.row, target.col)
      }
    },
    [scrollIntoView, isSelectable, setActiveCell],
  )

  const handleCellClick = useCallback((row: number, col: number) => setActiveCell({ row, col }), [setActiveCell])

  return { activeCell, setActiveCell, handleKeyDown, handleCellClick }
}
