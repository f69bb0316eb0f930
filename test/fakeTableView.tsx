// A stand-in for the grid in the shell's tests: it shows which input it was given and reports the
// summary that the test arranged for that input, when the test lets it arrive.
import { type CSSProperties, useEffect } from 'react'
import type { AsyncBuffer } from '../frontend/parquet/index.js'
import type { MetadataSummary } from '../frontend/table/index.js'

type TableOutcome = MetadataSummary | Promise<MetadataSummary>

interface FakeTableViewProps {
  file?: Blob
  data?: ArrayBuffer
  url?: string
  source?: AsyncBuffer
  columns?: readonly string[]
  onMetadataLoad?: (summary: MetadataSummary) => void
  className?: string
  style?: CSSProperties
}

/** Outcomes by input object; inputs without one get `fallbackOutcome.current`. */
export const tableOutcomes = new WeakMap<object, TableOutcome>()
export const fallbackOutcome: { current: TableOutcome | undefined } = { current: undefined }
/** The props of every render, last one last. */
export const tableRenders: FakeTableViewProps[] = []

export function summaryOf(rowCount: number, columnCount: number): MetadataSummary {
  return {
    rowCount,
    columns: Array.from({ length: columnCount }, (_, i) => ({ name: `c${i}`, type: 'INT32', nullable: true })),
    rowGroups: 1,
    rowGroupOffsets: [0, rowCount],
  }
}

export function TableView(props: FakeTableViewProps) {
  tableRenders.push(props)
  const input = props.source ?? props.file
  const outcome = input ? (tableOutcomes.get(input) ?? fallbackOutcome.current) : undefined
  useEffect(() => {
    let current = true
    if (outcome) {
      void Promise.resolve(outcome).then((summary) => current && props.onMetadataLoad?.(summary))
    }
    return () => {
      current = false
    }
  }, [input])
  return (
    <div role="grid" aria-label="table">
      {input ? 'rows' : 'No parquet source provided'}
    </div>
  )
}
