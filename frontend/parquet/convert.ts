import type { ColumnValue } from './columnValue.js'
import { decimalFromBytes, scaleDecimal } from './decimal.js'
import type { DecodedValues } from './encodings.js'
import { halfFloatFromBytes } from './halfFloat.js'
import { int96ToNanos } from './int96.js'
import type { ValueParsers } from './parsers.js'
import type { SchemaNode } from './schema.js'
import type { SchemaElement } from './types.js'

/** What conversion reads of a chunk's read context. */
export interface ConvertContext {
  element: SchemaElement
  schemaPath: SchemaNode[]
  parsers: ValueParsers
  /** BYTE_ARRAY without annotation read as text; absent means true. */
  utf8?: boolean
}

/** A page's values, decoded or converted: typed arrays stay typed where the conversion allows it. */
export type ConvertedValues = DecodedValues | ArrayLike<ColumnValue>

const twoTo32 = 4_294_967_296

// Not fatal: malformed sequences become U+FFFD; a leading byte-order mark is dropped.
const utf8Decoder = new TextDecoder('utf-8')

/** The page's values as cell values, by the first rule of the column's annotations that applies. */
export function convertValues(values: ConvertedValues, context: ConvertContext): ConvertedValues {
  const { element, schemaPath, parsers } = context
  const physical = element.type
  const converted = element.converted_type
  const logical = element.logical_type
  const logicalType = logical?.type
  const count = values.length

  // Inside a Variant, unannotated byte arrays are encoded parts or binary values for the Variant
  // decoder; an annotated typed_value leaf (text, a decimal) converts like any other column.
  if (physical === 'BYTE_ARRAY' && converted === undefined && logical === undefined
    && schemaPath.some((node) => node.element.logical_type?.type === 'VARIANT')) {
    return values
  }
  if (converted === 'DECIMAL') {
    const scale = element.scale ?? 0
    const output = new Float64Array(count)
    for (let i = 0; i < count; i++) {
      const value = values[i]
      output[i] = scaleDecimal(value instanceof Uint8Array ? decimalFromBytes(value) : Number(value), scale)
    }
    return output
  }
  if (physical === 'INT96' && converted === undefined) {
    return mapEach(values, (value) => parsers.timestampFromNanoseconds(int96ToNanos(value as bigint)))
  }
  if (converted === 'DATE') {
    const output: ColumnValue[] = new Array(count)
    for (let i = 0; i < count; i++) output[i] = parsers.dateFromDays(values[i] as number)
    return output
  }
  if (converted === 'TIMESTAMP_MILLIS') return timestamps(values, parsers, 'MILLIS')
  if (converted === 'TIMESTAMP_MICROS') return timestamps(values, parsers, 'MICROS')
  if (converted === 'JSON') {
    return mapEach(values, (value) => JSON.parse(utf8Decoder.decode(value as Uint8Array)) as ColumnValue)
  }
  if (converted === 'BSON') throw new Error('parquet bson not supported')
  if (converted === 'INTERVAL') throw new Error('parquet interval not supported')
  if (logicalType === 'GEOMETRY') return mapEach(values, (value) => parsers.geometryFromBytes(value as Uint8Array))
  if (logicalType === 'GEOGRAPHY') return mapEach(values, (value) => parsers.geographyFromBytes(value as Uint8Array))
  if (converted === 'UTF8' || logicalType === 'STRING' || (context.utf8 !== false && physical === 'BYTE_ARRAY')) {
    return texts(values, parsers)
  }
  if (converted === 'UINT_64' || (logical?.type === 'INTEGER' && logical.bitWidth === 64 && logical.isSigned === false)) {
    if (values instanceof BigInt64Array) return new BigUint64Array(values.buffer, values.byteOffset, count)
    return mapEach(values, (value) => BigInt.asUintN(64, BigInt(value as bigint)))
  }
  if (converted === 'UINT_32' || (logical?.type === 'INTEGER' && logical.bitWidth === 32 && logical.isSigned === false)) {
    if (values instanceof Int32Array) return new Uint32Array(values.buffer, values.byteOffset, count)
    return mapEach(values, (value) => {
      const number = Number(value)
      return number < 0 ? number + twoTo32 : number
    })
  }
  if (logicalType === 'FLOAT16') return mapEach(values, (value) => halfFloatFromBytes(value as Uint8Array))
  if (logical?.type === 'TIMESTAMP') {
    return timestamps(values, parsers, logical.unit)
  }
  return values
}

/**
 * A data page's values through the chunk's dictionary when the page is dictionary-encoded (an
 * index beyond the dictionary gives absent); any other page is converted by `convertValues`.
 */
export function mapThroughDictionary(
  values: ConvertedValues,
  dictionary: ArrayLike<ColumnValue> | undefined,
  encoding: string | undefined,
  context: ConvertContext,
): ConvertedValues {
  if (dictionary && encoding?.endsWith('_DICTIONARY')) {
    const count = values.length
    const output: ColumnValue[] = new Array(count)
    for (let i = 0; i < count; i++) output[i] = dictionary[values[i] as number]
    return output
  }
  return convertValues(values, context)
}

function texts(values: ConvertedValues, parsers: ValueParsers): ColumnValue[] {
  const count = values.length
  const output: ColumnValue[] = new Array(count)
  const { stringFromBytes } = parsers
  for (let i = 0; i < count; i++) output[i] = stringFromBytes(values[i] as Uint8Array)
  return output
}

function timestamps(values: ConvertedValues, parsers: ValueParsers, unit: string): ColumnValue[] {
  const count = values.length
  const output: ColumnValue[] = new Array(count)
  if (unit === 'MICROS') {
    for (let i = 0; i < count; i++) output[i] = parsers.timestampFromMicroseconds(BigInt(values[i] as bigint))
  } else if (unit === 'NANOS') {
    for (let i = 0; i < count; i++) output[i] = parsers.timestampFromNanoseconds(BigInt(values[i] as bigint))
  } else {
    for (let i = 0; i < count; i++) output[i] = parsers.timestampFromMilliseconds(values[i] as bigint)
  }
  return output
}

// One callback per page, not per value: the loop itself stays on plain indices.
function mapEach(values: ConvertedValues, convert: (value: ColumnValue) => ColumnValue): ColumnValue[] {
  const count = values.length
  const output: ColumnValue[] = new Array(count)
  for (let i = 0; i < count; i++) output[i] = convert(values[i])
  return output
}
