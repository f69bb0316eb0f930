// The value filter's choices of whole columns of the 5,000,000-row file, over a column read once:
// the list of its first 500 values alone, the choices (that list and every distinct value, up to
// the limit of those kept), and a search of a list that shows part of its column for a text that
// no value holds (so it walks every distinct value, or every row past the limit) and for one that
// most hold (so it stops at the list's bound). Prints figures; asserts nothing.
// Run: npx vite-node bench/valueChoices.ts [column...]   (after `make bench-fixtures`)
import { existsSync } from 'node:fs'
import { readWholeColumns } from '../frontend/table/access/dataAccess.js'
import { distinctValues } from '../frontend/table/pipeline/group.js'
import { collectValueChoices, distinctCountLimit } from '../frontend/table/pipeline/valueChoices.js'
import { searchRows, shownValues } from '../frontend/table/view/valueFilter.js'
import { fileSource } from '../test/fileSource.js'
import { fixturePath } from '../test/files.js'
import { medianMillis } from './timing.js'

const path = fixturePath('bench-5m.parquet')
if (!existsSync(path)) {
  console.log(`missing ${path}: run \`make bench-fixtures\` first`)
  process.exit(0)
}
const named = process.argv.slice(2)
// A miss walks the whole column; a broad search stops at 500 distinct matches.
const searches: [string, string][] = [['no value holds', 'zzz'], ['most values hold', '1']]
const ms = (value: number) => `${value.toFixed(0).padStart(6)} ms`

for (const column of named.length > 0 ? named : ['category', 'bucket', 'amount', 'unique_key']) {
  const values = (await readWholeColumns(fileSource(path), [column])).get(column) ?? []
  const list = await medianMillis(() => distinctValues(values), 1, 3)
  const choices = await collectValueChoices(values)
  const collect = await medianMillis(() => collectValueChoices(values), 1, 3)
  const counted = choices.distinct === null ? `more than ${distinctCountLimit.toLocaleString('en-US')}` : choices.distinct.length.toLocaleString('en-US')
  console.log(`${column.padEnd(10)} list of 500 ${ms(list)}, choices ${ms(collect)} (${counted} distinct)`)
  // Past the limit of distinct values kept, a search walks the rows in steps, as the menu runs it.
  const search = async (text: string) => shownValues(choices, text) ?? (await searchRows(choices, text, () => false))
  for (const [what, text] of searches) {
    const time = await medianMillis(() => search(text), 1, 3)
    const walks = shownValues(choices, text) === null ? ', walking the rows' : ''
    console.log(`${''.padEnd(10)} search for a text ${what} ("${text}")${walks}: ${ms(time)}, ${(await search(text))?.values.length} shown`)
  }
}
