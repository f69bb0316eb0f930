import type { AsyncBuffer } from '../parquet/index.js'
import { type HostBridge, pageBridge } from './hostBridge.js'

/** The read reply ends in the count of bytes read, an unsigned 64-bit big-endian integer. */
const countTrailerBytes = 8

/** A host file opened for one slice, owned by the host under its resource id. */
class HostFileHandle {
  private constructor(
    private readonly bridge: HostBridge,
    readonly rid: number,
  ) {}

  static async open(bridge: HostBridge, path: string): Promise<HostFileHandle> {
    const rid = await bridge.invoke('plugin:fs|open', { path, options: { read: true } })
    if (typeof rid !== 'number') throw new Error(`the host opened ${path} without a resource id`)
    return new HostFileHandle(bridge, rid)
  }

  /** Reads into `buffer` from the file's position; the count read, or null at the end of the file. */
  async read(buffer: Uint8Array): Promise<number | null> {
    if (buffer.length === 0) return 0
    // Straight into the slice's buffer when the page's process holds the file: no reply to copy.
    const direct = this.bridge.readInto?.(this.rid, buffer)
    if (direct !== undefined) return direct === 0 ? null : direct
    const reply = await this.bridge.invoke('plugin:fs|read', { rid: this.rid, len: buffer.length })
    // A reply of the wrong shape would otherwise pass zeros off as file bytes.
    if (!(reply instanceof ArrayBuffer) || reply.byteLength !== buffer.length + countTrailerBytes) {
      throw new Error('the host answered a read with a malformed reply')
    }
    const count = new DataView(reply).getBigUint64(buffer.length)
    if (count > BigInt(buffer.length)) throw new Error('the host reported more bytes read than were asked for')
    buffer.set(new Uint8Array(reply, 0, buffer.length))
    return count === 0n ? null : Number(count)
  }

  async seek(offset: number, whence: 0 | 1 | 2): Promise<void> {
    await this.bridge.invoke('plugin:fs|seek', { rid: this.rid, offset, whence })
  }

  async close(): Promise<void> {
    await this.bridge.invoke('plugin:resources|close', { rid: this.rid })
  }
}

async function readRange(handle: HostFileHandle, start: number, end: number): Promise<ArrayBuffer> {
  await handle.seek(start, 0)
  const buffer = new Uint8Array(end - start)
  let filled = 0
  while (filled < buffer.length) {
    const count = await handle.read(buffer.subarray(filled))
    if (!count) break
    filled += count
  }
  // A full slice is its own buffer; only a slice cut short by the end of the file is copied.
  return filled === buffer.length ? buffer.buffer : buffer.slice(0, filled).buffer
}

/**
 * A byte source over a host file, measured once. Each slice opens its own handle and closes it
 * whatever happens, so no handle is held between slices and parallel slices keep their own positions.
 */
export async function fileSourceFromPath(path: string, bridge: HostBridge = pageBridge): Promise<AsyncBuffer> {
  const stat = await bridge.invoke('plugin:fs|stat', { path })
  const size = (stat as { size?: unknown } | null)?.size
  if (typeof size !== 'number' || !Number.isSafeInteger(size) || size < 0) {
    throw new Error(`the host gave no size for ${path}`)
  }
  return {
    byteLength: size,
    async slice(start, end = size) {
      const handle = await HostFileHandle.open(bridge, path)
      let bytes: ArrayBuffer
      try {
        bytes = await readRange(handle, start, end)
      } catch (failure) {
        // The slice reports the failure that stopped it, not a later one of the close.
        await handle.close().catch(() => undefined)
        throw failure
      }
      await handle.close()
      return bytes
    },
  }
}
