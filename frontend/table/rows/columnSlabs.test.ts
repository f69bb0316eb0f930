import { describe, expect, it } from 'vitest'
import { isNearSlab, slabLayout } from './columnSlabs.js'

const namesOf = (count: number) => Array.from({ length: count }, (_, k) => `c${k}`)

describe('slabLayout', () => {
  it.each([
    { count: 3, caller: undefined, slabs: 1, read0: undefined },
    { count: 3, caller: ['c2', 'c0'], slabs: 1, read0: ['c2', 'c0'] },
    { count: 64, caller: undefined, slabs: 1, read0: undefined },
    { count: 65, caller: undefined, slabs: 2, read0: namesOf(64) },
    { count: 0, caller: undefined, slabs: 1, read0: undefined },
  ])('cuts $count columns (caller\'s $caller) into $slabs slabs', ({ count, caller, slabs, read0 }) => {
    const layout = slabLayout(caller ?? namesOf(count), caller)
    expect(layout.count).toBe(slabs)
    expect(layout.readColumns(0)).toEqual(read0)
  })

  it.each([
    { shown: [], slabs: [0] },
    { shown: ['nope'], slabs: [0] },
    { shown: ['c63', 'c64'], slabs: [0, 1] },
    { shown: ['c1999', 'c0', 'c1000', 'c1001'], slabs: [0, 15, 31] },
  ])('places the shown columns $shown in slabs $slabs', ({ shown, slabs }) => {
    expect(slabLayout(namesOf(2000), undefined).slabsOf(shown)).toEqual(slabs)
  })

  it('names each slab\'s columns, the last one shorter, and finds a column\'s slab by its first place', () => {
    const layout = slabLayout([...namesOf(130), 'c5'], undefined)
    expect(layout.columnsOf(1)).toEqual(namesOf(128).slice(64))
    expect(layout.columnsOf(2)).toEqual(['c128', 'c129', 'c5'])
    expect([layout.slabOfColumn('c5'), layout.slabOfColumn('c129'), layout.slabOfColumn('x')]).toEqual([0, 2, undefined])
  })
})

describe('isNearSlab', () => {
  it.each([
    { shown: [3], slab: 2, near: true },
    { shown: [3], slab: 4, near: true },
    { shown: [3], slab: 5, near: false },
    { shown: [0, 9], slab: 8, near: true },
    { shown: [0, 9], slab: 5, near: false },
  ])('slab $slab beside $shown: $near', ({ shown, slab, near }) => {
    expect(isNearSlab(shown, slab)).toBe(near)
  })
})
