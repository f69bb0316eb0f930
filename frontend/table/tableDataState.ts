import {
  type AsyncBuffer,
  blobByteSource,
  bufferByteSource,
  failureText,
  loadMetadataSummary,
  type MetadataSummary,
  readWholeColumns,
} from './access/index.js'
import { blocksOfPositions, blocksOfRange, createBlockLoads } from './rows/index.js'
import {
  collectValueChoices,
  type ColumnCache,
  emptyPipeline,
  type FilterCondition,
  filterOf,
  type GroupColumn,
  type GroupEntry,
  isEmptyPipeline,
  runPipeline,
  sortDirectionOf,
  type SortKey,
  sortPriorityOf,
  type TablePipeline,
  toggleGroupColumn,
  toggleSortKey,
  type ValueChoices,
  withFilter,
  withFilters,
  withGroups,
  withoutFilter,
  withSorts,
} from './pipeline/index.js'
import type { TableData, TableDataInputs } from './tableData.js'

// The table data state without React: the private fields, the source step, the pipeline step,
// the operations; block loads are `blockLoads.ts`. `useTableData` holds one and ties its two steps to updates;
// the benchmark drives one directly.

/** The source status, always replaced whole. */
interface SourceStatus {
  metadata: MetadataSummary | null
  /** The byte source whose summary is published. */
  source: AsyncBuffer | null
  loading: boolean
  error: string | null
  totalRows: number
}

/** The state whose change makes the table view update. */
export interface PublishedState {
  status: SourceStatus
  pipeline: TablePipeline
  computing: boolean
  /** File rows in display order, or null while rows go in file order. */
  view: readonly number[] | null
  groups: readonly GroupEntry[]
  renderTick: number
  /** Why the last pipeline run failed, until the pipeline is next edited. */
  runError: string | null
}

export const initialPublishedState: PublishedState = {
  status: { metadata: null, source: null, loading: false, error: null, totalRows: 0 },
  pipeline: emptyPipeline(),
  computing: false,
  view: null,
  groups: [],
  renderTick: 0,
  runError: null,
}

/** A change of the published state, applied to the latest state. */
export type PublishedChange = (state: PublishedState) => PublishedState

/** How a pipeline run ended. */
export type RunOutcome = 'published' | 'stale' | 'failed'

/** The operations of `TableData`, each one stable for the life of the state. */
type TableDataOperations = Omit<
  TableData,
  | 'metadata' | 'loading' | 'error' | 'totalRows' | 'pipeline' | 'computing' | 'filteredRowCount' | 'groups' | 'renderTick'
  | 'runError'
>

interface TableDataState {
  operations: TableDataOperations
  /** The source step; gives the function that finishes it (new inputs or teardown). */
  openSource: (inputs: TableDataInputs) => () => void
  /** The pipeline step; gives the started run, if it started one. */
  pipelineStep: () => Promise<RunOutcome> | undefined
  /** Copies the caller's columns (at every update). */
  setColumns: (columns: readonly string[] | null | undefined) => void
}

const openingStatus: SourceStatus = { metadata: null, source: null, loading: true, error: null, totalRows: 0 }
const closedStatus: SourceStatus = { metadata: null, source: null, loading: false, error: null, totalRows: 0 }

/** The byte source of the inputs: `source` wins, then `data`, then `file`; a URL opens as no input. */
function chooseByteSource({ source, data, file }: TableDataInputs): AsyncBuffer | undefined {
  if (source) return source
  if (data) return bufferByteSource(data)
  if (file) return blobByteSource(file)
  return undefined
}

/** Whether two caller's column lists name the same columns in the same order; none equals none only. */
function sameColumns(a: readonly string[] | undefined, b: readonly string[] | undefined): boolean {
  if (a === b) return true
  if (a === undefined || b === undefined || a.length !== b.length) return false
  return a.every((name, k) => name === b[k])
}

const noChoices = (): ValueChoices => ({ values: [], distinct: [], column: [] })

const tick: PublishedChange = (state) => ({ ...state, renderTick: state.renderTick + 1 })

const viewDropped: PublishedChange = (state) => ({ ...state, view: null, groups: [], computing: false })

/** The record the table view gets: the operations and the published state. */
export function tableDataOf(operations: TableDataOperations, state: PublishedState): TableData {
  const { status } = state
  return {
    ...operations,
    metadata: status.metadata,
    loading: status.loading,
    error: status.error,
    totalRows: status.totalRows,
    pipeline: state.pipeline,
    computing: state.computing,
    filteredRowCount: state.view === null ? status.totalRows : state.view.length,
    groups: state.groups,
    renderTick: state.renderTick,
    runError: state.runError,
  }
}

export function createTableDataState(publish: (change: PublishedChange) => void, clock: () => number = Date.now): TableDataState {
  let currentSource: AsyncBuffer | null = null
  let currentSummary: MetadataSummary | null = null
  let currentView: readonly number[] | null = null
  let generation = 0
  let mounted = false
  let finishLiveStep: (() => void) | null = null
  let columns: readonly string[] | undefined
  let pipeline = emptyPipeline()
  // The pipeline whose result is in force, so that a failed run can go back to it.
  let appliedPipeline: TablePipeline | null = null
  // Set the moment a run starts, so that requests before the next update start nothing.
  let computing = false
  let columnCache: ColumnCache = new Map()
  let valueLists = new Map<string, ValueChoices>()
  const blocks = createBlockLoads({
    source: () => currentSource,
    summary: () => currentSummary,
    view: () => currentView,
    generation: () => generation,
    mounted: () => mounted,
    columns: () => columns,
    stored: () => publish(tick),
    clock,
  })

  /**
   * Drops the view: pending work goes stale and no run computes. Stored rows go with it when they
   * were in view order; they are read again in file order.
   */
  function dropView(): PublishedChange {
    const hadView = currentView !== null
    currentView = null
    generation++
    computing = false
    if (hadView) blocks.clear()
    return viewDropped
  }

  /** Drops the pipeline, the view and everything computed from the current input. */
  function dropPipeline(): PublishedChange {
    blocks.clear()
    columnCache = new Map()
    valueLists = new Map()
    const empty = emptyPipeline()
    pipeline = empty
    appliedPipeline = null
    const dropped = dropView()
    return (state) => ({ ...dropped(state), pipeline: empty, runError: null })
  }

  function openSource(inputs: TableDataInputs): () => void {
    finishLiveStep?.()
    const step = { cancelled: false }
    mounted = true
    currentSource = null
    currentSummary = null
    const dropped = dropPipeline()
    publish((state) => ({ ...dropped(state), status: openingStatus }))
    const open = async () => {
      try {
        const source = chooseByteSource(inputs)
        if (source === undefined) {
          publish((state) => ({ ...state, status: closedStatus }))
          return
        }
        if (step.cancelled) return
        currentSource = source
        const summary = await loadMetadataSummary(source)
        if (step.cancelled) return
        currentSummary = summary
        const status: SourceStatus = { metadata: summary, source, loading: false, error: null, totalRows: summary.rowCount }
        publish((state) => ({ ...state, status }))
      } catch (failure) {
        if (step.cancelled) return
        const status: SourceStatus = { ...closedStatus, error: failureText(failure) }
        publish((state) => ({ ...state, status }))
      }
    }
    void open()
    const finish = () => {
      if (step.cancelled) return
      step.cancelled = true
      mounted = false
      if (finishLiveStep === finish) finishLiveStep = null
    }
    finishLiveStep = finish
    return finish
  }

  function pipelineStep(): Promise<RunOutcome> | undefined {
    const source = currentSource
    const summary = currentSummary
    const rowCount = summary?.rowCount ?? 0
    if (source === null || summary === null || rowCount === 0) {
      publish(dropView())
      return undefined
    }
    const ran = pipeline
    // A failed run went back to the pipeline in force: its view and groups stand as they are.
    if (ran === appliedPipeline) return undefined
    if (isEmptyPipeline(ran)) {
      appliedPipeline = ran
      const dropped = dropView()
      publish((state) => tick(dropped(state)))
      return undefined
    }
    const run = ++generation
    const isStale = () => generation !== run
    blocks.clear()
    computing = true
    publish((state) => ({ ...state, computing: true, renderTick: state.renderTick + 1 }))
    const cache = columnCache
    const finish = async (): Promise<RunOutcome> => {
      let outcome: RunOutcome = 'stale'
      try {
        const result = await runPipeline({ source, rowCount, pipeline: ran, columnCache: cache, isStale })
        if (result !== undefined && !isStale()) {
          appliedPipeline = ran
          currentView = result.view
          const { view, groups } = result
          publish((state) => ({ ...state, view, groups, renderTick: state.renderTick + 1 }))
          outcome = 'published'
        }
      } catch (failure) {
        if (!isStale()) {
          // The previous view stays, and so does the pipeline it was made by, so that the header
          // claims no order the rows lack; the rows cleared at the start are read again at once.
          outcome = 'failed'
          const back = appliedPipeline ?? emptyPipeline()
          pipeline = back
          const runError = failureText(failure)
          computing = false
          publish((state) => ({ ...state, pipeline: back, computing: false, runError, renderTick: state.renderTick + 1 }))
          return outcome
        }
      }
      if (!isStale()) {
        computing = false
        publish((state) => ({ ...state, computing: false }))
      }
      return outcome
    }
    return finish()
  }

  /** The display positions there are: the view's, else the file's rows. */
  const positionCount = () => currentView?.length ?? currentSummary?.rowCount ?? 0

  function editPipeline(edit: (latest: TablePipeline) => TablePipeline) {
    const next = edit(pipeline)
    pipeline = next
    publish((state) => ({ ...state, pipeline: next, runError: null }))
  }

  async function getValueChoices(column: string): Promise<ValueChoices> {
    const known = valueLists.get(column)
    if (known !== undefined) return known
    const source = currentSource
    if (source === null) return noChoices()
    let values = columnCache.get(column)
    if (values === undefined) {
      const read = await readWholeColumns(source, [column])
      if (source !== currentSource || !mounted) return noChoices()
      values = read.get(column) ?? []
      columnCache.set(column, values)
    }
    const choices = await collectValueChoices(values)
    // The pass yields: another input may have been taken meanwhile.
    if (source !== currentSource) return noChoices()
    valueLists.set(column, choices)
    return choices
  }

  const operations: TableDataOperations = {
    getRow: blocks.getRow,
    getRowFailure: blocks.getRowFailure,
    holdsColumn: blocks.holdsColumn,
    ensureRange(start, end) {
      if (computing) return
      for (const b of blocksOfRange(start, end, positionCount())) void blocks.load(b)
    },
    ensureIndices(positions) {
      if (computing) return
      for (const b of blocksOfPositions(positions, positionCount())) void blocks.load(b)
    },
    ensureColumns: blocks.showColumns,
    toggleSort: (column) => editPipeline((latest) => toggleSortKey(latest, column)),
    setSort: (sorts: readonly SortKey[]) => editPipeline((latest) => withSorts(latest, sorts)),
    clearSort: () => editPipeline((latest) => withSorts(latest, [])),
    getSortDirection: (column) => sortDirectionOf(pipeline, column),
    getSortPriority: (column) => sortPriorityOf(pipeline, column),
    setFilter: (condition: FilterCondition) => editPipeline((latest) => withFilter(latest, condition)),
    removeFilter: (column) => editPipeline((latest) => withoutFilter(latest, column)),
    clearFilters: () => editPipeline((latest) => withFilters(latest, [])),
    getFilter: (column) => filterOf(pipeline, column),
    getUniqueValues: async (column) => (await getValueChoices(column)).values,
    getValueChoices,
    setGroups: (groups: readonly GroupColumn[]) => editPipeline((latest) => withGroups(latest, groups)),
    toggleGroup: (column) => editPipeline((latest) => toggleGroupColumn(latest, column)),
    clearGroups: () => editPipeline((latest) => withGroups(latest, [])),
    toggleGroupExpanded(index) {
      publish((state) => {
        if (!Number.isInteger(index) || index < 0 || index >= state.groups.length) return state
        const groups = state.groups.slice()
        groups[index] = { ...groups[index], expanded: !groups[index].expanded }
        return { ...state, groups }
      })
    },
    resetAll() {
      const dropped = dropPipeline()
      publish((state) => tick(dropped(state)))
    },
  }

  return {
    operations,
    openSource,
    pipelineStep,
    setColumns(next) {
      const list = next ?? undefined
      if (sameColumns(list, columns)) return
      columns = list
      // Stored rows hold slabs of the old list's places: with another list they are read again.
      blocks.clear()
      if (currentSource !== null) publish(tick)
    },
  }
}
