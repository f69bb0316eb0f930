// Stored rows hold only the columns the view shows, read and kept in slabs of the read's column
// list, so that their values grow with what is shown rather than with the file's width, and a
// small sideways scroll reads nothing new.

/** Top-level columns per slab, counted by their place in the read's column list. */
export const slabSize = 64

/** Slabs this far from a shown one stay stored, so that scrolling back over a slab edge reads nothing again. */
export const keptSlabDistance = 1

/** How the read's column list falls into slabs; made once per list. */
export interface SlabLayout {
  /** The read's column list: the caller's columns, else every top-level column. */
  names: readonly string[]
  count: number
  /** The names a read of slab s asks for: the caller's columns as they are (none: every column) when one slab holds the list. */
  readColumns: (slab: number) => readonly string[] | undefined
  /** The names of slab s. */
  columnsOf: (slab: number) => readonly string[]
  /** The slab of a column, or undefined when it is not in the list. */
  slabOfColumn: (column: string) => number | undefined
  /** The slabs of the named columns, ascending, each once; slab 0 when none of them is in the list. */
  slabsOf: (columns: readonly string[]) => number[]
}

export function slabLayout(names: readonly string[], callerColumns: readonly string[] | undefined): SlabLayout {
  const count = Math.max(1, Math.ceil(names.length / slabSize))
  let places: Map<string, number> | null = null
  const columnsOf = (slab: number) => (count === 1 ? names : names.slice(slab * slabSize, (slab + 1) * slabSize))
  const slabOfColumn = (column: string) => {
    if (places === null) {
      places = new Map()
      // A repeated name belongs to the slab of its first place.
      for (let i = names.length - 1; i >= 0; i--) places.set(names[i], i)
    }
    const place = places.get(column)
    return place === undefined ? undefined : Math.floor(place / slabSize)
  }
  return {
    names,
    count,
    readColumns: (slab) => (count === 1 ? callerColumns : columnsOf(slab)),
    columnsOf,
    slabOfColumn,
    slabsOf(columns) {
      if (count === 1) return [0]
      const slabs = new Set<number>()
      for (const column of columns) {
        const slab = slabOfColumn(column)
        if (slab !== undefined) slabs.add(slab)
      }
      return slabs.size === 0 ? [0] : [...slabs].sort((a, b) => a - b)
    },
  }
}

/** Whether slab s lies within `keptSlabDistance` of one of the shown slabs. */
export function isNearSlab(shown: readonly number[], slab: number): boolean {
  return shown.some((near) => Math.abs(near - slab) <= keptSlabDistance)
}

export const sameSlabs = (a: readonly number[], b: readonly number[]) => a.length === b.length && a.every((slab, k) => slab === b[k])
