import { useLayoutEffect, useMemo, useState } from 'react'
import type { TableData, TableDataInputs } from './tableData.js'
import { createTableDataState, initialPublishedState, type PublishedState, tableDataOf } from './tableDataState.js'

/**
 * The table's data state for the one component that calls it. Its steps run as layout effects
 * declared here, so after an update they run before any effect that the caller declares after
 * this call, in particular before the caller's requests for rows: the source step when an input
 * changed, then the pipeline step when the published source, summary, row count or pipeline did.
 */
export function useTableData({ file, data, url, columns, source }: TableDataInputs): TableData {
  const [state, setState] = useState<PublishedState>(initialPublishedState)
  const [tableState] = useState(() => createTableDataState((change) => setState(change)))

  useLayoutEffect(() => {
    tableState.setColumns(columns)
  })

  // The cleanup finishes the step: on new inputs and on teardown alike.
  useLayoutEffect(() => tableState.openSource({ file, data, url, source }), [tableState, file, data, url, source])

  const { status, pipeline } = state
  useLayoutEffect(() => {
    void tableState.pipelineStep()
  }, [tableState, status.source, status.metadata, status.totalRows, pipeline])

  return useMemo(() => tableDataOf(tableState.operations, state), [tableState, state])
}
