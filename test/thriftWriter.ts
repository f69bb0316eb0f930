// A small compact-protocol writer for building footers and structures by hand in tests.

export type ThriftField =
  | { kind: 'bool', value: boolean }
  | { kind: 'byte', value: number }
  | { kind: 'i32', value: number }
  | { kind: 'i64', value: bigint }
  | { kind: 'double', value: number }
  | { kind: 'binary', value: Uint8Array }
  | { kind: 'list', element: ThriftField['kind'], value: ThriftField[] }
  | { kind: 'struct', value: ThriftStructFields }

/** Fields by id; ids are written in ascending order. */
export type ThriftStructFields = { [id: number]: ThriftField | undefined }

export const bool = (value: boolean): ThriftField => ({ kind: 'bool', value })
export const byte = (value: number): ThriftField => ({ kind: 'byte', value })
export const i32 = (value: number): ThriftField => ({ kind: 'i32', value })
export const i64 = (value: bigint | number): ThriftField => ({ kind: 'i64', value: BigInt(value) })
export const double = (value: number): ThriftField => ({ kind: 'double', value })
export const binary = (value: Uint8Array | number[] | string): ThriftField => ({
  kind: 'binary',
  value: typeof value === 'string' ? new TextEncoder().encode(value) : Uint8Array.from(value),
})
export const struct = (value: ThriftStructFields): ThriftField => ({ kind: 'struct', value })
export const list = (element: ThriftField['kind'], value: ThriftField[]): ThriftField => ({ kind: 'list', element, value })
export const structs = (values: ThriftStructFields[]): ThriftField => list('struct', values.map(struct))
export const texts = (values: string[]): ThriftField => list('binary', values.map((text) => binary(text)))
export const i32s = (values: number[]): ThriftField => list('i32', values.map(i32))

const typeIds: Record<ThriftField['kind'], number> = {
  bool: 1, byte: 3, i32: 5, i64: 6, double: 7, binary: 8, list: 9, struct: 12,
}

function unsigned(out: number[], value: bigint): void {
  let rest = value
  while (rest >= 0x80n) {
    out.push(Number(rest & 0x7fn) | 0x80)
    rest >>= 7n
  }
  out.push(Number(rest))
}

function zigzag(value: bigint): bigint {
  return value >= 0n ? value << 1n : ((-value) << 1n) - 1n
}

function writeValue(out: number[], field: ThriftField): void {
  switch (field.kind) {
    case 'bool': out.push(field.value ? 1 : 0); break
    case 'byte': out.push(field.value & 0xff); break
    case 'i32': unsigned(out, zigzag(BigInt(field.value))); break
    case 'i64': unsigned(out, zigzag(field.value)); break
    case 'double': out.push(...new Uint8Array(new Float64Array([field.value]).buffer)); break
    case 'binary': unsigned(out, BigInt(field.value.length)); for (const b of field.value) out.push(b); break
    case 'list': {
      const size = field.value.length
      const type = field.element === 'bool' ? 1 : typeIds[field.element]
      if (size < 15) out.push((size << 4) | type)
      else { out.push(0xf0 | type); unsigned(out, BigInt(size)) }
      for (const element of field.value) writeValue(out, element)
      break
    }
    case 'struct': writeStruct(out, field.value); break
  }
}

function writeStruct(out: number[], fields: ThriftStructFields): void {
  let last = 0
  const ids = Object.keys(fields).map(Number).sort((a, b) => a - b)
  for (const id of ids) {
    const field = fields[id]
    if (!field) continue
    const type = field.kind === 'bool' ? (field.value ? 1 : 2) : typeIds[field.kind]
    const delta = id - last
    if (delta > 0 && delta <= 15) out.push((delta << 4) | type)
    else { out.push(type); unsigned(out, zigzag(BigInt(id))) }
    if (field.kind !== 'bool') writeValue(out, field)
    last = id
  }
  out.push(0)
}

/** The compact-protocol bytes of one struct. */
export function encodeStruct(fields: ThriftStructFields): Uint8Array<ArrayBuffer> {
  const out: number[] = []
  writeStruct(out, fields)
  return Uint8Array.from(out)
}

/** A whole file: `head` (by default the magic), the metadata, its length and the magic. */
export function parquetFileWith(metadata: ThriftStructFields | Uint8Array, head: Uint8Array = magic()): Uint8Array<ArrayBuffer> {
  const body = metadata instanceof Uint8Array ? metadata : encodeStruct(metadata)
  const file = new Uint8Array(head.length + body.length + 8)
  file.set(head, 0)
  file.set(body, head.length)
  new DataView(file.buffer).setUint32(head.length + body.length, body.length, true)
  file.set(magic(), head.length + body.length + 4)
  return file
}

function magic(): Uint8Array {
  return new TextEncoder().encode('PAR1')
}
