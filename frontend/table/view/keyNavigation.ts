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

/** Rows that PageUp and PageDown move, group header rows included. */
export const pageRows = 20

/**
 * What a key asks of the active cell: a move to a requested (unlimited) position, clearing it, or
 * holding it where it is. Any of them cancels the key's default action.
 */
type KeyCommand =
  | { kind: 'move'; row: number; col: number }
  | { kind: 'clear' }
  | { kind: 'hold' }

const arrowSteps: Readonly<Record<string, readonly [number, number]>> = {
  ArrowDown: [1, 0],
  ArrowUp: [-1, 0],
  ArrowRight: [0, 1],
  ArrowLeft: [0, -1],
}

function move(row: number, col: number): KeyCommand {
  return { kind: 'move', row, col }
}

const hold: KeyCommand = { kind: 'hold' }

/**
 * The grid's key table. Undefined for a key it does not handle, whose default action stays;
 * without an active cell only the arrows are handled. Ctrl and Shift count only where the table
 * names them (Ctrl on Home and End, Shift on Tab).
 */
export function keyCommand(
  event: Pick<NavigationKeyEvent, 'key' | 'shiftKey' | 'ctrlKey'>,
  active: ActiveCell | null,
  rowCount: number,
  columnCount: number,
): KeyCommand | undefined {
  const step = Object.hasOwn(arrowSteps, event.key) ? arrowSteps[event.key] : undefined
  if (active === null) return step === undefined ? undefined : move(0, 0)
  const { row, col } = active
  if (step !== undefined) return move(row + step[0], col + step[1])
  switch (event.key) {
    case 'Tab':
      if (event.shiftKey) {
        if (col > 0) return move(row, col - 1)
        return row > 0 ? move(row - 1, columnCount - 1) : hold
      }
      if (col < columnCount - 1) return move(row, col + 1)
      return row < rowCount - 1 ? move(row + 1, 0) : hold
    case 'Home':
      return event.ctrlKey ? move(0, 0) : move(row, 0)
    case 'End':
      return event.ctrlKey ? move(rowCount - 1, columnCount - 1) : move(row, columnCount - 1)
    case 'PageDown':
      return move(row + pageRows, col)
    case 'PageUp':
      return move(row - pageRows, col)
    case 'Escape':
      return { kind: 'clear' }
    default:
      return undefined
  }
}

function limit(position: number, count: number): number {
  return Math.max(0, Math.min(count - 1, position))
}

function firstSelectable(
  from: number,
  step: number,
  rowCount: number,
  isSelectable: (row: number) => boolean,
): number | undefined {
  for (let row = from + step; row >= 0 && row < rowCount; row += step) {
    if (isSelectable(row)) return row
  }
  return undefined
}

/**
 * Where a move to (row, col) lands: limited to the list, and with a selectable-row test on the
 * nearest selectable row in the move's direction, else the other way. Undefined when no row is
 * selectable at all.
 */
export function moveTarget(
  row: number,
  col: number,
  active: ActiveCell | null,
  rowCount: number,
  columnCount: number,
  isSelectable?: (row: number) => boolean,
): ActiveCell | undefined {
  const r = limit(row, rowCount)
  const c = limit(col, columnCount)
  if (isSelectable === undefined || isSelectable(r)) return { row: r, col: c }
  const direction = row >= (active?.row ?? 0) ? 1 : -1
  const found = firstSelectable(r, direction, rowCount, isSelectable)
    ?? firstSelectable(r, -direction, rowCount, isSelectable)
  return found === undefined ? undefined : { row: found, col: c }
}
