// @vitest-environment happy-dom
import { act, renderHook } from '@testing-library/react'
import { describe, expect, it } from 'vitest'
import type { ActiveCell } from './keyNavigation.js'
import { useActiveCell } from './useActiveCell.js'

interface Press {
  key: string
  shift?: boolean
  ctrl?: boolean
}

/**
 * A grid of `rowCount` rows and `columnCount` columns. In grouped mode `flat` lists the scrolled
 * list as the grid builds it: 'h' for a group header row, 'd' for a data row.
 */
function grid(rowCount: number, columnCount: number, flat?: string) {
  const scrolled: [number, number][] = []
  const isSelectable = flat === undefined ? undefined : (row: number) => flat[row] === 'd'
  const count = flat?.length ?? rowCount
  const hook = renderHook(() =>
    useActiveCell((row, col) => {
      scrolled.push([row, col])
    }, isSelectable),
  )
  return {
    scrolled,
    get cell(): ActiveCell | null {
      return hook.result.current.activeCell
    },
    /** Presses a key; true when its default action was cancelled. */
    press({ key, shift = false, ctrl = false }: Press): boolean {
      let cancelled = false
      act(() => {
        hook.result.current.handleKeyDown(
          { key, shiftKey: shift, ctrlKey: ctrl, preventDefault: () => (cancelled = true) },
          count,
          columnCount,
        )
      })
      return cancelled
    },
    click(row: number, col: number) {
      act(() => hook.result.current.handleCellClick(row, col))
    },
    /** Starts from a cell that a click made active, forgetting earlier scrolls. */
    from(row: number, col: number) {
      this.click(row, col)
      scrolled.length = 0
      return this
    },
  }
}

describe('useActiveCell in a plain list', () => {
  it.each(['ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowLeft'])('selects (0, 0) on the first %s', (key) => {
    const g = grid(50, 3)
    expect(g.press({ key })).toBe(true)
    expect(g.cell).toEqual({ row: 0, col: 0 })
    expect(g.scrolled).toEqual([[0, 0]])
  })

  it.each(['Tab', 'Home', 'End', 'PageDown', 'PageUp', 'Escape'])('ignores %s without an active cell', (key) => {
    const g = grid(50, 3)
    expect(g.press({ key })).toBe(false)
    expect(g.cell).toBeNull()
    expect(g.scrolled).toEqual([])
  })

  // Grid of 50 rows and 3 columns.
  it.each<[string, ActiveCell, Press, ActiveCell]>([
    ['ArrowUp on row 0 stays', { row: 0, col: 1 }, { key: 'ArrowUp' }, { row: 0, col: 1 }],
    ['ArrowLeft on column 0 stays', { row: 4, col: 0 }, { key: 'ArrowLeft' }, { row: 4, col: 0 }],
    ['Ctrl+ArrowDown moves one row', { row: 4, col: 1 }, { key: 'ArrowDown', ctrl: true }, { row: 5, col: 1 }],
    ['Tab at a row end goes to the next row', { row: 4, col: 2 }, { key: 'Tab' }, { row: 5, col: 0 }],
    ['Shift+Tab at a row start goes to the row above', { row: 4, col: 0 }, { key: 'Tab', shift: true }, { row: 3, col: 2 }],
    ['PageDown near the end lands on the last row', { row: 35, col: 1 }, { key: 'PageDown' }, { row: 49, col: 1 }],
    ['PageUp near the top lands on row 0', { row: 12, col: 1 }, { key: 'PageUp' }, { row: 0, col: 1 }],
    ['PageDown moves 20 rows', { row: 12, col: 1 }, { key: 'PageDown' }, { row: 32, col: 1 }],
    ['Ctrl+Home goes to the first cell', { row: 30, col: 2 }, { key: 'Home', ctrl: true }, { row: 0, col: 0 }],
    ['Ctrl+End goes to the last cell', { row: 3, col: 0 }, { key: 'End', ctrl: true }, { row: 49, col: 2 }],
    ['a key limits a cell beyond the list', { row: 80, col: 7 }, { key: 'ArrowDown' }, { row: 49, col: 2 }],
  ])('%s, cancelling the default and scrolling', (_, start, press, expected) => {
    const g = grid(50, 3).from(start.row, start.col)
    expect(g.press(press)).toBe(true)
    expect(g.cell).toEqual(expected)
    expect(g.scrolled).toEqual([[expected.row, expected.col]])
  })

  it.each<[string, ActiveCell, Press]>([
    ['Tab on the very last cell', { row: 49, col: 2 }, { key: 'Tab' }],
    ['Shift+Tab on the very first cell', { row: 0, col: 0 }, { key: 'Tab', shift: true }],
  ])('%s cancels the default and moves nothing', (_, start, press) => {
    const g = grid(50, 3).from(start.row, start.col)
    expect(g.press(press)).toBe(true)
    expect(g.cell).toEqual(start)
    expect(g.scrolled).toEqual([])
  })

  it('builds on presses handled before the next render', () => {
    const hook = renderHook(() => useActiveCell(() => undefined))
    const down = { key: 'ArrowDown', shiftKey: false, ctrlKey: false, preventDefault: () => undefined }
    act(() => {
      for (let i = 0; i < 3; i++) hook.result.current.handleKeyDown(down, 50, 3)
    })
    expect(hook.result.current.activeCell).toEqual({ row: 2, col: 0 })
  })

  it('clears on Escape without scrolling, and the next arrow starts at (0, 0) again', () => {
    const g = grid(50, 3).from(7, 2)
    expect(g.press({ key: 'Escape' })).toBe(true)
    expect(g.cell).toBeNull()
    expect(g.scrolled).toEqual([])
    g.press({ key: 'ArrowDown' })
    expect(g.cell).toEqual({ row: 0, col: 0 })
  })

  it('leaves other keys and their defaults alone', () => {
    const g = grid(50, 3).from(7, 2)
    expect(g.press({ key: 'Enter' })).toBe(false)
    expect(g.press({ key: 'a', ctrl: true })).toBe(false)
    expect(g.cell).toEqual({ row: 7, col: 2 })
  })

  it('sets a clicked cell exactly, without limiting or scrolling', () => {
    const g = grid(50, 3)
    g.click(500, 9)
    expect(g.cell).toEqual({ row: 500, col: 9 })
    expect(g.scrolled).toEqual([])
  })
})

describe('useActiveCell in grouped mode', () => {
  // Group 1 collapsed, groups 2 and 3 expanded with two rows each, group 4 collapsed.
  const flat = 'hhddhddh'

  it('starts at the first data row of the first expanded group', () => {
    const g = grid(0, 3, flat)
    expect(g.press({ key: 'ArrowRight' })).toBe(true)
    expect(g.cell).toEqual({ row: 2, col: 0 })
    expect(g.scrolled).toEqual([[2, 0]])
  })

  it.each<[string, ActiveCell, Press, ActiveCell]>([
    ['ArrowDown from the last row of a group skips the next header', { row: 3, col: 1 }, { key: 'ArrowDown' }, { row: 5, col: 1 }],
    ['ArrowUp from the first row of a group skips its header', { row: 5, col: 1 }, { key: 'ArrowUp' }, { row: 3, col: 1 }],
    ['Ctrl+End with the last group collapsed', { row: 2, col: 0 }, { key: 'End', ctrl: true }, { row: 6, col: 2 }],
    ['Ctrl+Home above the first data row', { row: 6, col: 2 }, { key: 'Home', ctrl: true }, { row: 2, col: 0 }],
    ['Shift+Tab on the first cell of the first data row turns back', { row: 2, col: 0 }, { key: 'Tab', shift: true }, { row: 2, col: 2 }],
    ['PageDown past the end turns back to the last data row', { row: 2, col: 1 }, { key: 'PageDown' }, { row: 6, col: 1 }],
  ])('%s', (_, start, press, expected) => {
    const g = grid(0, 3, flat).from(start.row, start.col)
    expect(g.press(press)).toBe(true)
    expect(g.cell).toEqual(expected)
    expect(g.scrolled).toEqual([[expected.row, expected.col]])
  })

  it.each<Press>([
    { key: 'ArrowDown' },
    { key: 'ArrowUp' },
    { key: 'ArrowLeft' },
    { key: 'ArrowRight' },
    { key: 'End', ctrl: true },
    { key: 'Tab' },
    { key: 'PageDown' },
  ])('with every group collapsed, %o makes no cell active', (press) => {
    const g = grid(0, 3, 'hhh')
    g.press(press)
    expect(g.cell).toBeNull()
    expect(g.scrolled).toEqual([])
  })
})
