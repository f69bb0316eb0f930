import { type AsyncBuffer, cachingSource, type FileMetaData, readFooterMetadata } from '../../parquet/index.js'

// Keyed by the source object itself: an entry is shared by every caller with that object, does
// not keep it alive, and goes with it. Reopening a file makes a new object and fresh entries.
const cachedSources = new WeakMap<AsyncBuffer, AsyncBuffer>()
const pendingMetadata = new WeakMap<AsyncBuffer, Promise<FileMetaData>>()

/** The one range cache of a source object. */
export function sharedCachedSource(source: AsyncBuffer): AsyncBuffer {
  let cached = cachedSources.get(source)
  if (cached === undefined) {
    cached = cachingSource(source)
    cachedSources.set(source, cached)
  }
  return cached
}

/**
 * The one metadata read of a source object, stored while still pending so that every caller
 * shares it; a failed read stays failed for that object.
 */
export function sharedMetadata(source: AsyncBuffer): Promise<FileMetaData> {
  let metadata = pendingMetadata.get(source)
  if (metadata === undefined) {
    // Started inside a promise so that even a failure thrown at once is stored as the entry.
    metadata = Promise.resolve().then(() => readFooterMetadata(sharedCachedSource(source)))
    pendingMetadata.set(source, metadata)
  }
  return metadata
}
