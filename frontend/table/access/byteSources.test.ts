import { describe, expect, it } from 'vitest'
import { blobByteSource, bufferByteSource } from './byteSources.js'

const bytes = new Uint8Array([10, 11, 12, 13, 14, 15, 16, 17])
const view = async (answer: ArrayBuffer | Promise<ArrayBuffer>) => [...new Uint8Array(await answer)]

describe.each([
  ['blobByteSource', () => blobByteSource(new Blob([bytes]))],
  ['bufferByteSource', () => bufferByteSource(bytes.slice().buffer)],
])('%s', (_name, make) => {
  it.each<[string, number, number | undefined, number[]]>([
    ['a range', 2, 5, [12, 13, 14]],
    ['to the end without an end', 6, undefined, [16, 17]],
    ['an end past the file, clamped', 5, 100, [15, 16, 17]],
    ['an empty range', 4, 4, []],
    ['a start past the file', 20, 30, []],
  ])('slices %s', async (_case, start, end, expected) => {
    const source = make()
    expect(source.byteLength).toBe(8)
    expect(await view(source.slice(start, end))).toEqual(expected)
  })
})

describe('bufferByteSource', () => {
  it('answers at once with a copy', () => {
    const buffer = bytes.slice().buffer
    const answer = bufferByteSource(buffer).slice(0, 2)
    expect(answer).toBeInstanceOf(ArrayBuffer)
    new Uint8Array(buffer)[0] = 99
    expect([...new Uint8Array(answer as ArrayBuffer)]).toEqual([10, 11])
  })
})

describe('blobByteSource', () => {
  it('fails a slice with the page file object error', async () => {
    const failure = new Error('NotReadableError')
    const file = { size: 4, slice: () => ({ arrayBuffer: () => Promise.reject(failure) }) } as unknown as Blob
    await expect(blobByteSource(file).slice(0, 4)).rejects.toBe(failure)
  })
})
