import type { ThriftRecord, ThriftValue } from './thrift.js'

// A decoded wire value is trusted only in the form its field is meant to have: any other form
// (a hostile or broken writer) reads as absent rather than leaking a wrong type downstream.

export function asNumber(value: ThriftValue | undefined): number | undefined {
  if (typeof value === 'number') return value
  return typeof value === 'bigint' ? Number(value) : undefined
}

export function asBigint(value: ThriftValue | undefined): bigint | undefined {
  if (typeof value === 'bigint') return value
  return typeof value === 'number' && Number.isInteger(value) ? BigInt(value) : undefined
}

export function asBoolean(value: ThriftValue | undefined): boolean | undefined {
  return typeof value === 'boolean' ? value : undefined
}

export function asBytes(value: ThriftValue | undefined): Uint8Array | undefined {
  return value instanceof Uint8Array ? value : undefined
}

export function asRecord(value: ThriftValue | undefined): ThriftRecord | undefined {
  return typeof value === 'object' && !Array.isArray(value) && !(value instanceof Uint8Array) ? value : undefined
}

export function asList(value: ThriftValue | undefined): ThriftValue[] | undefined {
  return Array.isArray(value) ? value : undefined
}

/** Sets `key` only when there is a value, so a field absent on the wire is absent in the record. */
export function put<T extends object, K extends keyof T>(target: T, key: K, value: T[K] | undefined): void {
  if (value !== undefined) target[key] = value
}
