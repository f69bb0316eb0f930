// What bench/fuzzReader.ts and its workers share: the setup of a worker, the cells of its slot in
// the shared status memory, and the messages it sends.

export interface WorkerSetup {
  paths: string[]
  worker: number
  runSeed: number
  /** The case number to start at: after a worker is ended, its successor goes on past the case that ended it. */
  firstCase: number
  status: SharedArrayBuffer
}

/** Each worker's cells (doubles) in the status memory, at worker × `width`. */
export const slot = { caseNumber: 0, startedAt: 1, done: 2, rows: 3, errors: 4, width: 5 }

export type FailureKind = 'hang' | 'crash or out of memory' | 'non-Error throw' | 'rows without magic' | 'unhandled rejection'
  /** The read of rows and the whole-column read of the same rows end apart. */
  | 'columns read where rows fail' | 'rows read where columns fail' | 'cells differ'
  /** Not a failure of the run: an Error, but the engine's (a TypeError deep in a decoder) rather than the reader's own. */
  | 'engine error'

export interface FuzzFailure {
  kind: FailureKind
  worker: number
  caseNumber: number
  detail: string
}

export type FuzzMessage =
  | { type: 'failure', failure: FuzzFailure }
  | { type: 'messages', counts: [string, number][] }
