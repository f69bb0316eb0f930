/** The column menu's layer above the page. */
export const menuLayer = 10000
/** Room kept for the menu between its left edge and the window's right edge. */
const menuRoomX = 260
/** Room kept for the menu between its top edge and the window's bottom edge. */
const menuRoomY = 400

/** The menu's top left corner for a request at (x, y), pulled in from the right and bottom edges. */
export function menuPlacement(
  x: number,
  y: number,
  innerWidth: number,
  innerHeight: number,
): { left: number; top: number } {
  return { left: Math.min(x, innerWidth - menuRoomX), top: Math.min(y, innerHeight - menuRoomY) }
}
