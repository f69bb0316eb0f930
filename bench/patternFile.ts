import { closeSync, openSync, writeSync } from 'node:fs'

/** Writes `bytes` (a multiple of 4 MiB) of a fixed byte pattern to `path`, for the desktop benchmarks. */
export function writePatternFile(path: string, bytes: number): void {
  const chunk = Buffer.alloc(4 * 1024 * 1024)
  for (let i = 0; i < chunk.length; i++) chunk[i] = (i * 2654435761) >>> 24
  const fd = openSync(path, 'w')
  for (let written = 0; written < bytes; written += chunk.length) writeSync(fd, chunk)
  closeSync(fd)
}
