// When a process started, in epoch milliseconds, from /proc: the start of the time to first paint.
import { spawnSync } from 'node:child_process'
import { readFileSync } from 'node:fs'

export function processStartEpochMs(pid: number): number {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
  const startTicks = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19])
  const ticksPerSecond = Number(spawnSync('getconf', ['CLK_TCK']).stdout.toString().trim()) || 100
  const uptimeSeconds = Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0])
  return Date.now() - (uptimeSeconds - startTicks / ticksPerSecond) * 1000
}
