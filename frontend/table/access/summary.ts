import { type FileMetaData, rowGroupRows, schemaRoot } from '../../parquet/index.js'

export interface ColumnDescriptor {
  name: string
  /** The physical type, or "UNKNOWN" for a group column (struct, list or map). */
  type: string
  /** False only for a "REQUIRED" column. */
  nullable: boolean
}

/** What the table, the toolbar and the table data need to know of a file. */
export interface MetadataSummary {
  rowCount: number
  /** The top-level columns, in schema order. */
  columns: ColumnDescriptor[]
  rowGroups: number
  /** 0, then the first file row after each row group: `rowGroups` + 1 entries. */
  rowGroupOffsets: number[]
  createdBy?: string
}

export function summarizeMetadata(metadata: FileMetaData): MetadataSummary {
  const columns: ColumnDescriptor[] = []
  for (const child of schemaRoot(metadata).children) {
    const { element } = child
    columns.push({
      name: element.name ?? '',
      type: element.type ?? 'UNKNOWN',
      nullable: element.repetition_type !== 'REQUIRED',
    })
  }
  const rowGroupOffsets = [0]
  let offset = 0
  for (const [index, group] of metadata.row_groups.entries()) {
    offset += rowGroupRows(group, index, offset)
    rowGroupOffsets.push(offset)
  }
  const summary: MetadataSummary = {
    // The rows the row groups hold, which every read goes by, even where the file's own count
    // says otherwise (some writers leave it 0).
    rowCount: offset,
    columns,
    rowGroups: metadata.row_groups.length,
    rowGroupOffsets,
  }
  if (metadata.created_by !== undefined) summary.createdBy = metadata.created_by
  return summary
}
