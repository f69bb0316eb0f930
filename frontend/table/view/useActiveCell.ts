import { useCallback, useLayoutEffect, useRef, useState } from 'react'
import { type ActiveCell, keyCommand, moveTarget, type NavigationKeyEvent } from './keyNavigation.js'

export type { ActiveCell, NavigationKeyEvent } from './keyNavigation.js'

interface ActiveCellState {
  activeCell: ActiveCell | null
  setActiveCell: (cell: ActiveCell | null) => void
  handleKeyDown: (event: NavigationKeyEvent, rowCount: number, columnCount: number) => void
  handleCellClick: (row: number, col: number) => void
}

/** The active cell as set under one reset key. */
interface HeldCell {
  key: unknown
  cell: ActiveCell | null
}

const cellOf = (record: HeldCell, key: unknown) => (record.key === key ? record.cell : null)

/**
 * The grid's active cell. `isSelectable` is given in grouped mode only, where header rows cannot
 * hold the cell. Keys scroll the cell they move to into view; clicks set it as they are. A new
 * `resetKey` (compared by identity; the grid passes the file's summary) leaves no cell active: a
 * position in one file marks nothing in another.
 */
export function useActiveCell(
  scrollIntoView: (row: number, col: number) => void,
  isSelectable?: (row: number) => boolean,
  resetKey?: unknown,
): ActiveCellState {
  const [held, setHeld] = useState<HeldCell>({ key: resetKey, cell: null })
  // Read by the key handler, so that presses handled before the next render build on each other.
  const current = useRef<HeldCell>(held)
  const latestKey = useRef(resetKey)
  useLayoutEffect(() => {
    latestKey.current = resetKey
  })
  const activeCell = cellOf(held, resetKey)

  const setActiveCell = useCallback((cell: ActiveCell | null) => {
    const record = { key: latestKey.current, cell }
    current.current = record
    setHeld(record)
  }, [])

  const handleKeyDown = useCallback(
    (event: NavigationKeyEvent, rowCount: number, columnCount: number) => {
      const active = cellOf(current.current, latestKey.current)
      const command = keyCommand(event, active, rowCount, columnCount)
      if (command === undefined) return
      event.preventDefault()
      if (command.kind === 'clear') {
        setActiveCell(null)
      } else if (command.kind === 'move') {
        const target = moveTarget(command.row, command.col, active, rowCount, columnCount, isSelectable)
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
