import { describe, expect, it } from 'vitest'
import {
  type DragState, type LayoutColumn, buildLayout, dragOver, dragOverEnd, moveColumn, resizedWidth, restingDrag,
  sameKeys, setColumnWidth, showAllColumns, toggleColumn, visibleOf,
} from './columnLayout.js'

const keysOf = (columns: readonly LayoutColumn[]) => columns.map((column) => column.key)

/** Drags `key` over the header of `over` at `offsetX` of a 150-wide cell (or over the end zone) and drops it. */
function dragAndDrop(columns: readonly LayoutColumn[], key: string, over: string | 'end', offsetX = 0) {
  const visible = visibleOf(columns)
  const started: DragState = { dragKey: key, insertIndex: null }
  const state = over === 'end' ? dragOverEnd(started, visible.length) : dragOver(started, visible, over, offsetX, 150)
  return keysOf(moveColumn(columns, state))
}

describe('column reordering', () => {
  const columns = buildLayout(['a', 'b', 'c', 'd'])

  it.each([
    { name: 'the left half of its right-hand neighbour', key: 'a', over: 'b', offsetX: 10, order: 'abcd' },
    { name: 'its own header', key: 'b', over: 'b', offsetX: 140, order: 'abcd' },
    { name: 'the right half of its left-hand neighbour', key: 'c', over: 'b', offsetX: 100, order: 'abcd' },
    { name: 'the right half of the last column', key: 'a', over: 'd', offsetX: 75, order: 'bcda' },
    { name: 'the end zone', key: 'a', over: 'end', offsetX: 0, order: 'bcda' },
    { name: 'the left half of the first column', key: 'c', over: 'a', offsetX: 74, order: 'cabd' },
    { name: 'the right half of a column further right', key: 'a', over: 'c', offsetX: 80, order: 'bcad' },
    { name: 'the left half of a column further left', key: 'd', over: 'b', offsetX: 0, order: 'adbc' },
  ])('dropping over $name', ({ key, over, offsetX, order }) => {
    expect(dragAndDrop(columns, key, over, offsetX).join('')).toBe(order)
  })

  it('places a column among hidden ones by the visible columns only', () => {
    const withHidden = toggleColumn(buildLayout(['a', 'h', 'b', 'c']), 'h')
    expect(dragAndDrop(withHidden, 'c', 'b', 0)).toEqual(['a', 'h', 'c', 'b'])
    expect(dragAndDrop(withHidden, 'a', 'end')).toEqual(['h', 'b', 'c', 'a'])
  })

  it('keeps the insert index for a key that is not visible or when nothing is dragged', () => {
    const drag: DragState = { dragKey: 'a', insertIndex: 2 }
    expect(dragOver(drag, visibleOf(columns), 'zz', 0, 150)).toBe(drag)
    expect(dragOver(restingDrag, visibleOf(columns), 'b', 0, 150)).toBe(restingDrag)
    expect(dragOverEnd(restingDrag, 4)).toBe(restingDrag)
    expect(moveColumn(columns, restingDrag)).toBe(columns)
  })
})

describe('column sizing', () => {
  it('follows the pointer from where the resize began, never below 50', () => {
    const resize = { columnKey: 'a', startX: 500, startWidth: 150 }
    expect(resizedWidth(resize, 370)).toBe(50)
    expect(resizedWidth(resize, 400)).toBe(50)
    expect(resizedWidth(resize, 560)).toBe(210)
  })

  it('sets, hides and shows columns by key', () => {
    const columns = buildLayout(['a', 'b'])
    expect(setColumnWidth(columns, 'b', 10)[1].width).toBe(50)
    expect(setColumnWidth(columns, 'zz', 300)).toBe(columns)
    const hidden = toggleColumn(columns, 'a')
    expect(visibleOf(hidden).map((column) => column.key)).toEqual(['b'])
    expect(showAllColumns(hidden)).toEqual(columns)
  })
})

describe('layout rebuild', () => {
  it.each([
    [['a', 'b'], ['a', 'b'], true],
    [['a', 'b'], ['b', 'a'], false],
    [['a', 'b'], ['a'], false],
    [[], [], true],
  ])('%j against %j is the same list: %s', (built, keys, same) => {
    expect(sameKeys(built, keys)).toBe(same)
  })

  it('builds every column 150 wide and visible, in key order', () => {
    expect(buildLayout(['x', 'y'])).toEqual([
      { key: 'x', width: 150, visible: true },
      { key: 'y', width: 150, visible: true },
    ])
  })
})
