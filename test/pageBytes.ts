// Builds column chunk bytes by hand (page headers in Thrift's compact protocol, levels and values),
// for page-reader tests that need exact page layouts no writer produces on request.

export type HeaderField = number | boolean | HeaderStruct
export interface HeaderStruct { [id: number]: HeaderField | undefined }

function varint(out: number[], value: number): void {
  let v = value >>> 0
  while (v >= 0x80) {
    out.push((v & 0x7f) | 0x80)
    v >>>= 7
  }
  out.push(v)
}

function writeStruct(out: number[], struct: HeaderStruct): void {
  let last = 0
  const ids = Object.keys(struct).map(Number).sort((a, b) => a - b)
  for (const id of ids) {
    const value = struct[id]
    if (value === undefined) continue
    const type = typeof value === 'boolean' ? (value ? 1 : 2) : typeof value === 'number' ? 5 : 12
    out.push(((id - last) << 4) | type)
    last = id
    if (typeof value === 'number') varint(out, (value << 1) ^ (value >> 31))
    else if (typeof value === 'object') writeStruct(out, value)
  }
  out.push(0)
}

/** A compact-protocol struct: field id → i32, boolean or nested struct. */
export function thriftStruct(struct: HeaderStruct): Uint8Array {
  const out: number[] = []
  writeStruct(out, struct)
  return new Uint8Array(out)
}

export function concat(...parts: Uint8Array[]): Uint8Array {
  const total = parts.reduce((sum, part) => sum + part.length, 0)
  const out = new Uint8Array(total)
  let offset = 0
  for (const part of parts) {
    out.set(part, offset)
    offset += part.length
  }
  return out
}

/** Hybrid-encoded values as RLE runs (no length prefix). */
export function hybridRuns(values: number[], bitWidth: number): Uint8Array {
  const out: number[] = []
  const valueBytes = Math.ceil(bitWidth / 8)
  for (let i = 0; i < values.length;) {
    let j = i
    while (j < values.length && values[j] === values[i]) j++
    varint(out, (j - i) << 1)
    for (let b = 0; b < valueBytes; b++) out.push((values[i] >>> (8 * b)) & 0xff)
    i = j
  }
  return new Uint8Array(out)
}

/** The 4-byte little-endian length prefix followed by the bytes. */
export function lengthPrefixed(bytes: Uint8Array): Uint8Array {
  const prefix = new Uint8Array(4)
  new DataView(prefix.buffer).setUint32(0, bytes.length, true)
  return concat(prefix, bytes)
}

export function plainInt32(values: number[]): Uint8Array {
  return new Uint8Array(new Int32Array(values).buffer)
}

export const pageTypes = { DATA_PAGE: 0, INDEX_PAGE: 1, DICTIONARY_PAGE: 2, DATA_PAGE_V2: 3 } as const
export const encodings = {
  PLAIN: 0, PLAIN_DICTIONARY: 2, RLE: 3, BIT_PACKED: 4, DELTA_BINARY_PACKED: 5, DELTA_LENGTH_BYTE_ARRAY: 6,
  DELTA_BYTE_ARRAY: 7, RLE_DICTIONARY: 8, BYTE_STREAM_SPLIT: 9,
} as const

/** A DATA_PAGE: header and body, the body stored as given (uncompressed). */
export function dataPageV1(body: Uint8Array, numValues: number, encoding: number = encodings.PLAIN, extra: HeaderStruct = {}): Uint8Array {
  return concat(thriftStruct({
    1: pageTypes.DATA_PAGE, 2: body.length, 3: body.length,
    5: { 1: numValues, 2: encoding, 3: encodings.RLE, 4: encodings.RLE }, ...extra,
  }), body)
}

export interface V2Page {
  numValues: number
  numNulls?: number
  numRows: number
  encoding?: number
  repLevels?: Uint8Array
  defLevels?: Uint8Array
  values: Uint8Array
  /** Stored values section when it differs from `values` (compressed). */
  storedValues?: Uint8Array
  isCompressed?: boolean
}

export function dataPageV2(page: V2Page): Uint8Array {
  const rep = page.repLevels ?? new Uint8Array(0)
  const def = page.defLevels ?? new Uint8Array(0)
  const stored = page.storedValues ?? page.values
  return concat(thriftStruct({
    1: pageTypes.DATA_PAGE_V2,
    2: rep.length + def.length + page.values.length,
    3: rep.length + def.length + stored.length,
    8: {
      1: page.numValues, 2: page.numNulls ?? 0, 3: page.numRows, 4: page.encoding ?? encodings.PLAIN,
      5: def.length, 6: rep.length, 7: page.isCompressed,
    },
  }), rep, def, stored)
}

export function dictionaryPage(body: Uint8Array, numValues: number): Uint8Array {
  return concat(thriftStruct({
    1: pageTypes.DICTIONARY_PAGE, 2: body.length, 3: body.length, 7: { 1: numValues, 2: encodings.PLAIN },
  }), body)
}
