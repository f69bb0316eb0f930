import { describe, expect, it } from 'vitest'
import { menuPlacement } from './menuPlacement.js'

describe('menuPlacement', () => {
  it.each([
    ['away from the edges', 100, 120, 1000, 800, 260, 400, { left: 100, top: 120 }],
    ['near the right edge', 900, 120, 1000, 800, 260, 400, { left: 740, top: 120 }],
    ['near the bottom edge', 100, 700, 1000, 800, 260, 400, { left: 100, top: 400 }],
    ['in the corner', 990, 790, 1000, 800, 260, 400, { left: 740, top: 400 }],
    ['exactly at the room it needs', 740, 400, 1000, 800, 260, 400, { left: 740, top: 400 }],
    ['near the right edge, 320 wide with its list', 900, 120, 1000, 800, 320, 534, { left: 680, top: 120 }],
    ['in a 900 × 480 window, fitted to its height', 400, 300, 900, 480, 320, 480, { left: 400, top: 0 }],
    ['at the right edge of a 900 × 480 window', 890, 40, 900, 480, 320, 300, { left: 580, top: 40 }],
    ['wider than the window', 50, 10, 200, 800, 320, 100, { left: 0, top: 10 }],
    ['before it is measured', 900, 700, 1000, 800, 0, 0, { left: 900, top: 700 }],
  ])('places a request %s', (_, x, y, innerWidth, innerHeight, width, height, expected) => {
    expect(menuPlacement(x, y, innerWidth, innerHeight, width, height)).toEqual({ ...expected, maxHeight: innerHeight })
  })
})
