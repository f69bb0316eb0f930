import { type FileMetaData, schemaRoot } from '../../parquet/index.js'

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
  for (const group of metadata.row_groups) {
    offset += Number(group.num_rows ?? 0n)
    rowGroupOffsets.push(offset)
  }
  const summary: MetadataSummary = {
    rowCount: Number(metadata.num_rows ?? 0n),
    columns,
    rowGroups: metadata.row_groups.length,
    rowGroupOffsets,
  }
  if (metadata.created_by !== undefined) summary.createdBy = metadata.created_by
  return summary
}
