import { type ReactNode, type RefObject, type SyntheticEvent, useEffect, useRef, useState } from 'react'
import { type FilterCondition, type SortDirection, type ValueChoices, valueIdentity } from '../index.js'
import { menuStyles } from './menuStyles.js'
import { useMenuPlacement } from './useMenuPlacement.js'
import { useValueList, type ValueList } from './useValueList.js'
import { useShownValues } from './useShownValues.js'
import { filterFromTicks, isTicked, partialNote, valueLabel } from './valueFilter.js'

export interface ColumnMenuProps {
  column: string
  /** The requested position in window coordinates (the right click's pointer position). */
  x: number
  y: number
  sortDirection: SortDirection | null
  sortPriority: number | null
  activeFilter: FilterCondition | undefined
  isGrouped: boolean
  onClose: () => void
  onSortAsc: () => void
  onSortDesc: () => void
  onSortClear: () => void
  onFilterSet: (condition: FilterCondition) => void
  onFilterClear: () => void
  onGroupToggle: () => void
  loadUniqueValues: () => Promise<ValueChoices>
}

/**
 * Closes the menu on a mouse press outside it or on Escape, anywhere in the page. The Escape
 * stops there: the menu takes it, so the grid's own Escape does not clear its active cell.
 */
function useDismissal(menuRef: RefObject<HTMLElement | null>, onClose: () => void): void {
  const close = useRef(onClose)
  useEffect(() => {
    close.current = onClose
  })
  useEffect(() => {
    // Capture, so that a handler that stops the event on its way up cannot keep the menu open.
    const onPress = (event: MouseEvent) => {
      const target = event.target
      if (target instanceof Node && menuRef.current?.contains(target)) return
      close.current()
    }
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return
      event.stopPropagation()
      event.preventDefault()
      close.current()
    }
    document.addEventListener('mousedown', onPress, true)
    document.addEventListener('keydown', onKey, true)
    return () => {
      document.removeEventListener('mousedown', onPress, true)
      document.removeEventListener('keydown', onKey, true)
    }
  }, [menuRef])
}

interface MenuItemProps {
  icon: string
  label: string
  active: boolean
  onClick: () => void
  expanded?: boolean
  children?: ReactNode
}

function MenuItem({ icon, label, active, onClick, expanded, children }: MenuItemProps) {
  return (
    <button
      type="button"
      role="menuitem"
      aria-expanded={expanded}
      style={active ? { ...menuStyles.item, ...menuStyles.itemActive } : menuStyles.item}
      onClick={onClick}
    >
      <span style={menuStyles.itemIcon} aria-hidden="true">{icon}</span>
      <span>{label}</span>
      {children}
    </button>
  )
}

function SectionTitle({ title }: { title: string }) {
  return <div style={menuStyles.sectionLabel}>{title}</div>
}

function Divider() {
  return <div role="separator" style={menuStyles.divider} />
}

interface ValueFilterPanelProps {
  list: ValueList
  search: string
  onSearch: (search: string) => void
  onApply: () => void
}

function ValueFilterPanel({ list, search, onSearch, onApply }: ValueFilterPanelProps) {
  const { choices, ticks, loading, error, tick } = list
  const { shown, searching } = useShownValues(choices, search)
  let area: ReactNode = null
  let note: string | null = null
  if (loading) {
    area = <div style={menuStyles.filterLoading}>Loading values...</div>
  } else if (error !== null) {
    area = <div role="alert" style={{ ...menuStyles.filterLoading, ...menuStyles.filterError }}>{error}</div>
  } else if (choices !== null) {
    note = searching ? 'Searching values...' : shown === null ? null : partialNote(choices, search, shown)
  }
  if (!loading && shown !== null) {
    area = shown.values.map((value, index) => {
      const identity = valueIdentity(value)
      return (
        <label key={index} style={menuStyles.filterItem}>
          <input
            type="checkbox"
            style={menuStyles.checkbox}
            checked={isTicked(ticks, identity)}
            onChange={(event) => tick(identity, event.currentTarget.checked)}
          />
          <span style={menuStyles.filterValue}>{valueLabel(value)}</span>
        </label>
      )
    })
  }
  const listStyle = shown !== null && shown.values.length > 0
    ? { ...menuStyles.filterList, ...menuStyles.filterListWithValues }
    : menuStyles.filterList
  return (
    <div style={menuStyles.filterPanel}>
      <input
        type="text"
        placeholder="Search values..."
        style={menuStyles.filterSearch}
        value={search}
        onChange={(event) => onSearch(event.currentTarget.value)}
        autoFocus
      />
      <div style={menuStyles.filterActions}>
        <button type="button" style={menuStyles.linkButton} onClick={list.selectAll}>Select all</button>
        <button type="button" style={menuStyles.linkButton} onClick={list.selectNone}>Select none</button>
      </div>
      {note !== null && <div role="status" style={menuStyles.filterNote}>{note}</div>}
      <div style={listStyle}>{area}</div>
      {/* Without a list there is no filter to apply: the button says so rather than doing nothing. */}
      <button
        type="button"
        style={choices === null ? { ...menuStyles.applyButton, ...menuStyles.applyButtonDisabled } : menuStyles.applyButton}
        disabled={choices === null}
        onClick={onApply}
      >
        Apply filter
      </button>
    </div>
  )
}

/** Keys and right clicks inside the menu are its own, not the grid's around it. */
function keepInside(event: SyntheticEvent) {
  event.stopPropagation()
}

interface PlacedMenuProps {
  menuRef: RefObject<HTMLDivElement | null>
  x: number
  y: number
  children: ReactNode
}

/**
 * The menu's layer, placed by its measured size. A component of its own, so that placing it
 * again draws only the layer, not the items and the value list inside, which come as children.
 */
function PlacedMenu({ menuRef, x, y, children }: PlacedMenuProps) {
  const { left, top, maxHeight } = useMenuPlacement(menuRef, x, y)
  return (
    <div
      ref={menuRef}
      role="menu"
      style={{ ...menuStyles.container, left, top, maxHeight }}
      onKeyDown={keepInside}
      onContextMenu={(event) => {
        event.preventDefault()
        keepInside(event)
      }}
    >
      {children}
    </div>
  )
}

/**
 * The floating menu of one column: sort, value filter and grouping. It keeps no table state;
 * every action calls a prop and closes the menu, except opening and closing the value panel.
 */
export function ColumnMenu(props: ColumnMenuProps) {
  const { column, sortDirection, sortPriority, activeFilter, isGrouped, onClose } = props
  const menuRef = useRef<HTMLDivElement>(null)
  const [panelOpen, setPanelOpen] = useState(false)
  const [search, setSearch] = useState('')
  const list = useValueList(panelOpen, props.loadUniqueValues, activeFilter)
  useDismissal(menuRef, onClose)

  const andClose = (action: () => void) => () => {
    action()
    onClose()
  }
  const applyFilter = () => {
    if (list.choices === null) return
    const filter = filterFromTicks(column, list.choices, list.ticks)
    if (filter === undefined) props.onFilterClear()
    else props.onFilterSet(filter)
    onClose()
  }

  return (
    <PlacedMenu menuRef={menuRef} x={props.x} y={props.y}>
      <SectionTitle title="Sort" />
      <MenuItem icon="↑" label="Sort ascending" active={sortDirection === 'asc'} onClick={andClose(props.onSortAsc)}>
        {sortPriority !== null && sortPriority >= 1 && <span style={menuStyles.badge}>{sortPriority}</span>}
      </MenuItem>
      <MenuItem icon="↓" label="Sort descending" active={sortDirection === 'desc'} onClick={andClose(props.onSortDesc)} />
      {sortDirection !== null && (
        <MenuItem icon="✕" label="Clear sort" active={false} onClick={andClose(props.onSortClear)} />
      )}
      <Divider />
      <SectionTitle title="Filter" />
      <MenuItem
        icon="⊞"
        label="Filter by values..."
        active={panelOpen}
        expanded={panelOpen}
        onClick={() => setPanelOpen((open) => !open)}
      >
        {activeFilter !== undefined && <span style={menuStyles.activeDot} aria-hidden="true" />}
      </MenuItem>
      {activeFilter !== undefined && (
        <MenuItem icon="✕" label="Clear filter" active={false} onClick={andClose(props.onFilterClear)} />
      )}
      {panelOpen && <ValueFilterPanel list={list} search={search} onSearch={setSearch} onApply={applyFilter} />}
      <Divider />
      <SectionTitle title="Group" />
      <MenuItem
        icon={isGrouped ? '▤' : '▦'}
        label={isGrouped ? 'Remove grouping' : 'Group by this column'}
        active={isGrouped}
        onClick={andClose(props.onGroupToggle)}
      />
    </PlacedMenu>
  )
}
