import { describe, expect, it } from 'vitest'
import { countingSource, fileBytes } from '../../test/bytes.js'
import { rowsByColumns } from '../../test/columnRows.js'
import { fixturePath } from '../../test/files.js'
import { loopTurnDue } from '../../test/loopTurn.js'
import { readFooterMetadata } from './footer.js'
import { parquetPlan } from './plan.js'
import { schemaRoot } from './schema.js'
import { readParquetRows, type ReadRowsOptions, type RowArray, startAllRowGroups } from './read.js'
import type { AsyncBuffer } from './source.js'

async function rowsOf(options: ReadRowsOptions): Promise<RowArray[]> {
  let delivered: RowArray[] | undefined
  let calls = 0
  await readParquetRows({ ...options, onComplete: (rows) => { delivered = rows; calls++ } })
  expect(calls).toBe(1)
  return delivered!
}

async function open(name: string) {
  const bytes = fileBytes(fixturePath(name))
  const metadata = await readFooterMetadata(countingSource(bytes))
  return { bytes, metadata }
}

// A fixed sequence, so a failure names the same windows every run.
function windows(rows: number, count: number): [number, number][] {
  let seed = 12345
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648
  return Array.from({ length: count }, () => {
    const a = Math.floor(next() * (rows + 10))
    return [a, a + Math.floor(next() * 3000)] as [number, number]
  })
}

describe('row windows', () => {
  // Multi-row-group, many-page files: OPTIONAL and REQUIRED columns, v1 and v2 pages, plain and
  // dictionary, and nested columns.
  it.each([
    'pages-plain-v1.parquet', 'pages-plain-v2.parquet', 'pages-dictionary-v1.parquet', 'pages-dictionary-v2.parquet',
    'row-groups.parquet', 'nested.parquet', 'nested-required.parquet', 'arrow-types.parquet', 'delta-v2.parquet',
  ])('%s: every window is the slice of the full read, as rows and as columns', async (name) => {
    const { bytes, metadata } = await open(name)
    const file = countingSource(bytes)
    const all = await rowsOf({ file, metadata })
    expect(all).toHaveLength(Number(metadata.num_rows))
    expect(await rowsByColumns({ file, metadata })).toEqual(all)
    for (const [start, end] of windows(all.length, 40)) {
      await loopTurnDue()
      expect(await rowsOf({ file, metadata, rowStart: start, rowEnd: end })).toEqual(all.slice(start, end))
      expect(await rowsByColumns({ file, metadata, rowStart: start, rowEnd: end })).toEqual(all.slice(start, end))
    }
  })

  it('reads named columns in the order asked, absent for a name that matches no column', async () => {
    const { bytes, metadata } = await open('pages-plain-v1.parquet')
    const file = countingSource(bytes)
    const all = await rowsOf({ file, metadata })
    const picked = await rowsOf({ file, metadata, rowStart: 2400, rowEnd: 2600, columns: ['ratio', 'nothing', 'id'] })
    expect(picked).toEqual(all.slice(2400, 2600).map((row) => [row[3], undefined, row[0]]))
    expect(await rowsOf({ file, metadata, rowStart: 5, rowEnd: 8, columns: [] })).toEqual([[], [], []])
  })

  it('gives nothing for windows outside the file, and the rows up to the end for one reaching past it', async () => {
    const { bytes, metadata } = await open('row-groups.parquet')
    const file = countingSource(bytes)
    expect(await rowsOf({ file, metadata, rowStart: 10_000 })).toEqual([])
    expect(await rowsOf({ file, metadata, rowStart: 50, rowEnd: 50 })).toEqual([])
    expect(file.calls).toEqual([])
    const tail = await rowsOf({ file, metadata, rowStart: 9990, rowEnd: 20_000 })
    expect(tail.map((row) => row[0])).toEqual(Array.from({ length: 10 }, (_, i) => BigInt(9990 + i)))
  })

  it('reads the footer first when no metadata is given', async () => {
    const { bytes, metadata } = await open('row-groups.parquet')
    const rows = await rowsOf({ file: countingSource(bytes), rowStart: 2040, rowEnd: 2050 })
    expect(rows).toEqual(await rowsOf({ file: countingSource(bytes), metadata, rowStart: 2040, rowEnd: 2050 }))
    expect(rows[0][0]).toBe(2040n)
  })
})

describe('fetches', () => {
  it.each([
    ['without a column list', undefined],
    ['with a column list', ['label', 'id']],
  ])('issues every fetch of the plan before decoding anything, %s', async (_name, columns) => {
    const { bytes, metadata } = await open('row-groups.parquet')
    const file = countingSource(bytes)
    const plan = parquetPlan({ metadata, rowStart: 1000, rowEnd: 5000, columns })
    startAllRowGroups({ file, metadata, rowStart: 1000, rowEnd: 5000, columns })
    expect(file.calls).toEqual(plan.fetches.map((f) => [f.startByte, f.endByte]))
    expect(plan.fetches).toHaveLength(columns ? columns.length * plan.groups.length : plan.groups.length)
  })

  it('fails whole when the last row group fails, though the first were complete', async () => {
    const { bytes, metadata } = await open('row-groups.parquet')
    const plan = parquetPlan({ metadata })
    const last = plan.fetches[plan.fetches.length - 1]
    const base = countingSource(bytes)
    const file: AsyncBuffer = {
      byteLength: bytes.length,
      slice: (start, end) => (start === last.startByte ? Promise.reject(new Error('disk gone')) : base.slice(start, end)),
    }
    let delivered = false
    await expect(readParquetRows({ file, metadata, onComplete: () => { delivered = true } })).rejects.toThrow('disk gone')
    expect(delivered).toBe(false)
  })
})

describe('nested columns', () => {
  it('reads a nested column by its name as one assembled value per row', async () => {
    const { bytes, metadata } = await open('nested-required.parquet')
    const file = countingSource(bytes)
    const all = await rowsOf({ file, metadata })
    const index = schemaRoot(metadata).children.findIndex((child) => child.element.name === 'points')
    const points = await rowsOf({ file, metadata, columns: ['points'] })
    expect(points.map((row) => row[0])).toEqual(all.map((row) => row[index]))
    expect(points.some((row) => Array.isArray(row[0]) && row[0].length > 0)).toBe(true)
  })
})

describe('wide files', () => {
  // Counts reads of the schema list's elements: the tree is built from it once per metadata, so a
  // read of every row group and column, and a second read, add nothing that grows with the columns.
  it.each(['wide-500.parquet', 'metadata-large.parquet'])('%s: builds the schema tree once for all reads', async (name) => {
    const { bytes, metadata } = await open(name)
    let reads = 0
    const elements = metadata.schema
    metadata.schema = new Proxy(elements, {
      get(target, key, receiver) {
        if (typeof key === 'string' && /^\d+$/.test(key)) reads++
        return Reflect.get(target, key, receiver)
      },
    })
    const file = countingSource(bytes)
    const all = await rowsOf({ file, metadata })
    expect(await rowsOf({ file, metadata, rowStart: 3, rowEnd: 5 })).toEqual(all.slice(3, 5))
    expect(reads).toBeLessThanOrEqual(2 * elements.length)
  })
})
