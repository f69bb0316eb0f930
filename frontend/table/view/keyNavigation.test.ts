import { describe, expect, it } from 'vitest'
import { type ActiveCell, keyCommand, moveTarget } from './keyNavigation.js'

interface Press {
  key: string
  shift?: boolean
  ctrl?: boolean
}

function command(press: Press, active: ActiveCell | null, rowCount = 100, columnCount = 4) {
  return keyCommand({ key: press.key, shiftKey: press.shift ?? false, ctrlKey: press.ctrl ?? false }, active, rowCount, columnCount)
}

describe('keyCommand', () => {
  it.each<Press>([
    { key: 'ArrowDown' },
    { key: 'ArrowUp' },
    { key: 'ArrowRight', ctrl: true },
    { key: 'ArrowLeft', shift: true },
  ])('without an active cell, $key starts at the top-left cell', (press) => {
    expect(command(press, null)).toEqual({ kind: 'move', row: 0, col: 0 })
  })

  it.each<Press>([
    { key: 'Tab' },
    { key: 'Tab', shift: true },
    { key: 'Home', ctrl: true },
    { key: 'End' },
    { key: 'PageDown' },
    { key: 'PageUp' },
    { key: 'Escape' },
    { key: 'a' },
  ])('without an active cell, $key is left alone', (press) => {
    expect(command(press, null)).toBeUndefined()
  })

  // From (5, 2) in a list of 100 rows and 4 columns; moves are requests, limited later.
  it.each<[Press, ReturnType<typeof keyCommand>]>([
    [{ key: 'ArrowDown' }, { kind: 'move', row: 6, col: 2 }],
    [{ key: 'ArrowDown', ctrl: true }, { kind: 'move', row: 6, col: 2 }],
    [{ key: 'ArrowUp', shift: true }, { kind: 'move', row: 4, col: 2 }],
    [{ key: 'ArrowRight' }, { kind: 'move', row: 5, col: 3 }],
    [{ key: 'ArrowLeft' }, { kind: 'move', row: 5, col: 1 }],
    [{ key: 'Tab' }, { kind: 'move', row: 5, col: 3 }],
    [{ key: 'Tab', shift: true }, { kind: 'move', row: 5, col: 1 }],
    [{ key: 'Home' }, { kind: 'move', row: 5, col: 0 }],
    [{ key: 'Home', shift: true }, { kind: 'move', row: 5, col: 0 }],
    [{ key: 'Home', ctrl: true }, { kind: 'move', row: 0, col: 0 }],
    [{ key: 'End' }, { kind: 'move', row: 5, col: 3 }],
    [{ key: 'End', ctrl: true }, { kind: 'move', row: 99, col: 3 }],
    [{ key: 'PageDown' }, { kind: 'move', row: 25, col: 2 }],
    [{ key: 'PageUp' }, { kind: 'move', row: -15, col: 2 }],
    [{ key: 'Escape' }, { kind: 'clear' }],
    [{ key: 'Enter' }, undefined],
    [{ key: ' ' }, undefined],
  ])('with an active cell, %o gives %o', (press, expected) => {
    expect(command(press, { row: 5, col: 2 })).toEqual(expected)
  })

  it.each<[string, ActiveCell, Press, ReturnType<typeof keyCommand>]>([
    ['Tab at a row end', { row: 5, col: 3 }, { key: 'Tab' }, { kind: 'move', row: 6, col: 0 }],
    ['Tab at the last cell', { row: 99, col: 3 }, { key: 'Tab' }, { kind: 'hold' }],
    ['Shift+Tab at a row start', { row: 5, col: 0 }, { key: 'Tab', shift: true }, { kind: 'move', row: 4, col: 3 }],
    ['Shift+Tab at the first cell', { row: 0, col: 0 }, { key: 'Tab', shift: true }, { kind: 'hold' }],
  ])('%s', (_, active, press, expected) => {
    expect(command(press, active)).toEqual(expected)
  })
})

describe('moveTarget', () => {
  it.each<[string, [number, number], number, number, ActiveCell]>([
    ['inside the list', [3, 1], 10, 4, { row: 3, col: 1 }],
    ['above and left of it', [-1, -1], 10, 4, { row: 0, col: 0 }],
    ['beyond its end', [30, 9], 10, 4, { row: 9, col: 3 }],
    ['in an empty list', [5, 5], 0, 0, { row: 0, col: 0 }],
  ])('limits a move %s', (_, [row, col], rowCount, columnCount, expected) => {
    expect(moveTarget(row, col, { row: 2, col: 2 }, rowCount, columnCount)).toEqual(expected)
  })

  // Selectable rows 2, 3 and 6 of 8: 0, 1, 4, 5 and 7 are group headers.
  const selectable = (row: number) => [2, 3, 6].includes(row)

  it.each<[string, ActiveCell | null, number, number | undefined]>([
    ['a selectable row as it is', { row: 2, col: 0 }, 3, 3],
    ['down past headers', { row: 3, col: 0 }, 4, 6],
    ['up past headers', { row: 6, col: 0 }, 5, 3],
    ['a first move counting from row 0', null, 0, 2],
    ['downwards from a cell whose row has become a header', { row: 4, col: 0 }, 4, 6],
    ['down past the end, turning back', { row: 6, col: 0 }, 7, 6],
    ['up past the start, turning back', { row: 2, col: 0 }, 1, 2],
    ['a request beyond the list, limited and turned back', { row: 6, col: 0 }, 50, 6],
  ])('finds %s', (_, active, row, expected) => {
    expect(moveTarget(row, 1, active, 8, 3, selectable)?.row).toBe(expected)
  })

  it('keeps the limited column when it searches for a row', () => {
    expect(moveTarget(4, 7, { row: 3, col: 0 }, 8, 3, selectable)).toEqual({ row: 6, col: 2 })
  })

  it.each([0, 5])('finds nothing when no row of %i is selectable', (rowCount) => {
    expect(moveTarget(0, 0, null, rowCount, 3, () => false)).toBeUndefined()
  })
})
