// The key benchmark bodies in the viewer's page, bundled by webView.vite.config.ts and put into the
// page's main world by webView.ts; Node runs the same bundle, so that both engines run one code.
// In the page, the file the host was started with is read whole into page memory first, through the
// page's own host byte source, so that the bridge's speed stays out of the times; each body then
// reads from that memory. Work runs as jobs that the driver polls, since one WebDriver script may
// not run as long as a sort of 5,000,000 rows.
import type { AsyncBuffer } from '../frontend/parquet/source.js'
import { bufferByteSource } from '../frontend/table/access/byteSources.js'
import { pageBridge } from '../frontend/shell/hostBridge.js'
import { fileSourceFromPath } from '../frontend/shell/hostFile.js'
import { collationFacts, keyBodies, type KeyBodyName, timeBody } from './keyBodies.js'

const loadSliceBytes = 16 * 1024 * 1024

interface Job {
  finished: Promise<void>
  outcome?: { value: unknown } | { thrown: string }
}

const jobs: Job[] = []
let loaded: ArrayBuffer | undefined

/** Starts `work` after this script has returned, so that no driver call waits on the work itself. */
function startJob(work: () => Promise<unknown>): number {
  const job: Job = { finished: Promise.resolve() }
  job.finished = new Promise<void>((resolve) => setTimeout(resolve, 0))
    .then(work)
    .then((value) => { job.outcome = { value } }, (e: unknown) => { job.outcome = { thrown: String(e instanceof Error ? e.message : e) } })
  jobs.push(job)
  return jobs.length - 1
}

/** The file the host admitted from its command line, read whole; gives its size and the time the bridge took. */
async function loadFile(): Promise<{ path: string, bytes: number, millis: number }> {
  const path = await pageBridge.invoke('get_cli_file_path', {})
  if (typeof path !== 'string') throw new Error('the host was started without a file')
  const start = performance.now()
  const source = await fileSourceFromPath(path)
  const bytes = new Uint8Array(source.byteLength)
  for (let at = 0; at < bytes.length; at += loadSliceBytes) {
    bytes.set(new Uint8Array(await source.slice(at, Math.min(at + loadSliceBytes, bytes.length))), at)
  }
  loaded = bytes.buffer
  return { path, bytes: bytes.length, millis: performance.now() - start }
}

function memory(): AsyncBuffer {
  if (!loaded) throw new Error('no file loaded')
  return bufferByteSource(loaded)
}

/** The smallest step of the page's clock, which WebKit coarsens. */
function clockStep(): number {
  let smallest = Infinity
  for (let k = 0; k < 50; k++) {
    const start = performance.now()
    let next = start
    while (next === start) next = performance.now()
    smallest = Math.min(smallest, next - start)
  }
  return smallest
}

const api = {
  collationFacts,
  load: () => startJob(loadFile),
  /** Takes a file's bytes handed in whole, in place of `load` (in Node). */
  hold: (bytes: ArrayBuffer) => { loaded = bytes },
  time: (name: KeyBodyName) => {
    if (!(name in keyBodies)) throw new Error(`no body ${name}`)
    return startJob(() => timeBody(name, memory))
  },
  clockStep,
  /** Waits up to `millis` for a job; its outcome, or undefined while it still runs. */
  async poll(id: number, millis: number) {
    const job = jobs[id]
    await Promise.race([job.finished, new Promise((resolve) => setTimeout(resolve, millis))])
    return job.outcome
  },
  /** A job's outcome once it has ended. */
  async outcome(id: number) {
    await jobs[id].finished
    return jobs[id].outcome
  },
}

export type KeyBench = typeof api

Object.assign(globalThis, { tabrinKeyBench: api })
