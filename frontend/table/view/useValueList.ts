import { useCallback, useEffect, useRef, useState } from 'react'
import { type ColumnValue, type FilterCondition, plainText } from '../index.js'
import { initialSelection } from './valueFilter.js'

export interface ValueList {
  /** The column's values once loaded, else null. */
  values: ColumnValue[] | null
  /** The plain texts of the ticked values. */
  selection: ReadonlySet<string>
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
  loadUniqueValues: () => Promise<ColumnValue[]>,
  activeFilter: FilterCondition | undefined,
): ValueList {
  const [values, setValues] = useState<ColumnValue[] | null>(null)
  const [selection, setSelection] = useState<ReadonlySet<string>>(() => new Set())
  const [loading, setLoading] = useState(false)
  // Guards against a second fetch from the same opening, as a repeated effect would start one.
  const requested = useRef(false)

  useEffect(() => {
    if (!wanted || requested.current) return
    requested.current = true
    setLoading(true)
    loadUniqueValues().then(
      (list) => {
        setValues(list)
        setSelection(initialSelection(list, activeFilter))
        setLoading(false)
      },
      () => undefined,
    )
  }, [wanted, loadUniqueValues, activeFilter])

  const tick = useCallback((text: string, ticked: boolean) => {
    setSelection((current) => {
      const next = new Set(current)
      if (ticked) next.add(text)
      else next.delete(text)
      return next
    })
  }, [])
  const selectAll = useCallback(() => setSelection(new Set((values ?? []).map(plainText))), [values])
  const selectNone = useCallback(() => setSelection(new Set()), [])

  return { values, selection, loading, tick, selectAll, selectNone }
}
