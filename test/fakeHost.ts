import type { HostBridge } from '../frontend/shell/hostBridge.js'

export interface FakeHostOptions {
  /** Commands refused with the given text. */
  failing?: Record<string, string>
  /** The most bytes one read delivers, as a real host may deliver fewer than asked. */
  readLimit?: number
  /** The dialog's answer: a path, or null for a cancel. */
  picked?: string | null
  /** The answer of `get_cli_file_path`. */
  cliPath?: string | null
  /** The answer of `get_dropped_file_path`. */
  droppedPath?: string | null
  /** Whether reads are served in the page's own process (`readInto`), and for which ids. */
  direct?: (rid: number) => boolean
}

/** A host whose files all hold `content`, recording every command as its name and argument JSON. */
export function fakeHost(initial: Uint8Array, options: FakeHostOptions = {}) {
  let content = initial
  const commands: string[] = []
  const positions = new Map<number, number>()
  let nextRid = 7
  // One read from a handle's position, as the host makes it: what is there, up to the limit.
  const readAt = (rid: number, len: number) => {
    const at = positions.get(rid)!
    const stop = Math.min(at + len, at + (options.readLimit ?? len), content.length)
    const got = content.subarray(Math.min(at, content.length), stop)
    positions.set(rid, at + got.length)
    return got
  }
  const bridge: HostBridge = {
    async invoke(command, args) {
      commands.push(`${command} ${JSON.stringify(args)}`)
      await Promise.resolve()
      const refusal = options.failing?.[command]
      if (refusal !== undefined) throw new Error(refusal)
      const rid = args.rid as number
      switch (command) {
        case 'get_cli_file_path':
          return options.cliPath ?? null
        case 'get_dropped_file_path':
          return options.droppedPath ?? null
        case 'plugin:dialog|open':
          return options.picked ?? null
        case 'plugin:fs|stat':
          return { isFile: true, isDirectory: false, isSymlink: false, size: content.length, mtime: null }
        case 'plugin:fs|open':
          positions.set(nextRid, 0)
          return nextRid++
        case 'plugin:fs|seek':
          positions.set(rid, args.offset as number)
          return args.offset
        case 'plugin:fs|read': {
          const len = args.len as number
          const got = readAt(rid, len)
          const reply = new Uint8Array(len + 8)
          reply.set(got)
          new DataView(reply.buffer).setBigUint64(len, BigInt(got.length))
          return reply.buffer
        }
        case 'plugin:resources|close':
          positions.delete(rid)
          return null
      }
      throw new Error(`Command ${command} not found`)
    },
  }
  if (options.direct) {
    const served = options.direct
    bridge.readInto = (rid, into) => {
      if (!served(rid) || !positions.has(rid)) return undefined
      commands.push(`readInto ${JSON.stringify({ rid, len: into.length })}`)
      const got = readAt(rid, into.length)
      into.set(got)
      return got.length
    }
  }
  return {
    bridge,
    commands,
    /** The handles opened and not yet closed. */
    openHandles: positions,
    options,
    grow: (more: Uint8Array) => (content = new Uint8Array([...content, ...more])),
  }
}
