import { cursorOver } from '../frontend/parquet/cursor.js'
import { readThriftStruct, type ThriftRecord } from '../frontend/parquet/thrift.js'

export interface RawSchemaElement {
  name: string
  /** The field id of the logical-type union's member (16 for VARIANT, 15 for FLOAT16, …), absent without one. */
  logicalTypeMember?: number
}

// Decoded with the bare compact-protocol reader, not the reader's metadata layer, so fixture
// checks do not trust the code under test.
function footerStruct(file: Uint8Array): ThriftRecord {
  const view = new DataView(file.buffer, file.byteOffset, file.byteLength)
  const length = view.getUint32(file.byteLength - 8, true)
  return readThriftStruct(cursorOver(file.subarray(file.byteLength - 8 - length, file.byteLength - 8)))
}

/** The number of sorting-column entries of each row group. */
export function footerSortingColumns(file: Uint8Array): number[] {
  const rowGroups = (footerStruct(file).field_4 ?? []) as ThriftRecord[]
  return rowGroups.map((rowGroup) => ((rowGroup.field_4 ?? []) as ThriftRecord[]).length)
}

/** The schema elements as the footer stores them. */
export function footerSchema(file: Uint8Array): RawSchemaElement[] {
  const metadata = footerStruct(file)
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
