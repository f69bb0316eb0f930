// Footer decode time of the wide and the large fixtures, beside DuckDB's parquet_metadata() on the
// same files in the same run. Prints figures and ratios; asserts nothing.
import { existsSync, readFileSync } from 'node:fs'
import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { decodeFileMetadata } from '../frontend/parquet/metadata.js'
import { initialReadSize, type AsyncBuffer } from '../frontend/parquet/source.js'
import { queryRows, sqlString } from '../test/duckdb.js'
import { fileSource } from '../test/fileSource.js'
import { fixtureDir, fixturePath } from '../test/files.js'
import { bench5m, metadataHuge, wide500 } from '../test/fixtures.js'
import { medianMillis } from './timing.js'

const warmupRuns = 3
const measuredRuns = 15

/** The fixtures to measure: the wide one, the 5,000,000-row one, the huge-footer one, and every other benchmark fixture. */
function benchFixtures(): string[] {
  const names = [wide500, bench5m, metadataHuge]
  const manifestPath = fixturePath('manifest.json')
  if (existsSync(manifestPath)) {
    const manifest = JSON.parse(readFileSync(manifestPath, 'utf8')) as Record<string, { bench?: boolean }>
    for (const [name, entry] of Object.entries(manifest)) if (entry.bench && !names.includes(name)) names.push(name)
  }
  return names
}

/** The file's tail as the first footer read would get it, held in memory so only decoding is timed. */
async function inMemoryTail(source: AsyncBuffer): Promise<AsyncBuffer> {
  const start = Math.max(0, source.byteLength - initialReadSize)
  const metadata = await readFooterMetadata(source)
  const from = Math.min(start, source.byteLength - metadata.metadata_length - 8)
  const bytes = new Uint8Array(await source.slice(from, source.byteLength))
  return {
    byteLength: source.byteLength,
    slice: (begin, end = source.byteLength) => bytes.slice(begin - from, end - from).buffer,
  }
}

const format = (millis: number) => `${millis.toFixed(2).padStart(9)} ms`

async function main(): Promise<void> {
  console.log(`footer decode, median of ${measuredRuns} runs after ${warmupRuns} warm-up runs`)
  let measured = 0
  for (const name of benchFixtures()) {
    const path = fixturePath(name)
    if (!existsSync(path)) {
      console.log(`${name}: missing from ${fixtureDir}; run \`make fixtures\` (and \`make bench-fixtures\` for the large ones) to generate it`)
      continue
    }
    const source = fileSource(path)
    const tail = await inMemoryTail(source)
    const metadata = await readFooterMetadata(tail)
    const chunks = metadata.row_groups.reduce((sum, group) => sum + group.columns.length, 0)
    const footerBytes = await tail.slice(source.byteLength - metadata.metadata_length - 8)

    const decodeOnly = await medianMillis(() => decodeFileMetadata(footerBytes), warmupRuns, measuredRuns)
    const fromMemory = await medianMillis(() => readFooterMetadata(tail), warmupRuns, measuredRuns)
    const fromDisk = await medianMillis(() => readFooterMetadata(fileSource(path)), warmupRuns, measuredRuns)
    const duckdb = await medianMillis(() => queryRows(`SELECT count(*) FROM parquet_metadata(${sqlString(path)})`), warmupRuns, measuredRuns)

    console.log(`\n${name}: ${source.byteLength.toLocaleString('en-US')} bytes, metadata ${metadata.metadata_length.toLocaleString('en-US')} bytes, ` +
      `${metadata.schema.length} schema elements, ${metadata.row_groups.length} row groups, ${chunks} column chunks`)
    console.log(`  decodeFileMetadata             ${format(decodeOnly)}`)
    console.log(`  readFooterMetadata, in memory  ${format(fromMemory)}`)
    console.log(`  readFooterMetadata, from disk  ${format(fromDisk)}`)
    console.log(`  DuckDB parquet_metadata()      ${format(duckdb)}`)
    console.log(`  ratio ours (from disk) / DuckDB  ${(fromDisk / duckdb).toFixed(2)}`)
    measured++
  }
  if (measured === 0) console.log('no benchmark fixtures found; run `make fixtures` first')
}

await main()
