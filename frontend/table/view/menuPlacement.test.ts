import { describe, expect, it } from 'vitest'
import { menuPlacement } from './menuPlacement.js'

describe('menuPlacement', () => {
  it.each([
    ['away from the edges', 100, 120, 1000, 800, { left: 100, top: 120 }],
    ['near the right edge', 900, 120, 1000, 800, { left: 740, top: 120 }],
    ['near the bottom edge', 100, 700, 1000, 800, { left: 100, top: 400 }],
    ['in the corner', 990, 790, 1000, 800, { left: 740, top: 400 }],
    ['exactly at the room kept', 740, 400, 1000, 800, { left: 740, top: 400 }],
  ])('places a request %s', (_, x, y, width, height, expected) => {
    expect(menuPlacement(x, y, width, height)).toEqual(expected)
  })
})
