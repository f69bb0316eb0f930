import { cursorOver } from '../frontend/parquet/cursor.js'
import { readThriftStruct, type ThriftRecord } from '../frontend/parquet/thrift.js'

export interface RawSchemaElement {
  name: string
  /** The field id of the logical-type union's member (16 for VARIANT, 15 for FLOAT16, …), absent without one. */
  logicalTypeMember?: number
}

/** The schema elements as the footer stores them, decoded without the reader's metadata layer. */
export function footerSchema(file: Uint8Array): RawSchemaElement[] {
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength)
  const length = view.getUint32(file.byteLength - 8, true)
  const metadata = readThriftStruct(cursorOver(file.subarray(file.byteLength - 8 - length, file.byteLength - 8)))
  const decoder = new TextDecoder()
  return (metadata.field_2 as ThriftRecord[]).map((element) => {
    const union = element.field_10 as ThriftRecord | undefined
    const member = union && Object.keys(union)[0]
    return {
      name: decoder.decode(element.field_4 as Uint8Array),
      logicalTypeMember: member ? Number(member.slice('field_'.length)) : undefined,
    }
  })
}
