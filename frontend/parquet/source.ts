/** A value given at once or later; every consumer awaits both forms alike. */
export type Awaitable<T> = T | Promise<T>

/** A random-access byte source: its length, and any half-open byte range as a complete buffer. */
export interface AsyncBuffer {
  byteLength: number
  slice(start: number, end?: number): Awaitable<ArrayBuffer>
}

/** The footer reader's first read, and the size below which a caching source reads a file whole. */
export const initialReadSize = 1 << 19

/** Values are appended at most this many at a time, to keep each bulk push within engine limits. */
const appendSliceLength = 10_000

export interface CachingSourceOptions {
  minSize?: number
}

/** A planned read of the file: bytes [startByte, endByte). */
export interface PrefetchRange {
  startByte: number
  endByte: number
}

// A stored answer may fail long before anyone asks for it; marking it handled keeps that from
// being reported as an unhandled rejection, while every requester still sees the failure.
function stored<T>(answer: Awaitable<T>): Awaitable<T> {
  if (answer instanceof Promise) answer.catch(() => {})
  return answer
}

function readAt(source: AsyncBuffer, start: number, end: number): Awaitable<ArrayBuffer> {
  try {
    return stored(source.slice(start, end))
  } catch (error) {
    return stored(Promise.reject(error))
  }
}

/** The key text of a byte range: requests that name the same bytes share it. */
export function rangeKey(start: number, end?: number, size?: number): string {
  if (start < 0) {
    if (end !== undefined) throw new Error(`invalid suffix range [${start}, ${end}]`)
    return size === undefined ? `${start},` : `${size + start},${size}`
  }
  if (end !== undefined) {
    if (start > end) throw new Error(`invalid empty range [${start}, ${end}]`)
    return `${start},${end}`
  }
  return size === undefined ? `${start},` : `${start},${size}`
}

/**
 * A source that keeps every range it has read for its whole life, failures included. A source
 * smaller than `minSize` is read once, whole, at creation and served from that one read.
 */
export function cachingSource(source: AsyncBuffer, { minSize = initialReadSize }: CachingSourceOptions = {}): AsyncBuffer {
  const size = source.byteLength
  if (size < minSize) {
    const whole = Promise.resolve(readAt(source, 0, size))
    stored(whole)
    return {
      byteLength: size,
      slice: (start, end) => whole.then((buffer) => buffer.slice(start, end)),
    }
  }
  const answers = new Map<string, Awaitable<ArrayBuffer>>()
  return {
    byteLength: size,
    slice(start, end) {
      const key = rangeKey(start, end, size)
      const known = answers.get(key)
      if (known !== undefined) return known
      // The wrapped source sees the first form asked; a failure thrown at once leaves no entry.
      const answer = end === undefined ? source.slice(start) : source.slice(start, end)
      answers.set(key, answer)
      return answer
    },
  }
}

/**
 * A source that starts every planned read at once and answers narrower requests from them, so
 * the latencies of a read plan overlap.
 */
export function prefetchingSource(source: AsyncBuffer, plan: { fetches: readonly PrefetchRange[] }): AsyncBuffer {
  const { fetches } = plan
  const answers = fetches.map(({ startByte, endByte }) => readAt(source, startByte, endByte))
  return {
    byteLength: source.byteLength,
    slice(start, end = source.byteLength) {
      for (let i = 0; i < fetches.length; i++) {
        const { startByte, endByte } = fetches[i]
        if (startByte > start || end > endByte) continue
        const answer = answers[i]
        if (startByte === start && endByte === end) return answer
        const from = start - startByte
        const to = end - startByte
        return answer instanceof Promise
          ? answer.then((buffer) => buffer.slice(from, to))
          : answer.slice(from, to)
      }
      return source.slice(start, end)
    },
  }
}

/** Appends `values` to the end of `target`, in order, in bulk steps of bounded size. */
export function appendInSlices<T>(target: T[], values: ArrayLike<T>): void {
  for (let i = 0; i < values.length; i += appendSliceLength) {
    const part = Array.prototype.slice.call(values, i, i + appendSliceLength) as T[]
    target.push(...part)
  }
}

/** One list of values: a lone chunk itself (keeping its kind), else a new list of every chunk's values. */
export function flattenChunks<T>(chunks: readonly T[][] | undefined): T[]
export function flattenChunks<T>(chunks: readonly ArrayLike<T>[] | undefined): ArrayLike<T>
export function flattenChunks<T>(chunks: readonly ArrayLike<T>[] | undefined): ArrayLike<T> {
  if (!chunks) return []
  if (chunks.length === 1) return chunks[0]
  const values: T[] = []
  for (const chunk of chunks) appendInSlices(values, chunk)
  return values
}
