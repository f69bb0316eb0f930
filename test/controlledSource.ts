import type { AsyncBuffer } from '../frontend/parquet/source.js'
import { countingSource } from './bytes.js'

/**
 * A byte source over file bytes that records its reads, can hold them until released, and can
 * throw at once on its next read (a failure the range cache does not keep).
 */
export function controlledSource(bytes: Uint8Array) {
  const counted = countingSource(bytes)
  let held: (() => void)[] | null = null
  let failNext = false
  const source: AsyncBuffer = {
    byteLength: bytes.byteLength,
    slice(start, end) {
      if (failNext) {
        failNext = false
        throw new Error('read failed')
      }
      const answer = counted.slice(start, end)
      if (held === null) return answer
      const waiting = held
      return new Promise<ArrayBuffer>((resolve) => waiting.push(() => resolve(answer)))
    },
  }
  return {
    source,
    calls: counted.calls,
    hold: () => { held = [] },
    release: () => {
      const waiting = held ?? []
      held = null
      waiting.forEach((resume) => resume())
    },
    failNextRead: () => { failNext = true },
  }
}
