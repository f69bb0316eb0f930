// Resident memory of the desktop program's processes, read from /proc.
import { readFileSync, writeFileSync } from 'node:fs'
import { childPids } from '../test/desktop.js'

/** The web process that the program `host` started, its child or, with the sandbox on, below the sandbox's processes. */
export function webProcessOf(host: number): number {
  const pending = childPids(host)
  for (let pid = pending.shift(); pid !== undefined; pid = pending.shift()) {
    if (readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKitWebProces')) return pid
    pending.push(...childPids(pid))
  }
  throw new Error('no web process')
}

/** Resets the peak resident size of `pid` to its current one (clear_refs 5), before a measure. */
export function resetPeak(pid: number): void {
  writeFileSync(`/proc/${pid}/clear_refs`, '5')
}

export function statusMiB(pid: number, field: 'VmHWM' | 'VmRSS'): number {
  const line = readFileSync(`/proc/${pid}/status`, 'utf8').split('\n').find((l) => l.startsWith(`${field}:`)) ?? ''
  return Number(line.replace(/\D+/g, '')) / 1024
}

export const peakMiB = (pid: number) => statusMiB(pid, 'VmHWM')
