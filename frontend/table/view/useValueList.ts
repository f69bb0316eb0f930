import { useCallback, useEffect, useRef, useState } from 'react'
import type { FilterCondition, ValueChoices } from '../index.js'
import { allTicked, initialTicks, noneTicked, type Ticks, withTick } from './valueFilter.js'

export interface ValueList {
  /** The column's value choices once loaded, else null. */
  choices: ValueChoices | null
  /** Which values are ticked, by identity text. */
  ticks: Ticks
  loading: boolean
  tick: (text: string, ticked: boolean) => void
  selectAll: () => void
  selectNone: () => void
}

/**
 * The value list of one opening of the column menu: fetched once, after the first render that
 * wants it. A list that fails to come stays loading; one that comes after the menu has gone
 * finds no state to land in and is dropped.
 */
export function useValueList(
  wanted: boolean,
  loadUniqueValues: () => Promise<ValueChoices>,
  activeFilter: FilterCondition | undefined,
): ValueList {
  const [choices, setChoices] = useState<ValueChoices | null>(null)
  const [ticks, setTicks] = useState<Ticks>(allTicked)
  const [loading, setLoading] = useState(false)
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
      () => undefined,
    )
  }, [wanted, loadUniqueValues, activeFilter])

  const tick = useCallback((text: string, ticked: boolean) => setTicks((current) => withTick(current, text, ticked)), [])
  const selectAll = useCallback(() => setTicks(allTicked), [])
  const selectNone = useCallback(() => setTicks(noneTicked), [])

  return { choices, ticks, loading, tick, selectAll, selectNone }
}
