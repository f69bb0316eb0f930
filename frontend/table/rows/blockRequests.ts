/** Rows per block: block b holds display positions 500·b to 500·b + 499. */
export const blockSize = 500

/**
 * The block numbers that hold positions `start` to `end` - 1 of `count` positions; an empty range
 * still names its block. Positions past the last one name none: their blocks would be empty.
 */
export function blocksOfRange(start: number, end: number, count: number): number[] {
  if (start >= count) return []
  const first = Math.floor(Math.max(0, start) / blockSize)
  const last = Math.floor(Math.max(0, Math.min(end, count) - 1) / blockSize)
  const blocks: number[] = []
  for (let b = first; b <= last; b++) blocks.push(b)
  return blocks
}

/** The distinct block numbers of the positions below `count`, in the order first met. */
export function blocksOfPositions(positions: readonly number[], count: number): number[] {
  const blocks = new Set<number>()
  for (const position of positions) if (position >= 0 && position < count) blocks.add(Math.floor(position / blockSize))
  return [...blocks]
}

/** The file rows of a view that block b shows, in view order. */
export function viewRowsOfBlock(view: readonly number[], block: number): number[] {
  const first = block * blockSize
  return view.slice(first, Math.min(first + blockSize, view.length))
}
