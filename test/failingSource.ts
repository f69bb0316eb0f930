import { readFooterMetadata } from '../frontend/parquet/footer.js'
import { chunkRange } from '../frontend/parquet/plan.js'
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import { countingSource } from './bytes.js'

/** The chunks whose bytes fail to read: a top-level column in some row groups. */
export interface FailingChunks {
  column: string
  rowGroups: readonly number[]
}

/**
 * A byte source over file bytes whose every read that touches one of the chosen column chunks
 * fails with `message`, as a damaged disk would fail each time; the footer's reads succeed.
 * Reads are counted.
 */
export async function chunkFailingSource(bytes: Uint8Array, failing: readonly FailingChunks[], message: string) {
  const counted = countingSource(bytes)
  const metadata = await readFooterMetadata(countingSource(bytes))
  const ranges = failing.flatMap(({ column, rowGroups }) => rowGroups.flatMap((g) =>
    metadata.row_groups[g].columns
      .filter((chunk) => chunk.meta_data?.path_in_schema[0] === column)
      .map((chunk) => chunkRange(chunk.meta_data!))))
  const source: AsyncBuffer = {
    byteLength: bytes.byteLength,
    slice(start, end = bytes.byteLength) {
      const answer = counted.slice(start, end)
      // The footer's reads run to the end of the file, past every chunk.
      if (end < bytes.byteLength && ranges.some((range) => start < range.endByte && range.startByte < end)) return Promise.reject(new Error(message))
      return answer
    },
  }
  return { source, calls: counted.calls }
}
