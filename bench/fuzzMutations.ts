// The damage the reader fuzzer does to a valid file: bit flips, byte runs, truncations, spans
// moved, and integer varints of the footer or of a page header set huge or negative. Each case
// follows from its number alone, so a failing case is made again by its number.
import { decodeStruct, type CompactField, type CompactValue, pushVarint, toZigzag } from '../scripts/fixtures/compactProtocol.mjs'

/** The byte range of one integer varint in a file. */
export interface VarintSite {
  start: number
  end: number
}

export interface Seed {
  name: string
  bytes: Uint8Array
  /** Integer fields of the footer, and of every page header that the footer's chunks lead to. */
  footerSites: VarintSite[]
  pageSites: VarintSite[]
}

export interface Mutation {
  bytes: Uint8Array
  description: string
}

const integerTypes = new Set([4, 5, 6])
// A damaged seed may lead the page walk anywhere: it gives up after this many pages.
const maxPagesWalked = 20_000

/** A fixed pseudo-random sequence (xorshift32) in [0, 1). */
export function randomFrom(seed: number): () => number {
  let state = (seed >>> 0) || 0x9e3779b9
  return () => {
    state ^= state << 13
    state >>>= 0
    state ^= state >>> 17
    state ^= state << 5
    state >>>= 0
    return state / 4294967296
  }
}

/** The random sequence of one case: by the run's seed, the worker and the case's number. */
export function caseRandom(runSeed: number, worker: number, caseNumber: number): () => number {
  let hash = 2166136261
  for (const part of [runSeed, worker, caseNumber, caseNumber / 4294967296]) {
    hash = Math.imul(hash ^ (part >>> 0), 16777619)
    hash = Math.imul(hash ^ (hash >>> 15), 2246822507)
  }
  return randomFrom(hash)
}

function collectSites(fields: CompactField[], sites: VarintSite[]): void {
  for (const { type, value, start, end } of fields) {
    if (integerTypes.has(type)) sites.push({ start, end })
    else collectValue(value, sites)
  }
}

function collectValue(value: CompactValue, sites: VarintSite[]): void {
  if (Array.isArray(value)) collectSites(value, sites)
  else if (typeof value === 'object' && value !== null && 'items' in value) {
    for (const item of value.items) collectValue(item, sites)
  }
}

const field = (fields: CompactField[], id: number) => fields.find((entry) => entry.id === id)?.value

/** The varint sites of a valid file's footer and page headers (none where the file does not parse). */
export function seedOf(name: string, bytes: Uint8Array): Seed {
  const footerSites: VarintSite[] = []
  const pageSites: VarintSite[] = []
  try {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
    const start = bytes.length - 8 - view.getUint32(bytes.length - 8, true)
    const metadata = decodeStruct({ bytes, pos: start })
    collectSites(metadata, footerSites)
    let pages = 0
    for (const group of (field(metadata, 4) as { items: CompactField[][] } | undefined)?.items ?? []) {
      for (const chunk of (field(group, 1) as { items: CompactField[][] } | undefined)?.items ?? []) {
        const meta = field(chunk, 3) as CompactField[] | undefined
        if (!meta) continue
        const first = Number(field(meta, 11) || field(meta, 9))
        const end = Math.min(first + Number(field(meta, 7)), start)
        for (let pos = first; pos >= 0 && pos < end && pages < maxPagesWalked; pages++) {
          const cursor = { bytes, pos }
          const header = decodeStruct(cursor)
          collectSites(header, pageSites)
          pos = cursor.pos + Number(field(header, 3))
        }
      }
    }
  } catch {
    // What was found before the walk failed still serves.
  }
  return { name, bytes, footerSites, pageSites }
}

const pick = <T>(next: () => number, items: readonly T[]): T => items[Math.floor(next() * items.length)]
const below = (next: () => number, limit: number) => Math.floor(next() * limit)

const hugeValues = [2n ** 31n - 1n, 2n ** 31n, 2n ** 32n - 1n, 2n ** 32n, 2n ** 53n, 2n ** 63n - 1n, 117_718_568n, 4_294_967_295n]
const negativeValues = [-1n, -2n, -(2n ** 31n), -(2n ** 63n), -117_718_568n]

function integerValue(next: () => number): bigint {
  const roll = next()
  if (roll < 0.4) return pick(next, hugeValues)
  if (roll < 0.7) return pick(next, negativeValues)
  if (roll < 0.85) return BigInt(below(next, 2 ** 30)) * (next() < 0.5 ? 1n : -1n)
  return BigInt(below(next, 64))
}

function splice(bytes: Uint8Array, start: number, end: number, insert: ArrayLike<number>): Uint8Array {
  const out = new Uint8Array(bytes.length - (end - start) + insert.length)
  out.set(bytes.subarray(0, start))
  out.set(insert, start)
  out.set(bytes.subarray(end), start + insert.length)
  return out
}

/** The varint at `site` replaced by `value`: in its own width when asked and it fits, else at its own length. */
function setVarint(bytes: Uint8Array, site: VarintSite, value: bigint, inPlace: boolean): Uint8Array {
  const encoded: number[] = []
  pushVarint(encoded, toZigzag(value))
  const width = site.end - site.start
  if (inPlace && encoded.length <= width) {
    while (encoded.length < width) {
      encoded[encoded.length - 1] |= 0x80
      encoded.push(0)
    }
  }
  return splice(bytes, site.start, site.end, encoded)
}

/** A footer site's change, with the footer length fixed so the footer still parses as far as it can. */
function setFooterVarint(bytes: Uint8Array, site: VarintSite, value: bigint): Uint8Array {
  const out = setVarint(bytes, site, value, false)
  const view = new DataView(out.buffer)
  const at = out.length - 8
  view.setUint32(at, view.getUint32(at, true) + out.length - bytes.length, true)
  return out
}

type Damage = (bytes: Uint8Array, seed: Seed, next: () => number) => Mutation

const damages: [number, Damage][] = [
  [3, (bytes, _seed, next) => {
    const out = bytes.slice()
    const flips = 1 + below(next, 8)
    for (let i = 0; i < flips; i++) out[below(next, out.length)] ^= 1 << below(next, 8)
    return { bytes: out, description: `${flips} bit flips` }
  }],
  [3, (bytes, _seed, next) => {
    const out = bytes.slice()
    const at = below(next, out.length)
    const length = 1 + below(next, 16)
    const fill = pick(next, [0xff, 0x00, 0x80, -1])
    for (let i = at; i < Math.min(out.length, at + length); i++) out[i] = fill < 0 ? below(next, 256) : fill
    return { bytes: out, description: `${length} bytes at ${at} set to ${fill < 0 ? 'random' : fill}` }
  }],
  [2, (bytes, _seed, next) => {
    const roll = next()
    if (roll < 0.4) {
      const cut = below(next, bytes.length)
      return { bytes: bytes.slice(0, cut), description: `cut to ${cut} bytes` }
    }
    if (roll < 0.7) {
      const cut = 1 + below(next, Math.min(64, bytes.length))
      return { bytes: bytes.slice(0, bytes.length - cut), description: `last ${cut} bytes cut` }
    }
    // A hole cut out of the middle: the footer stays whole, everything before it moves.
    const at = below(next, Math.max(1, bytes.length - 8))
    const end = Math.max(at, Math.min(bytes.length - 8, at + 1 + below(next, 256)))
    return { bytes: splice(bytes, at, end, []), description: `${end - at} bytes at ${at} cut out` }
  }],
  [2, (bytes, _seed, next) => {
    const length = 1 + below(next, 256)
    const from = below(next, bytes.length)
    const to = below(next, bytes.length)
    const span = bytes.slice(from, from + length)
    if (next() < 0.5) {
      const out = bytes.slice()
      out.set(span.subarray(0, Math.max(0, out.length - to)), to)
      return { bytes: out, description: `${span.length} bytes from ${from} copied over ${to}` }
    }
    const without = splice(bytes, from, from + span.length, [])
    const at = Math.min(to, without.length)
    return { bytes: splice(without, at, at, span), description: `${span.length} bytes from ${from} moved to ${at}` }
  }],
  [3, (bytes, seed, next) => {
    const site = siteIn(bytes, seed.footerSites, next)
    if (!site || bytes.length < 8) return flipOne(bytes, next)
    const value = integerValue(next)
    return { bytes: setFooterVarint(bytes, site, value), description: `footer varint at ${site.start} set to ${value}` }
  }],
  [3, (bytes, seed, next) => {
    const site = siteIn(bytes, seed.pageSites, next)
    if (!site) return flipOne(bytes, next)
    const value = integerValue(next)
    const inPlace = next() < 0.5
    return { bytes: setVarint(bytes, site, value, inPlace), description: `page header varint at ${site.start} set to ${value}${inPlace ? ' in place' : ''}` }
  }],
]
const totalWeight = damages.reduce((sum, [weight]) => sum + weight, 0)

/** One of the seed's sites, if it still lies inside the bytes (an earlier damage may have cut them). */
function siteIn(bytes: Uint8Array, sites: VarintSite[], next: () => number): VarintSite | undefined {
  const site = sites.length > 0 ? pick(next, sites) : undefined
  return site && site.end <= bytes.length ? site : undefined
}

function flipOne(bytes: Uint8Array, next: () => number): Mutation {
  const out = bytes.slice()
  const at = below(next, out.length)
  out[at] ^= 1 << below(next, 8)
  return { bytes: out, description: `bit flip at ${at}` }
}

function oneDamage(bytes: Uint8Array, seed: Seed, next: () => number): Mutation {
  let roll = next() * totalWeight
  for (const [weight, damage] of damages) {
    roll -= weight
    if (roll < 0) return damage(bytes, seed, next)
  }
  return damages[0][1](bytes, seed, next)
}

/** One damaged copy of the seed: one damage mostly, now and then two or three (sites of later ones may have moved). */
export function mutate(seed: Seed, next: () => number): Mutation {
  const rounds = next() < 0.8 ? 1 : 2 + below(next, 2)
  let bytes = seed.bytes
  const descriptions: string[] = []
  for (let i = 0; i < rounds && bytes.length > 0; i++) {
    const mutation = oneDamage(bytes, seed, next)
    bytes = mutation.bytes
    descriptions.push(mutation.description)
  }
  return { bytes, description: descriptions.join('; ') }
}
