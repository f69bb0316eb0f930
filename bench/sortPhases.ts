// Where a run's sort of every row of the 5,000,000-row fixture by one column spends its time: the
// keys made ahead of it, the slice sorts, the merges and the final list, each summed over the
// sliced sort's steps (yields are the rest of its wall time). Three rounds over one read of the column,
// each on a fresh copy of the list so that no keys are kept between rounds. Prints figures; asserts nothing.
// Run: npx vite-node bench/sortPhases.ts [column]   (after `make bench-fixtures`; unique_key by default)
import { existsSync } from 'node:fs'
import type { ColumnValue } from '../frontend/parquet/columnValue.js'
import { readWholeColumns } from '../frontend/table/access/dataAccess.js'
import { keyedSorter, prepareSortKeys } from '../frontend/table/pipeline/sort/keyedSort.js'
import type { SortKey } from '../frontend/table/pipeline/pipeline.js'
import { type SliceSorter, sortInSlicesBy } from '../frontend/table/pipeline/sort/sortInSlices.js'
import { fileSource } from '../test/fileSource.js'
import { fixturePath } from '../test/files.js'
import { orderDigest } from './keyBodies.js'

const path = fixturePath('bench-5m.parquet')
const column = process.argv[2] ?? 'unique_key'
const rounds = 3

if (!existsSync(path)) {
  console.log(`missing ${path}: run \`make bench-fixtures\` first`)
  process.exit(0)
}

const readStart = performance.now()
const values = (await readWholeColumns(fileSource(path), [column])).get(column) as ColumnValue[]
console.log(`read of ${column}: ${(performance.now() - readStart).toFixed(0)} ms`)
const sorts: SortKey[] = [{ column, direction: 'asc' }]
const ms = (value: number) => `${value.toFixed(0).padStart(5)} ms`

/** The sorter with the time of each of its calls added up by kind. */
function timedSorter<S>(sorter: SliceSorter<number, S>, totals: Map<string, number>): SliceSorter<number, S> {
  const timed = <A extends unknown[], R>(name: string, call: (...args: A) => R) => (...args: A): R => {
    const start = performance.now()
    const result = call(...args)
    totals.set(name, (totals.get(name) ?? 0) + performance.now() - start)
    return result
  }
  return {
    sortSlice: timed('slices', (list, start, end) => sorter.sortSlice(list, start, end)),
    merge: timed('merges', (a, b) => sorter.merge(a, b)),
    entries: timed('list', (slice) => sorter.entries(slice)),
  }
}

for (let round = 0; round < rounds; round++) {
  const table = new Map([[column, values.slice()]])
  const rows = Array.from({ length: values.length }, (_, k) => k)
  const totals = new Map<string, number>()
  const start = performance.now()
  await prepareSortKeys(sorts, table, rows, () => false)
  const keysMade = performance.now()
  const sorter = keyedSorter(sorts, table, rows)
  const sorterMade = performance.now()
  if (sorter === null) {
    console.log(`${column} has no radix keys`)
    break
  }
  const sorted = await sortInSlicesBy(rows, timedSorter(sorter, totals), () => false)
  const end = performance.now()
  const phases = [...totals].map(([name, time]) => `${name} ${ms(time)}`).join('  ')
  console.log(`round ${round + 1}: ${ms(end - start)}  keys ahead ${ms(keysMade - start)}  sorter ${ms(sorterMade - keysMade)}`
    + `  ${phases}  sliced sort's wall time ${ms(end - sorterMade)}  order ${orderDigest(sorted)}`)
}
