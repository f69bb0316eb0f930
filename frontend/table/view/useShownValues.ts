import { useEffect, useMemo, useState } from 'react'
import type { ValueChoices } from '../index.js'
import { searchRows, type ShownValues, shownValues } from './valueFilter.js'

interface Walked {
  search: string
  shown: ShownValues
}

/**
 * The values the list shows for a search. Where the search walks the column's rows it runs in
 * steps, a newer search making the older one stale; the last results stay shown meanwhile.
 */
export function useShownValues(choices: ValueChoices | null, search: string): { shown: ShownValues | null; searching: boolean } {
  const immediate = useMemo(() => (choices === null ? null : shownValues(choices, search)), [choices, search])
  const walks = choices !== null && immediate === null
  const [walked, setWalked] = useState<Walked | null>(null)

  useEffect(() => {
    if (!walks || choices === null) return
    let stale = false
    const nothing: ShownValues = { values: [], more: false }
    void searchRows(choices, search, () => stale).then(
      (shown) => {
        if (shown !== undefined && !stale) setWalked({ search, shown })
      },
      // A search that fails finds nothing, rather than searching for good.
      () => {
        if (!stale) setWalked({ search, shown: nothing })
      },
    )
    return () => {
      stale = true
    }
  }, [walks, choices, search])

  if (!walks) return { shown: immediate, searching: false }
  return { shown: walked?.shown ?? null, searching: walked?.search !== search }
}
