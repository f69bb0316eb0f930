import type { ColumnValue } from '../parquet/columnValue.js'
import { codeUnitOrderHolds, collator } from './compare.js'
import { yieldToEventLoop } from './schedule.js'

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

/** Whether a text is made of code units the ASCII collation covers. */
export function isAscii(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) >= asciiEnd) return false
  return true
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
 * `complete` marks the rows whose key is their whole order: texts that end within the key and
 * hold no unit of a higher rank, so that equal keys mean texts the collator finds equal.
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

/** Rows keyed between two yields to the page while keys are made ahead of a sort. */
export const textKeyStepRows = 50_000

/**
 * Makes the text keys of a column ahead of its sort, yielding to the page between steps so that
 * input runs and a superseded run stops within one step; only finished keys are kept.
 */
export async function prepareTextKeys(values: ArrayLike<ColumnValue>, isStale: () => boolean): Promise<void> {
  if (knownTextKeys(values) !== undefined) return
  const model = asciiCollation()
  if (model === null) return
  const steps = textKeySteps(model, values)
  for (let step = steps.next(); ; step = steps.next()) {
    if (step.done) {
      keysOfList.set(values, step.value)
      return
    }
    await yieldToEventLoop()
    if (isStale()) return
  }
}

/** A pattern of the texts made only of weighted units of rank 0, whose shape needs no loop. */
function plainTextPattern(model: AsciiCollation): RegExp {
  let units = ''
  for (let unit = 0; unit < asciiEnd; unit++) {
    if (model.primary[unit] !== 0 && model.tertiary[unit] === 0) units += `\\x${unit.toString(16).padStart(2, '0')}`
  }
  return new RegExp(`^[${units}]*$`)
}

/** Makes the keys in passes over the rows, pausing (a bare `yield`) after every `textKeyStepRows` rows. */
function* textKeySteps(model: AsciiCollation, values: ArrayLike<ColumnValue>): Generator<void, TextKeys | null> {
  const { primary, base } = model
  const n = values.length
  const keys = new Float64Array(n)
  const complete = new Uint8Array(n)
  // Per ASCII text, its count of weighted units and whether it holds a unit of a higher rank;
  // a native pattern test answers for most texts faster than a loop over their units.
  const shapes = new Int32Array(n).fill(-1)
  const plain = plainTextPattern(model)
  const shared = new Uint8Array(maxSharedPrefix)
  let sharedLength = -1
  for (let r = 0; r < n; r++) {
    if (r % textKeyStepRows === textKeyStepRows - 1) yield
    const value = values[r]
    if (typeof value !== 'string') continue
    const shape = plain.test(value) ? value.length * 2 : asciiShape(model, value)
    if (shape === -1) continue
    shapes[r] = shape
    if (sharedLength === -1) {
      sharedLength = 0
      for (let k = 0; k < value.length && sharedLength < maxSharedPrefix; k++) {
        const unitClass = primary[value.charCodeAt(k)]
        if (unitClass !== 0) shared[sharedLength++] = unitClass
      }
    } else if (sharedLength > 0) {
      let matched = 0
      for (let k = 0; k < value.length && matched < sharedLength; k++) {
        const unitClass = primary[value.charCodeAt(k)]
        if (unitClass === 0) continue
        if (unitClass !== shared[matched]) break
        matched++
      }
      sharedLength = matched
    }
  }
  if (sharedLength === -1) return null
  let keyUnits = 0
  while (base ** (keyUnits + 1) <= Number.MAX_SAFE_INTEGER) keyUnits++
  const keyEnd = sharedLength + keyUnits
  for (let r = 0; r < n; r++) {
    if (r % textKeyStepRows === textKeyStepRows - 1) yield
    const shape = shapes[r]
    const value = values[r]
    if (shape === -1) {
      keys[r] = value === null || value === undefined ? Infinity : NaN
      complete[r] = 1
      continue
    }
    const text = value as string
    let key = 0
    let weighted = 0
    for (let i = 0; i < text.length && weighted < keyEnd; i++) {
      const unitClass = primary[text.charCodeAt(i)]
      if (unitClass === 0) continue
      if (weighted >= sharedLength) key = key * base + unitClass
      weighted++
    }
    for (; weighted < keyEnd; weighted++) key *= base
    keys[r] = key
    complete[r] = shape >> 1 <= keyEnd && (shape & 1) === 0 ? 1 : 0
  }
  return { keys, complete }
}

/** Twice the count of weighted units, plus 1 where a unit of a higher rank occurs; -1 for a text that is not ASCII. */
function asciiShape(model: AsciiCollation, text: string): number {
  let weighted = 0
  let ranked = 0
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i)
    if (unit >= asciiEnd) return -1
    if (model.primary[unit] !== 0) weighted++
    ranked |= model.tertiary[unit]
  }
  return weighted * 2 + (ranked !== 0 ? 1 : 0)
}
