// Traces the network calls (connect, sendto) of running processes and all their threads with strace,
// for the desktop checks that must show that nothing leaves the program.
import { spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

const attachTimeoutMs = 30_000

export interface NetworkCall {
  /** The thread that made it. */
  tid: number
  call: 'connect' | 'sendto'
  /** The address family of the destination, as strace names it ("AF_INET", "AF_UNIX"), or '' for none. */
  family: string
  /** The line as strace wrote it. */
  line: string
}

export interface SyscallTrace {
  /** The calls traced so far. */
  calls(): NetworkCall[]
  /** Detaches, and gives every call traced. */
  stop(): Promise<NetworkCall[]>
}

function parse(text: string): NetworkCall[] {
  const calls: NetworkCall[] = []
  for (const line of text.split('\n')) {
    const found = /^(\d+)\s+(connect|sendto)\((.*)$/.exec(line)
    if (!found) continue
    const family = /sa_family=(AF_[A-Z0-9]+)/.exec(found[3])
    calls.push({ tid: Number(found[1]), call: found[2] as NetworkCall['call'], family: family ? family[1] : '', line })
  }
  return calls
}

/** Attaches to `pids` (threads and children included); resolves once every one is traced. */
export async function traceNetworkCalls(pids: number[]): Promise<SyscallTrace> {
  const dir = mkdtempSync(join(tmpdir(), 'tabrin-trace-'))
  const output = join(dir, 'trace')
  const proc = spawn('strace', ['-f', '-e', 'trace=connect,sendto', '-o', output, ...pids.flatMap((pid) => ['-p', String(pid)])], {
    stdio: ['ignore', 'ignore', 'pipe'],
  })
  const ended = new Promise<void>((resolve) => proc.once('exit', () => resolve()))
  let stderr = ''
  const attached = new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`strace did not attach: ${stderr.slice(-400)}`)), attachTimeoutMs)
    proc.once('error', (e) => {
      clearTimeout(timer)
      reject(e)
    })
    proc.once('exit', () => {
      clearTimeout(timer)
      reject(new Error(`strace ended: ${stderr.slice(-400)}`))
    })
    proc.stderr?.on('data', (chunk: Buffer) => {
      stderr += chunk.toString()
      if (pids.every((pid) => stderr.includes(`Process ${pid} attached`))) {
        clearTimeout(timer)
        resolve()
      }
    })
  })
  const read = () => {
    try {
      return parse(readFileSync(output, 'utf8'))
    } catch {
      return []
    }
  }
  try {
    await attached
  } catch (e) {
    proc.kill('SIGKILL')
    rmSync(dir, { recursive: true, force: true })
    throw e
  }
  return {
    calls: read,
    async stop() {
      proc.kill('SIGINT')
      await ended
      const calls = read()
      rmSync(dir, { recursive: true, force: true })
      return calls
    },
  }
}
