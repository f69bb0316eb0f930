/** The column menu's layer above the page. */
export const menuLayer = 10000

export interface MenuPlacement {
  left: number
  top: number
  /** The most height the menu may take: the window's; its value list gives up the rest. */
  maxHeight: number
}

/**
 * Where a menu of the measured size asked for at (x, y) stands: at the request, pulled in from
 * the right and bottom edges so that all of it lies inside the window, and never above or left of
 * the window's corner.
 */
export function menuPlacement(
  x: number,
  y: number,
  innerWidth: number,
  innerHeight: number,
  width: number,
  height: number,
): MenuPlacement {
  return {
    left: Math.max(0, Math.min(x, innerWidth - width)),
    top: Math.max(0, Math.min(y, innerHeight - height)),
    maxHeight: innerHeight,
  }
}
