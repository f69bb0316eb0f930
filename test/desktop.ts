// Drives the desktop program under a private Xvfb through WebKitWebDriver, with hard time bounds
// and cleanup in every case. Used by the desktop test and the bridge benchmark.
import { spawn, type ChildProcess } from 'node:child_process'
import { createServer } from 'node:net'
import { readFileSync } from 'node:fs'

/** Upper bound of any one WebDriver request; the program's start-up included. */
export const requestTimeoutMs = 60_000
const startTimeoutMs = 15_000
const closeTimeoutMs = 5_000

export interface DesktopSession {
  /** Runs `body` as the inside of an async function in the page; its return value comes back. */
  run<T>(body: string, ...args: unknown[]): Promise<T>
  screenshotPng(): Promise<Buffer>
  /** The program's process id, found as the driver's child. */
  programPid(): number | undefined
  /** The X display the program shows on, for xdotool. */
  display: string
  close(): Promise<void>
  /** After close: whether the program had ended by itself, without being killed. */
  endedAlone(): boolean | undefined
  /**
   * The last of what the driver, the program and its web process wrote to their standard output
   * and error (the program's processes inherit the driver's), up to `outputTailBytes`.
   */
  output(): string
}

const outputTailBytes = 256 * 1024

// Whatever is still running when the script exits (a watchdog, a thrown error) is ended with it.
const running = new Set<ChildProcess>()
process.on('exit', () => {
  for (const proc of running) {
    if (proc.pid) for (const pid of childPids(proc.pid)) tryKill(pid)
    stop(proc)
  }
})

function tryKill(pid: number): void {
  try {
    process.kill(pid, 'SIGKILL')
  } catch {
    // already gone
  }
}

function track(proc: ChildProcess): ChildProcess {
  running.add(proc)
  proc.once('exit', () => running.delete(proc))
  return proc
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const address = server.address()
      const port = typeof address === 'object' && address ? address.port : 0
      server.close(() => resolve(port))
    })
  })
}

function startXvfb(): Promise<{ proc: ChildProcess; display: string }> {
  return new Promise((resolve, reject) => {
    const proc = track(
      spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'], {
        stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
      }),
    )
    let text = ''
    const timer = setTimeout(() => {
      proc.kill('SIGKILL')
      reject(new Error('Xvfb did not start'))
    }, startTimeoutMs)
    proc.once('error', (e) => {
      clearTimeout(timer)
      reject(e)
    })
    proc.stdio[3]?.on('data', (chunk: Buffer) => {
      text += chunk.toString()
      if (text.includes('\n')) {
        clearTimeout(timer)
        resolve({ proc, display: `:${text.trim()}` })
      }
    })
  })
}

async function waitForDriver(port: number): Promise<void> {
  const deadline = Date.now() + startTimeoutMs
  while (Date.now() < deadline) {
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`, { signal: AbortSignal.timeout(1000) })
      if (res.ok) return
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 50))
  }
  throw new Error('WebKitWebDriver did not start')
}

/** The processes that `pid` started, read from /proc. */
export function childPids(pid: number): number[] {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number)
  } catch {
    return []
  }
}

/** Every process below `pid`: the confined web process runs under the sandbox's own launcher. */
export function descendantPids(pid: number): number[] {
  return childPids(pid).flatMap((child) => [child, ...descendantPids(child)])
}

/** Whether `pid` still runs; a zombie has ended and writes nothing more. */
function isLive(pid: number): boolean {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z'
  } catch {
    return false
  }
}

async function waitForEnd(pids: number[], deadline: number): Promise<void> {
  while (pids.some(isLive) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50))
}

function stop(proc: ChildProcess | undefined): void {
  if (proc && proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL')
}

/** Starts Xvfb, the driver and the program `binary` with `args`; the session is up when this resolves. */
export async function startDesktop(binary: string, args: string[]): Promise<DesktopSession> {
  const xvfb = await startXvfb()
  let driver: ChildProcess | undefined
  let sessionUrl = ''
  let endedAlone: boolean | undefined
  let output = ''
  const keep = (chunk: Buffer) => {
    output += chunk.toString()
    if (output.length > 2 * outputTailBytes) output = output.slice(-outputTailBytes)
  }
  const cleanup = async () => {
    // The web and network processes are reparented when the program ends and may still be writing
    // under the home (the shader cache) for a moment: note the whole tree now and wait for all of it.
    const tree = driver?.pid ? descendantPids(driver.pid) : []
    if (sessionUrl) {
      await fetch(sessionUrl, { method: 'DELETE', signal: AbortSignal.timeout(10_000) }).catch(() => undefined)
      sessionUrl = ''
    }
    // The program is the driver's child and closes with the session; end it by its own id if it did not.
    const deadline = Date.now() + closeTimeoutMs
    while (driver?.pid && childPids(driver.pid).length > 0 && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 50))
    }
    if (driver?.pid) endedAlone = childPids(driver.pid).length === 0
    if (driver?.pid) for (const pid of childPids(driver.pid)) tryKill(pid)
    await waitForEnd(tree, Date.now() + closeTimeoutMs)
    for (const pid of tree) if (isLive(pid)) tryKill(pid)
    await waitForEnd(tree, Date.now() + closeTimeoutMs)
    stop(driver)
    stop(xvfb.proc)
  }
  try {
    const port = await freePort()
    driver = track(
      spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
        stdio: ['ignore', 'pipe', 'pipe'],
        env: { ...process.env, DISPLAY: xvfb.display },
      }),
    )
    driver.stdout?.on('data', keep)
    driver.stderr?.on('data', keep)
    await waitForDriver(port)
    const base = `http://127.0.0.1:${port}`
    const created = await request(`${base}/session`, 'POST', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    })
    const sessionId = (created as { sessionId: string }).sessionId
    sessionUrl = `${base}/session/${sessionId}`
  } catch (e) {
    await cleanup()
    throw e
  }
  const driverPid = driver.pid
  return {
    async run<T>(body: string, ...scriptArgs: unknown[]) {
      const script = `const done = arguments[arguments.length - 1];
        (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
          .then((value) => done({ value }), (e) => done({ thrown: String(e && e.message !== undefined ? e.message : e) }))`
      const result = (await request(`${sessionUrl}/execute/async`, 'POST', { script, args: scriptArgs })) as {
        value?: T
        thrown?: string
      }
      if (result.thrown !== undefined) throw new Error(result.thrown)
      return result.value as T
    },
    async screenshotPng() {
      const base64 = (await request(`${sessionUrl}/screenshot`, 'GET')) as string
      return Buffer.from(base64, 'base64')
    },
    programPid: () => (driverPid ? childPids(driverPid)[0] : undefined),
    display: xvfb.display,
    close: cleanup,
    endedAlone: () => endedAlone,
    output: () => output.slice(-outputTailBytes),
  }
}

async function request(url: string, method: string, body?: unknown): Promise<unknown> {
  const res = await fetch(url, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(requestTimeoutMs),
  })
  const json = (await res.json()) as { value: unknown }
  if (!res.ok) throw new Error(`WebDriver ${method} ${url}: ${JSON.stringify(json.value)}`)
  return json.value
}
