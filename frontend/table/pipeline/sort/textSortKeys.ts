import type { ColumnValue } from '../../access/index.js'
import { collator } from '../compare.js'
import { codeUnitOrderHolds } from './rowOrder.js'
import { runInSteps } from '../../schedule.js'

/**
 * The collator's order over ASCII texts, read from the collator itself: each code unit below 128 is
 * ignorable (0) or has a primary class (1 up) and a rank among the class's members (case, a
 * tertiary difference). Two such texts then collate as their class sequences, ignorables left
 * out, and, where those are equal, as their rank sequences.
 */
interface AsciiCollation {
  primary: Uint8Array
  tertiary: Uint8Array
  /** Classes plus one: the radix of a key, whose digit 0 ends a text. */
  base: number
}

const asciiEnd = 128

let derived: AsciiCollation | null | undefined

/** The ASCII collation of the default collator, or null where it cannot be derived and checked. */
export function asciiCollation(): AsciiCollation | null {
  if (derived === undefined) {
    const candidate = codeUnitOrderHolds ? deriveAsciiCollation() : null
    derived = candidate !== null && agreesWithCollator(candidate) ? candidate : null
  }
  return derived
}

function deriveAsciiCollation(): AsciiCollation | null {
  const primary = new Uint8Array(asciiEnd)
  const tertiary = new Uint8Array(asciiEnd)
  const weighted: string[] = []
  for (let c = 0; c < asciiEnd; c++) {
    const unit = String.fromCharCode(c)
    if (collator.compare(`a${unit}`, 'a') !== 0 || collator.compare(`${unit}a`, 'a') !== 0) weighted.push(unit)
  }
  weighted.sort(collator.compare)
  let classes = 0
  let rank = 0
  for (let k = 0; k < weighted.length; k++) {
    // Two units of one class leave the order to what follows them: x+"b" after y+"a".
    if (k === 0 || collator.compare(`${weighted[k - 1]}b`, `${weighted[k]}a`) < 0) {
      classes++
      rank = 0
    } else if (collator.compare(weighted[k - 1], weighted[k]) < 0) {
      rank++
    }
    primary[weighted[k].charCodeAt(0)] = classes
    tertiary[weighted[k].charCodeAt(0)] = rank
  }
  return classes > 0 ? { primary, tertiary, base: classes + 1 } : null
}

// A native pattern test answers faster than a loop over the units.
const asciiText = /^[\x00-\x7f]*$/

/** Whether a text is made of code units the ASCII collation covers. */
export function isAscii(text: string): boolean {
  return asciiText.test(text)
}

/** Orders two ASCII texts by the ASCII collation; 0 where the collator finds them equal. */
export function compareAscii(model: AsciiCollation, a: string, b: string): number {
  const order = compareLevel(model.primary, model.primary, a, b)
  return order !== 0 ? order : compareLevel(model.primary, model.tertiary, a, b)
}

function compareLevel(primary: Uint8Array, weights: Uint8Array, a: string, b: string): number {
  let i = 0
  let j = 0
  for (;;) {
    while (i < a.length && primary[a.charCodeAt(i)] === 0) i++
    while (j < b.length && primary[b.charCodeAt(j)] === 0) j++
    if (i === a.length || j === b.length) return (i === a.length ? 0 : 1) - (j === b.length ? 0 : 1)
    const order = weights[a.charCodeAt(i++)] - weights[b.charCodeAt(j++)]
    if (order !== 0) return order
  }
}

/**
 * Checks the derived collation against the collator: every text of up to two code units, and
 * random texts over all of ASCII and over a few units that meet often (case, ignorables, white
 * space, punctuation), each set sorted by the collator with every neighbouring pair compared both
 * ways. Two orders that agree on every neighbouring pair of a sorted set agree on the whole set.
 */
function agreesWithCollator(model: AsciiCollation): boolean {
  const texts: string[] = ['']
  for (let c = 0; c < asciiEnd; c++) {
    texts.push(String.fromCharCode(c))
    for (let d = 0; d < asciiEnd; d++) texts.push(String.fromCharCode(c, d))
  }
  return sortedAlike(model, texts) && sortedAlike(model, randomTexts(3_000, asciiEnd, 12, null))
    && sortedAlike(model, randomTexts(3_000, 0, 10, 'aAbB -_\t\u0001\u007f.0'))
}

function randomTexts(count: number, units: number, maxLength: number, alphabet: string | null): string[] {
  let state = 0x9e3779b9
  const next = () => {
    state ^= state << 13
    state ^= state >>> 17
    state ^= state << 5
    return state >>> 0
  }
  const texts: string[] = []
  for (let k = 0; k < count; k++) {
    let text = ''
    for (let n = next() % (maxLength + 1); n > 0; n--) {
      text += alphabet === null ? String.fromCharCode(next() % units) : alphabet[next() % alphabet.length]
    }
    texts.push(text)
  }
  return texts
}

function sortedAlike(model: AsciiCollation, texts: string[]): boolean {
  texts.sort(collator.compare)
  for (let k = 1; k < texts.length; k++) {
    const a = texts[k - 1]
    const b = texts[k]
    if (Math.sign(compareAscii(model, a, b)) !== Math.sign(collator.compare(a, b))) return false
    if (Math.sign(compareAscii(model, b, a)) !== Math.sign(collator.compare(b, a))) return false
  }
  return true
}

/**
 * Radix keys of a text column: for each ASCII text, the primary classes of as many weighted units
 * after the prefix that every ASCII text of the column shares as a double holds exactly; missing
 * values +Infinity; NaN for any other value (the collator orders it).
 * `complete` marks rows whose key is their whole order: texts whose every unit is read into the
 * key and none of a higher rank, so that equal keys mean texts the collator finds equal.
 */
interface TextKeys {
  keys: Float64Array
  complete: Uint8Array
}

const keysOfList = new WeakMap<ArrayLike<ColumnValue>, TextKeys | null>()
// Longer shared prefixes are rare, and skipping more only moves work to the ties.
const maxSharedPrefix = 64

/** The text keys of a value list, or null when none of its values is an ASCII text or the collation has no model. */
export function textKeys(values: ArrayLike<ColumnValue>): TextKeys | null {
  const known = knownTextKeys(values)
  if (known !== undefined) return known
  const model = asciiCollation()
  let made: TextKeys | null = null
  if (model !== null) {
    const steps = textKeySteps(model, values)
    let step = steps.next()
    while (!step.done) step = steps.next()
    made = step.value
  }
  keysOfList.set(values, made)
  return made
}

function knownTextKeys(values: ArrayLike<ColumnValue>): TextKeys | null | undefined {
  const known = keysOfList.get(values)
  return known !== undefined && (known === null || known.keys.length === values.length) ? known : undefined
}

/** Rows keyed between two yields to the page while keys are made ahead of a sort (a few tens of ms). */
export const textKeyStepRows = 200_000

/**
 * Makes the text keys of a column ahead of its sort, yielding to the page between steps so that
 * input runs and a superseded run stops within one step; only finished keys are kept.
 */
export async function prepareTextKeys(values: ArrayLike<ColumnValue>, isStale: () => boolean): Promise<void> {
  if (knownTextKeys(values) !== undefined) return
  const model = asciiCollation()
  if (model === null) return
  const made = await runInSteps(textKeySteps(model, values), isStale)
  if (made !== undefined) keysOfList.set(values, made)
}

/** Texts sampled for the shared prefix that a pass over the whole column then checks. */
const prefixSampleSize = 1_024

interface KeyPrefix {
  /** The primary classes of the weighted units every ASCII text is taken to start with. */
  classes: Uint8Array
  /** A text that starts with them, or null: a text that starts with the same units shares them. */
  sample: string | null
}

/** The prefix shared by ASCII texts spread over the column, which a pass then checks against every text. */
function samplePrefix(model: AsciiCollation, values: ArrayLike<ColumnValue>): KeyPrefix {
  const { primary } = model
  const shared = new Uint8Array(maxSharedPrefix)
  let sharedLength = -1
  let sample: string | null = null
  const stride = Math.max(1, Math.floor(values.length / prefixSampleSize))
  for (let r = 0; r < values.length; r += stride) {
    const value = values[r]
    if (typeof value !== 'string' || !isAscii(value)) continue
    sample ??= value
    let matched = 0
    for (let k = 0; k < value.length && matched < (sharedLength === -1 ? maxSharedPrefix : sharedLength); k++) {
      const unitClass = primary[value.charCodeAt(k)]
      if (unitClass === 0) continue
      if (sharedLength === -1) shared[matched] = unitClass
      else if (unitClass !== shared[matched]) break
      matched++
    }
    sharedLength = matched
  }
  return { classes: shared.slice(0, Math.max(0, sharedLength)), sample }
}

/**
 * Makes the keys in one pass over the rows past a sampled prefix, pausing (a bare `yield`) after
 * every `textKeyStepRows` rows. A text that does not share that prefix costs a second pass, past
 * the prefix that the first has found every text to share.
 */
function* textKeySteps(model: AsciiCollation, values: ArrayLike<ColumnValue>): Generator<void, TextKeys | null> {
  const n = values.length
  const keys = new Float64Array(n)
  const complete = new Uint8Array(n)
  let prefix = samplePrefix(model, values)
  for (;;) {
    const pass = new KeyPass(model, prefix, values, keys, complete)
    for (let start = 0; start < n; start += textKeyStepRows) {
      if (start > 0) yield
      pass.keyRows(start, Math.min(n, start + textKeyStepRows))
    }
    if (!pass.anyAscii) return null
    if (pass.shared === prefix.classes.length) return { keys, complete }
    prefix = { classes: prefix.classes.slice(0, pass.shared), sample: prefix.sample }
    yield
  }
}

/** One pass of keys past a prefix, which learns how much of the prefix every ASCII text shares. */
class KeyPass {
  /** How many of the prefix's units every ASCII text so far shares: the keys hold only where that is all. */
  shared: number
  anyAscii = false
  private readonly keyEnd: number
  /** Exact powers of the base, which pad the key of a text that ends within it. */
  private readonly powers: Float64Array
  private readonly literal: Uint16Array

  constructor(
    private readonly model: AsciiCollation,
    private readonly prefix: KeyPrefix,
    private readonly values: ArrayLike<ColumnValue>,
    private readonly keys: Float64Array,
    private readonly complete: Uint8Array,
  ) {
    let keyUnits = 0
    while (model.base ** (keyUnits + 1) <= Number.MAX_SAFE_INTEGER) keyUnits++
    this.shared = prefix.classes.length
    this.keyEnd = this.shared + keyUnits
    this.powers = new Float64Array(keyUnits + 1)
    this.powers[0] = 1
    for (let k = 1; k <= keyUnits; k++) this.powers[k] = this.powers[k - 1] * model.base
    // The sample's units up to its last unit of the prefix.
    const units: number[] = []
    for (let k = 0, weighted = 0; prefix.sample !== null && weighted < this.shared; k++) {
      const unit = prefix.sample.charCodeAt(k)
      units.push(unit)
      if (model.primary[unit] !== 0) weighted++
    }
    this.literal = Uint16Array.from(units)
  }

  keyRows(start: number, end: number): void {
    const { primary, tertiary, base } = this.model
    const { classes } = this.prefix
    const { values, keys, complete, powers, keyEnd, literal } = this
    const sharedLength = classes.length
    const literalLength = literal.length
    let shared = this.shared
    let anyAscii = this.anyAscii
    for (let r = start; r < end; r++) {
      const value = values[r]
      if (typeof value !== 'string') {
        keys[r] = value === null || value === undefined ? Infinity : NaN
        complete[r] = 1
        continue
      }
      if (!asciiText.test(value)) {
        keys[r] = NaN
        complete[r] = 1
        continue
      }
      anyAscii = true
      let i = 0
      let weighted = 0
      if (literalLength > 0) {
        while (i < literalLength && value.charCodeAt(i) === literal[i]) i++
        if (i === literalLength) weighted = sharedLength
        else i = 0
      }
      for (; i < value.length && weighted < sharedLength; i++) {
        const unitClass = primary[value.charCodeAt(i)]
        if (unitClass === 0) continue
        if (weighted < shared && unitClass !== classes[weighted]) shared = weighted
        weighted++
      }
      let key = 0
      for (; i < value.length && weighted < keyEnd; i++) {
        const unitClass = primary[value.charCodeAt(i)]
        if (unitClass === 0) continue
        key = key * base + unitClass
        weighted++
      }
      if (weighted < shared) shared = weighted
      keys[r] = key * powers[keyEnd - Math.max(weighted, sharedLength)]
      // Units left over may all be ignorable; such a text is merely not marked, and its ties collate.
      let ranked = i === value.length ? 0 : 1
      for (let k = 0; k < value.length && ranked === 0; k++) ranked = tertiary[value.charCodeAt(k)]
      complete[r] = ranked === 0 ? 1 : 0
    }
    this.shared = shared
    this.anyAscii = anyAscii
  }
}
