import { useCallback, useEffect, useRef, useState } from 'react'
import { type FilterCondition, failureText, type ValueChoices, type ValueIdentity } from '../index.js'
import { allTicked, initialTicks, noneTicked, type Ticks, withTick } from './valueFilter.js'

export interface ValueList {
  /** The column's value choices once loaded, else null. */
  choices: ValueChoices | null
  /** Which values are ticked, by identity. */
  ticks: Ticks
  loading: boolean
  /** Why the list could not be made, once it failed; else null. */
  error: string | null
  tick: (identity: ValueIdentity, ticked: boolean) => void
  selectAll: () => void
  selectNone: () => void
}

/**
 * The value list of one opening of the column menu: fetched once, after the first render that
 * wants it. A list that fails to come tells why, rather than loading for good (the next opening
 * asks again); one that comes after the menu has gone finds no state to land in and is dropped.
 */
export function useValueList(
  wanted: boolean,
  loadUniqueValues: () => Promise<ValueChoices>,
  activeFilter: FilterCondition | undefined,
): ValueList {
  const [choices, setChoices] = useState<ValueChoices | null>(null)
  const [ticks, setTicks] = useState<Ticks>(allTicked)
  const [loading, setLoading] = useState(false)
  const [error, setError] = useState<string | null>(null)
  // Guards against a second fetch from the same opening, as a repeated effect would start one.
  const requested = useRef(false)

  useEffect(() => {
    if (!wanted || requested.current) return
    requested.current = true
    setLoading(true)
    loadUniqueValues().then(
      (loaded) => {
        setChoices(loaded)
        setTicks(initialTicks(activeFilter))
        setLoading(false)
      },
      (failure: unknown) => {
        setError(failureText(failure))
        setLoading(false)
      },
    )
  }, [wanted, loadUniqueValues, activeFilter])

  const tick = useCallback(
    (identity: ValueIdentity, ticked: boolean) => setTicks((current) => withTick(current, identity, ticked)),
    [],
  )
  const selectAll = useCallback(() => setTicks(allTicked), [])
  const selectNone = useCallback(() => setTicks(noneTicked), [])

  return { choices, ticks, loading, error, tick, selectAll, selectNone }
}
