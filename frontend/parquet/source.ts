/** A value given at once or later; every consumer awaits both forms alike. */
export type Awaitable<T> = T | Promise<T>

/** A random-access byte source: its length, and any half-open byte range as a complete buffer. */
export interface AsyncBuffer {
  byteLength: number
  slice(start: number, end?: number): Awaitable<ArrayBuffer>
}
