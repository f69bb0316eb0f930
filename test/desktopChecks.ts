// What the desktop tests share: the record of their checks, and page scripts that drive the bridge.

export const failures: string[] = []

/** Prints one check's outcome; a failed check fails the test at its end. */
export function check(name: string, ok: boolean, detail: unknown = ''): void {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${ok ? '' : ` ${JSON.stringify(detail)}`}`)
  if (!ok) failures.push(name)
}

/**
 * Runs the sections of a check in turn, a section that throws being a failed check, within
 * `limitMs` in all; prints the outcome and ends the process with it.
 */
export async function runSections(what: string, sections: readonly (readonly [string, () => Promise<void>])[], limitMs: number): Promise<never> {
  const watchdog = setTimeout(() => {
    console.log(`FAIL the ${what} ran out of time`)
    process.exit(1)
  }, limitMs)
  const started = Date.now()
  for (const [name, section] of sections) {
    try {
      await section()
    } catch (e) {
      check(`the ${name} session ran`, false, String(e instanceof Error ? e.stack : e))
    }
  }
  clearTimeout(watchdog)
  console.log(`${failures.length === 0 ? 'all passed' : `${failures.length} failed`} in ${((Date.now() - started) / 1000).toFixed(1)} s`)
  process.exit(failures.length === 0 ? 0 : 1)
}

/**
 * The page's own reader loop over the bridge: open, seek, read until full or end of file, close in
 * every case. Arguments: the path and the slice size; gives the stat's keys and the bytes in base64.
 */
export const readWholeFile = `
  const [path, slice] = args
  const bridge = window.__TABRIN_BRIDGE__
  const stat = await bridge.invoke('plugin:fs|stat', { path })
  const out = new Uint8Array(stat.size)
  for (let start = 0; start < stat.size; start += slice) {
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    try {
      await bridge.invoke('plugin:fs|seek', { rid, offset: start, whence: 0 })
      const wanted = Math.min(slice, stat.size - start)
      let filled = 0
      while (filled < wanted) {
        const reply = new Uint8Array(await bridge.invoke('plugin:fs|read', { rid, len: wanted - filled }))
        const count = Number(new DataView(reply.buffer).getBigUint64(reply.length - 8))
        if (count === 0) break
        out.set(reply.subarray(0, count), start + filled)
        filled += count
      }
    } finally {
      await bridge.invoke('plugin:resources|close', { rid })
    }
  }
  let binary = ''
  for (const b of out) binary += String.fromCharCode(b)
  return { keys: Object.keys(stat), base64: btoa(binary) }`

/** Calls a command (arguments: its name and its argument record) and gives its refusal text. */
export const refusalOf = `
  try {
    await window.__TABRIN_BRIDGE__.invoke(args[0], args[1])
    return 'no refusal'
  } catch (e) {
    return e.message
  }`

/**
 * Page script that defines `element(tag, attributes)`: it adds such an element to the head and gives
 * 'loaded' once it has loaded (whatever it holds) or 'refused' once it has failed.
 */
export const elementOutcome = `
  const element = (tag, attributes) =>
    new Promise((resolve) => {
      const node = document.createElement(tag)
      node.onload = () => resolve('loaded')
      node.onerror = () => resolve('refused')
      Object.assign(node, attributes)
      document.head.appendChild(node)
    })`

export const zoneSelector = '[role="button"][aria-label="Drop a parquet file here or click to select"]'

/** What the toolbar shows of the open file, and whether the drop zone is up. */
export interface Facts {
  zone: boolean
  name: string | null
  badge: string | null
  stats: string | null
}

/** Page script giving the `Facts` shown: no name, badge or stats while no file is open. */
export const factsScript = `
  const zone = document.querySelector('${zoneSelector}') !== null
  const close = document.querySelector('button[aria-label="Close file"]')
  if (!close) return { zone, name: null, badge: null, stats: null }
  const [, name, ...rest] = [...close.previousElementSibling.children]
  const text = (tag) => rest.find((e) => e.tagName === tag)?.textContent ?? null
  return { zone, name: name.textContent, badge: text('SPAN'), stats: text('DIV') }`

export const sameFacts = (a: Facts, b: Facts) => a.zone === b.zone && a.name === b.name && a.badge === b.badge && a.stats === b.stats
export const noFile: Facts = { zone: true, name: null, badge: null, stats: null }
