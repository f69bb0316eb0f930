import { fakeHost } from '../../test/fakeHost.js'
import type { HostBridge } from './hostBridge.js'
import { fileSourceFromPath } from './hostFile.js'

const path = 'C:\\data\\rows.parquet'

const bytes = Uint8Array.from({ length: 100 }, (_, i) => i)
const asArray = (buffer: ArrayBuffer) => [...new Uint8Array(buffer)]
const range = (from: number, to: number) => [...bytes.subarray(from, to)]

describe('fileSourceFromPath', () => {
  it.each([
    ['inside the file', 10, 30, 100],
    ['across a short read', 0, 40, 15],
    ['past the end', 90, 120, 100],
  ])('reads a slice %s straight into its buffer when the page holds the file', async (_, start, end, readLimit) => {
    const host = fakeHost(bytes, { readLimit, direct: () => true })
    const source = await fileSourceFromPath(path, host.bridge)
    host.commands.length = 0
    expect(asArray(await source.slice(start, end))).toEqual(range(start, end))
    expect(host.commands.some((c) => c.startsWith('plugin:fs|read'))).toBe(false)
    expect(host.commands.filter((c) => c.startsWith('readInto'))[0]).toBe(`readInto {"rid":7,"len":${end - start}}`)
    expect(host.openHandles.size).toBe(0)
  })

  it('asks the host for the read when the page cannot serve it', async () => {
    const host = fakeHost(bytes, { direct: () => false })
    const source = await fileSourceFromPath(path, host.bridge)
    host.commands.length = 0
    expect(asArray(await source.slice(10, 30))).toEqual(range(10, 30))
    expect(host.commands).toContain('plugin:fs|read {"rid":7,"len":20}')
  })

  it('measures the file once, with the path alone', async () => {
    const host = fakeHost(bytes)
    const source = await fileSourceFromPath(path, host.bridge)
    expect(source.byteLength).toBe(100)
    expect(Object.keys(source).sort()).toEqual(['byteLength', 'slice'])
    expect(host.commands).toEqual([`plugin:fs|stat {"path":"C:\\\\data\\\\rows.parquet"}`])
  })

  it('reads a slice inside the file with one open, seek, read of the whole range and close', async () => {
    const host = fakeHost(bytes)
    const source = await fileSourceFromPath(path, host.bridge)
    host.commands.length = 0
    expect(asArray(await source.slice(10, 30))).toEqual(range(10, 30))
    expect(host.commands).toEqual([
      'plugin:fs|open {"path":"C:\\\\data\\\\rows.parquet","options":{"read":true}}',
      'plugin:fs|seek {"rid":7,"offset":10,"whence":0}',
      'plugin:fs|read {"rid":7,"len":20}',
      'plugin:resources|close {"rid":7}',
    ])
  })

  it('asks for the missing remainder after a short read', async () => {
    const host = fakeHost(bytes, { readLimit: 15 })
    const source = await fileSourceFromPath(path, host.bridge)
    host.commands.length = 0
    expect(asArray(await source.slice(0, 40))).toEqual(range(0, 40))
    expect(host.commands.filter((c) => c.startsWith('plugin:fs|read'))).toEqual([
      'plugin:fs|read {"rid":7,"len":40}',
      'plugin:fs|read {"rid":7,"len":25}',
      'plugin:fs|read {"rid":7,"len":10}',
    ])
  })

  it.each([
    ['a length-0 slice', 50, 50, [], ['open', 'seek', 'close']],
    ['a slice past the end', 90, 120, range(90, 100), ['open', 'seek', 'read', 'read', 'close']],
    ['a slice starting at the end', 100, 110, [], ['open', 'seek', 'read', 'close']],
    ['a slice starting past the end', 150, 160, [], ['open', 'seek', 'read', 'close']],
  ])('%s yields the bytes up to the end', async (_, start, end, expected, sequence) => {
    const host = fakeHost(bytes)
    const source = await fileSourceFromPath(path, host.bridge)
    host.commands.length = 0
    expect(asArray(await source.slice(start, end))).toEqual(expected)
    expect(host.commands.map((c) => c.split(/[| ]/)[1])).toEqual(sequence)
    expect(host.openHandles.size).toBe(0)
  })

  it('reads up to the measured size when no end is given, even after the file grew', async () => {
    const host = fakeHost(bytes)
    const source = await fileSourceFromPath(path, host.bridge)
    host.grow(new Uint8Array(50).fill(255))
    host.commands.length = 0
    expect(asArray(await source.slice(80))).toEqual(range(80, 100))
    expect(host.commands).toContain('plugin:fs|read {"rid":7,"len":20}')
    expect(source.byteLength).toBe(100)
  })

  it('keeps parallel slices apart, each on its own handle', async () => {
    const host = fakeHost(bytes, { readLimit: 7 })
    const source = await fileSourceFromPath(path, host.bridge)
    const [a, b] = await Promise.all([source.slice(0, 30), source.slice(60, 90)])
    expect(asArray(a)).toEqual(range(0, 30))
    expect(asArray(b)).toEqual(range(60, 90))
    expect(host.openHandles.size).toBe(0)
  })

  it.each([
    ['plugin:fs|seek', 'failed to seek file with error: bad'],
    ['plugin:fs|read', 'faied to read bytes from file with error: bad'],
  ])('a failed %s closes the handle, then fails the slice with that failure', async (command, text) => {
    const host = fakeHost(bytes, { failing: { [command]: text } })
    const source = await fileSourceFromPath(path, host.bridge)
    host.commands.length = 0
    await expect(source.slice(0, 10)).rejects.toThrow(text)
    expect(host.commands.at(-1)).toBe('plugin:resources|close {"rid":7}')
    expect(host.openHandles.size).toBe(0)
  })

  it('fails with the seek failure when the close fails as well', async () => {
    const host = fakeHost(bytes, { failing: { 'plugin:fs|seek': 'seek broke', 'plugin:resources|close': 'close broke' } })
    const source = await fileSourceFromPath(path, host.bridge)
    await expect(source.slice(0, 10)).rejects.toThrow('seek broke')
  })

  it('fails a slice whose bytes were read when the close fails', async () => {
    const host = fakeHost(bytes, { failing: { 'plugin:resources|close': 'The resource id 7 is invalid.' } })
    const source = await fileSourceFromPath(path, host.bridge)
    await expect(source.slice(0, 10)).rejects.toThrow('The resource id 7 is invalid.')
  })

  it('settles only after the close has finished', async () => {
    const host = fakeHost(bytes)
    let closed = false
    const bridge: HostBridge = {
      invoke: async (command, args) => {
        const reply = await host.bridge.invoke(command, args)
        if (command === 'plugin:resources|close') {
          await new Promise((r) => setTimeout(r, 0))
          closed = true
        }
        return reply
      },
    }
    const source = await fileSourceFromPath(path, bridge)
    await source.slice(0, 10)
    expect(closed).toBe(true)
  })

  it('fails with the host text when the open fails, with nothing to close', async () => {
    const text = `forbidden path: ${path}`
    const host = fakeHost(bytes, { failing: { 'plugin:fs|open': text } })
    const source = await fileSourceFromPath(path, host.bridge)
    host.commands.length = 0
    await expect(source.slice(0, 10)).rejects.toThrow(text)
    expect(host.commands.map((c) => c.split(' ')[0])).toEqual(['plugin:fs|open'])
  })

  it('fails a slice that ends before its start once the handle is closed', async () => {
    const host = fakeHost(bytes)
    const source = await fileSourceFromPath(path, host.bridge)
    host.commands.length = 0
    await expect(source.slice(20, 10)).rejects.toThrow()
    expect(host.commands.map((c) => c.split(/[| ]/)[1])).toEqual(['open', 'seek', 'close'])
  })

  it('fails when the stat fails, making no source', async () => {
    const text = `failed to get metadata of path: ${path} with error: No such file or directory (os error 2)`
    const host = fakeHost(bytes, { failing: { 'plugin:fs|stat': text } })
    await expect(fileSourceFromPath(path, host.bridge)).rejects.toThrow(text)
  })

  it.each([
    ['no ArrayBuffer', () => ({ size: 3 })],
    ['a reply shorter than asked', () => new ArrayBuffer(9)],
    ['a count above the length', () => {
      const reply = new Uint8Array(18)
      reply[17] = 11
      return reply.buffer
    }],
  ])('fails a read that the host answers with %s, closing the handle', async (_, reply) => {
    const host = fakeHost(bytes)
    const bridge: HostBridge = {
      invoke: (command, args) => (command === 'plugin:fs|read' ? Promise.resolve(reply()) : host.bridge.invoke(command, args)),
    }
    const source = await fileSourceFromPath(path, bridge)
    await expect(source.slice(0, 10)).rejects.toThrow()
    expect(host.openHandles.size).toBe(0)
  })

  it.each([[null], [{}], [{ size: -1 }], [{ size: '12' }]])('fails on the stat reply %j', async (reply) => {
    const bridge: HostBridge = { invoke: async () => reply }
    await expect(fileSourceFromPath(path, bridge)).rejects.toThrow(`the host gave no size for ${path}`)
  })
})
