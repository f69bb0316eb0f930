// The file of one 50 MiB text cell (`bench-huge-cell.parquet`): its rows and its columns read, with
// the cell's page decoded in slices as the reader does it and, in the same run, at once. Prints
// each read's time and the longest gap between the ticks of a zero-delay timer chain run beside
// it (the longest piece of work that nothing else could interrupt), and the time the engine takes
// to make the cell's text flat on its first cut; asserts nothing.
import { existsSync, readFileSync } from 'node:fs'
import { readParquetColumns, readParquetRows } from '../frontend/parquet/index.js'
import { pageSlicing } from '../frontend/parquet/pages/largePages.js'
import { bufferByteSource } from '../frontend/table/access/byteSources.js'
import { fixturePath } from '../test/files.js'

const rounds = 5
const hugeRow = 1

/** The read's time, the longest gap between timer ticks while it ran, and the cell's text. */
async function timed(read: () => Promise<string>): Promise<{ millis: number, longestGap: number, text: string }> {
  let longestGap = 0
  let last = performance.now()
  let running = true
  const tick = () => {
    const now = performance.now()
    longestGap = Math.max(longestGap, now - last)
    last = now
    if (running) setTimeout(tick, 0)
  }
  setTimeout(tick, 0)
  const start = performance.now()
  const text = await read()
  const millis = performance.now() - start
  running = false
  longestGap = Math.max(longestGap, performance.now() - last)
  return { millis, longestGap, text }
}

const path = fixturePath('bench-huge-cell.parquet')
if (!existsSync(path)) {
  console.log('bench fixtures missing: run `make bench-fixtures` first')
} else {
  const bytes = new Uint8Array(readFileSync(path))
  const source = () => bufferByteSource(bytes.buffer as ArrayBuffer)
  const reads: [string, () => Promise<string>][] = [
    ['rows', async () => {
      let text = ''
      await readParquetRows({ file: source(), columns: ['text'], onComplete: (rows) => { text = rows[hugeRow][0] as string } })
      return text
    }],
    ['columns', async () => {
      const lists: string[][] = [[]]
      await readParquetColumns({ file: source(), columns: ['text'], lists })
      return lists[0][hugeRow]
    }],
  ]
  const sliced = { ...pageSlicing }
  const ms = (values: number[]) => values.map((value) => value.toFixed(0)).join(' ')
  for (const [label, read] of reads) {
    for (const [way, slicing] of [['in slices', sliced], ['at once', { ...sliced, largePageBytes: Infinity }]] as const) {
      Object.assign(pageSlicing, slicing)
      const times: number[] = []
      const gaps: number[] = []
      const flats: number[] = []
      for (let round = 0; round < rounds; round++) {
        const { millis, longestGap, text } = await timed(read)
        const cut = performance.now()
        if (text.slice(0, 4000).length !== 4000) throw new Error('the huge cell was not read')
        flats.push(performance.now() - cut)
        times.push(millis)
        gaps.push(longestGap)
      }
      console.log(`${label} ${way}: read ms ${ms(times)}; longest gap ms ${ms(gaps)}; first cut of the text ms ${ms(flats)}`)
    }
  }
  Object.assign(pageSlicing, sliced)
}
