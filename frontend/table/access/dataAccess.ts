import { type AsyncBuffer, readParquetColumns, readParquetRows } from '../../parquet/index.js'
import { readColumnsByGroup, readWindowRows, type RowWindow, type RowWindowOptions, type WholeColumns } from './rowReads.js'
import { sharedCachedSource, sharedMetadata } from './sourceTables.js'
import { type MetadataSummary, summarizeMetadata } from './summary.js'

export async function loadMetadataSummary(source: AsyncBuffer): Promise<MetadataSummary> {
  return summarizeMetadata(await sharedMetadata(source))
}

/** A window of consecutive file rows, as records keyed by column name. */
export async function readRowWindow(source: AsyncBuffer, options: RowWindowOptions = {}): Promise<RowWindow> {
  const file = sharedCachedSource(source)
  const metadata = await sharedMetadata(source)
  return readWindowRows(readParquetRows, file, metadata, options)
}

/** Whole columns, read row group by row group with a yield between groups and an optional cancel test. */
export async function readWholeColumns(
  source: AsyncBuffer,
  names: readonly string[],
  isCancelled?: () => boolean,
): Promise<WholeColumns> {
  const file = sharedCachedSource(source)
  const metadata = await sharedMetadata(source)
  return readColumnsByGroup(readParquetColumns, file, metadata, names, isCancelled)
}
