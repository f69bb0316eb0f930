import type { GroupEntry } from '../index.js'

/** One entry of the grouped list: a group's header, or a data row at a view position. */
export type FlatEntry = { type: 'header'; groupIndex: number } | { type: 'row'; displayIndex: number }

/** Each group's header, followed by its rows when it is expanded. */
export function flattenGroups(groups: readonly GroupEntry[]): FlatEntry[] {
  const entries: FlatEntry[] = []
  for (let g = 0; g < groups.length; g++) {
    entries.push({ type: 'header', groupIndex: g })
    if (!groups[g].expanded) continue
    for (const displayIndex of groups[g].rowIndices) entries.push({ type: 'row', displayIndex })
  }
  return entries
}

/** The view positions of the data rows among flat positions start to end − 1, in order. */
export function displayIndicesIn(entries: readonly FlatEntry[], start: number, end: number): number[] {
  const positions: number[] = []
  for (let w = start; w < Math.min(end, entries.length); w++) {
    const entry = entries[w]
    if (entry.type === 'row') positions.push(entry.displayIndex)
  }
  return positions
}
