// The page reader: a column chunk's page headers, levels and data pages (v1 and v2) decoded into
// its values, a window of rows read from a page without the rest, flat values written straight
// into the caller's arrays, the buffer lent to each page's decode, and large pages decoded in
// slices that yield between them.
export { type ChunkPages, readChunkPages } from './pages.js'
export { type FlatTarget, copyEntries } from './directWrites.js'
export { nextReadOrder } from './largePages.js'
