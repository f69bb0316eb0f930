import { describe, expect, it } from 'vitest'
import { countingSource } from '../../test/bytes.js'
import { binary, encodeStruct, i32, i64, structs, type ThriftStructFields } from '../../test/thriftWriter.js'
import { readFooterMetadata } from './footer.js'
import { cachingSource, initialReadSize, type AsyncBuffer } from './source.js'

const schema = structs([{ 4: binary('root'), 5: i32(1) }, { 1: i32(1), 3: i32(0), 4: binary('n') }])

/** Metadata of exactly `length` bytes, padded through `created_by`. */
function metadataOf(length: number): Uint8Array {
  const fields = (padding: number): ThriftStructFields => ({
    1: i32(2), 2: schema, 3: i64(0), 4: structs([]), 6: binary(new Uint8Array(padding).fill(0x61)),
  })
  let padding = Math.max(0, length - encodeStruct(fields(0)).length)
  while (encodeStruct(fields(padding)).length > length) padding--
  const bytes = encodeStruct(fields(padding))
  if (bytes.length !== length) throw new Error(`cannot build metadata of ${length} bytes`)
  return bytes
}

/** A file of `size` bytes ending in a footer with `metadataLength` bytes of metadata. */
function fileOf(size: number, metadataLength: number): Uint8Array {
  const file = new Uint8Array(size)
  const start = size - metadataLength - 8
  file.set(metadataOf(metadataLength), start)
  new DataView(file.buffer).setUint32(size - 8, metadataLength, true)
  file.set([0x50, 0x41, 0x52, 0x31], size - 4)
  return file
}

const tenMiB = 10_485_760

describe('readFooterMetadata', () => {
  it.each([
    ['a 1,000-byte file', 1000, 200, [[0, 1000]]],
    ['a large file with 100 KiB of metadata', tenMiB, 102_400, [[tenMiB - initialReadSize, tenMiB]]],
    ['metadata that with its trailer fills the first read exactly', tenMiB, 524_280, [[tenMiB - initialReadSize, tenMiB]]],
    ['a large file with 600,000 bytes of metadata', tenMiB, 600_000, [[9_961_472, tenMiB], [9_885_752, 9_961_472]]],
  ])('reads %s with the fewest reads', async (_, size, metadataLength, reads) => {
    const source = countingSource(fileOf(size, metadataLength))
    const metadata = await readFooterMetadata(source)
    expect(source.calls).toEqual(reads)
    expect(metadata.metadata_length).toBe(metadataLength)
    expect(metadata.schema.map((element) => element.name)).toEqual(['root', 'n'])
    expect(metadata.created_by?.length).toBeGreaterThan(0)
  })

  it('honours a smaller first read', async () => {
    const source = countingSource(fileOf(5000, 1000))
    await readFooterMetadata(source, { initialFetchSize: 512 })
    expect(source.calls).toEqual([[4488, 5000], [3992, 4488]])
  })

  it('reads a small file through the caching source with its one whole read', async () => {
    const inner = countingSource(fileOf(1000, 200))
    await readFooterMetadata(cachingSource(inner))
    expect(inner.calls).toEqual([[0, 1000]])
  })

  it.each([
    ['no source', undefined],
    ['a negative length', { byteLength: -1, slice: () => new ArrayBuffer(0) }],
    ['a length that is not a number', { byteLength: '10', slice: () => new ArrayBuffer(0) }],
    ['a length that is NaN', { byteLength: NaN, slice: () => new ArrayBuffer(0) }],
  ])('refuses %s', async (_, source) => {
    await expect(readFooterMetadata(source as unknown as AsyncBuffer)).rejects.toThrow('parquet expected AsyncBuffer')
  })

  it.each([
    ['a file not ending in the magic', () => fileOf(1000, 200).map((byte, i) => (i === 999 ? 0x30 : byte)), 'parquet file invalid (footer != PAR1)'],
    ['an empty file', () => new Uint8Array(0), 'parquet file is too short'],
    ['three bytes', () => Uint8Array.from([0x41, 0x52, 0x31]), 'parquet file is too short'],
    ['six bytes ending in the magic', () => Uint8Array.from([0, 0, 0x50, 0x41, 0x52, 0x31]), 'parquet file is too short'],
    ['a 100-byte file claiming 93 bytes of metadata', () => {
      const file = fileOf(100, 60)
      new DataView(file.buffer).setUint32(92, 93, true)
      return file
    }, 'parquet metadata length 93 exceeds available buffer 92'],
    ['a large file claiming more metadata than it holds', () => {
      const file = fileOf(tenMiB, 100)
      new DataView(file.buffer).setUint32(tenMiB - 8, tenMiB, true)
      return file
    }, `parquet metadata length ${tenMiB} exceeds available buffer ${tenMiB - 8}`],
  ])('fails on %s', async (_, bytes, message) => {
    await expect(readFooterMetadata(countingSource(bytes()))).rejects.toThrow(message)
  })

  it('fails with the source failure, kept by the caching source', async () => {
    let reads = 0
    const failing: AsyncBuffer = {
      byteLength: initialReadSize * 4,
      slice: () => { reads++; return Promise.reject(new Error('disk gone')) },
    }
    const cached = cachingSource(failing)
    await expect(readFooterMetadata(cached)).rejects.toThrow('disk gone')
    await expect(readFooterMetadata(cached)).rejects.toThrow('disk gone')
    expect(reads).toBe(1)
  })
})
