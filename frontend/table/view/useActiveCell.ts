// Placeholder until the active cell is built: no cell is ever active.

/** A position in the grid's scrolled list and among its visible columns. */
export interface ActiveCell {
  row: number
  col: number
}

/** The parts of a key press that the grid's navigation reads. */
export interface NavigationKeyEvent {
  key: string
  shiftKey: boolean
  ctrlKey: boolean
  preventDefault(): void
}

export interface ActiveCellState {
  activeCell: ActiveCell | null
  setActiveCell: (cell: ActiveCell | null) => void
  handleKeyDown: (event: NavigationKeyEvent, rowCount: number, columnCount: number) => void
  handleCellClick: (row: number, col: number) => void
}

export function useActiveCell(
  _scrollIntoView: (row: number, col: number) => void,
  _isSelectable?: (row: number) => boolean,
): ActiveCellState {
  return {
    activeCell: null,
    setActiveCell: () => undefined,
    handleKeyDown: () => undefined,
    handleCellClick: () => undefined,
  }
}
