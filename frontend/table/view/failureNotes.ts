import { failureTexts, type ReadFailure } from '../index.js'

/**
 * What the grid tells of failures: the last run's failure, then the distinct failures of the rows
 * at the given view positions (the rows in view), each text once.
 */
export function failureNotes(
  runError: string | null,
  positions: Iterable<number>,
  getRowFailure: (position: number) => ReadFailure | undefined,
): string[] {
  const notes = new Set<string>()
  if (runError !== null) notes.add(runError)
  const seen = new Set<ReadFailure>()
  for (const position of positions) {
    const failure = getRowFailure(position)
    if (failure === undefined || seen.has(failure)) continue
    seen.add(failure)
    for (const text of failureTexts(failure)) notes.add(text)
  }
  return [...notes]
}

/** The positions start to end − 1. */
export function* positionsIn(start: number, end: number): Generator<number> {
  for (let v = start; v < end; v++) yield v
}
