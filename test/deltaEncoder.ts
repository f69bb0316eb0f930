// A plain DELTA_BINARY_PACKED writer for building test pages; kept apart from the reader so the
// tests do not check the decoder against itself.

export function unsignedVarint(value: bigint | number): number[] {
  let v = BigInt(value)
  const bytes: number[] = []
  do {
    const group = Number(v & 0x7fn)
    v >>= 7n
    bytes.push(v > 0n ? group | 0x80 : group)
  } while (v > 0n)
  return bytes
}

export function zigzagVarint(value: bigint | number): number[] {
  const v = BigInt(value)
  return unsignedVarint(v >= 0n ? v << 1n : (-v << 1n) - 1n)
}

/** Packs unsigned values of `width` bits, least significant bit first. */
export function packBits(values: bigint[], width: number): number[] {
  const bytes = new Array<number>(Math.ceil((values.length * width) / 8)).fill(0)
  values.forEach((value, i) => {
    for (let b = 0; b < width; b++) {
      if ((value >> BigInt(b)) & 1n) {
        const bit = i * width + b
        bytes[bit >> 3] |= 1 << (bit & 7)
      }
    }
  })
  return bytes
}

const bitLength = (v: bigint) => v.toString(2).length - (v === 0n ? 1 : 0)

/** Encodes `values` (any integers; deltas taken modulo 2^64) with the given block layout. */
export function encodeDelta(values: (bigint | number)[], blockSize = 128, miniblocks = 4): number[] {
  const vs = values.map(BigInt)
  const perMiniblock = blockSize / miniblocks
  const out = [...unsignedVarint(blockSize), ...unsignedVarint(miniblocks), ...unsignedVarint(vs.length)]
  out.push(...zigzagVarint(vs.length > 0 ? BigInt.asIntN(64, vs[0]) : 0n))
  const deltas: bigint[] = []
  for (let i = 1; i < vs.length; i++) deltas.push(BigInt.asIntN(64, vs[i] - vs[i - 1]))
  for (let start = 0; start < deltas.length; start += blockSize) {
    const block = deltas.slice(start, start + blockSize)
    const min = block.reduce((a, b) => (b < a ? b : a))
    out.push(...zigzagVarint(min))
    const widths: number[] = []
    const bodies: number[][] = []
    for (let m = 0; m < miniblocks; m++) {
      const part = block.slice(m * perMiniblock, (m + 1) * perMiniblock).map((d) => d - min)
      if (part.length === 0) {
        widths.push(0)
        continue
      }
      while (part.length < perMiniblock) part.push(0n)
      const width = part.reduce((w, v) => Math.max(w, bitLength(v)), 0)
      widths.push(width)
      bodies.push(packBits(part, width))
    }
    out.push(...widths, ...bodies.flat())
  }
  return out
}
