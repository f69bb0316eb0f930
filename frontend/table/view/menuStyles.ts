import type { CSSProperties } from 'react'
import { menuLayer } from './menuPlacement.js'

const accent = '#6366f1'
const mutedText = 'rgba(66,84,102,0.5)'
const faintBorder = '1px solid rgba(0,0,0,0.06)'

const atRightEnd: CSSProperties = { marginLeft: 'auto' }
/** The menu is a column that fits the window: only its value list gives up height. */
const keepsHeight: CSSProperties = { flexShrink: 0 }

/** Buttons do not take the page's font on their own. */
const plainButton: CSSProperties = { border: 'none', background: 'none', fontFamily: 'inherit', cursor: 'pointer' }

export const menuStyles = {
  container: {
    position: 'fixed',
    zIndex: menuLayer,
    display: 'flex',
    flexDirection: 'column',
    boxSizing: 'border-box',
    // Its own width wherever it stands, so that the size it is placed by does not change with the place.
    width: 'max-content',
    // The last resort of a window too small even for a short value list.
    overflowY: 'auto',
    background: '#ffffff',
    border: faintBorder,
    borderRadius: 10,
    boxShadow: '0 8px 30px rgba(0,0,0,0.12), 0 2px 8px rgba(0,0,0,0.06)',
    minWidth: 220,
    maxWidth: 320,
    padding: '4px 0',
    fontFamily: "'Plus Jakarta Sans', 'Inter', system-ui, sans-serif",
    fontSize: 13,
  },
  sectionLabel: {
    ...keepsHeight,
    padding: '6px 12px 2px',
    fontSize: 11,
    fontWeight: 600,
    color: mutedText,
    textTransform: 'uppercase',
    letterSpacing: '0.05em',
  },
  item: {
    ...plainButton,
    ...keepsHeight,
    display: 'flex',
    alignItems: 'center',
    gap: 8,
    width: '100%',
    padding: '7px 12px',
    textAlign: 'left',
    fontSize: 13,
    color: '#0a2540',
  },
  itemActive: { background: '#eef2ff', color: accent },
  itemIcon: { width: 16, flexShrink: 0, textAlign: 'center', fontSize: 14 },
  badge: {
    ...atRightEnd,
    background: 'rgba(0,0,0,0.04)',
    color: '#425466',
    fontSize: 10,
    fontWeight: 700,
    padding: '1px 5px',
    borderRadius: 4,
  },
  activeDot: { ...atRightEnd, width: 6, height: 6, flexShrink: 0, borderRadius: '50%', background: accent },
  divider: { ...keepsHeight, height: 1, background: 'rgba(0,0,0,0.03)', margin: '4px 0' },
  filterPanel: { display: 'flex', flexDirection: 'column', minHeight: 0, padding: '4px 12px 8px' },
  filterSearch: {
    ...keepsHeight,
    width: '100%',
    boxSizing: 'border-box',
    padding: '6px 8px',
    border: faintBorder,
    borderRadius: 6,
    fontSize: 12,
    outline: 'none',
  },
  filterActions: { ...keepsHeight, display: 'flex', gap: 12, padding: '4px 0' },
  filterNote: { ...keepsHeight, padding: '0 0 4px', color: mutedText, fontSize: 11 },
  linkButton: { ...plainButton, padding: 0, color: accent, fontSize: 11 },
  filterList: { maxHeight: 200, minHeight: 0, overflowY: 'auto', border: '1px solid #f1f5f9', borderRadius: 6, marginBottom: 6 },
  /** A list with values keeps two of them in view however little room the window leaves. */
  filterListWithValues: { minHeight: 48 },
  filterLoading: { padding: 12, textAlign: 'center', color: mutedText, fontSize: 12 },
  /** Laid over `filterLoading`: a list that could not be made, in the grid's failure colour. */
  filterError: { color: '#ef4444', overflowWrap: 'anywhere' },
  filterItem: { display: 'flex', alignItems: 'center', gap: 6, padding: '3px 8px', cursor: 'pointer', fontSize: 12 },
  checkbox: { margin: 0, flexShrink: 0, cursor: 'pointer' },
  filterValue: { minWidth: 0, whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' },
  applyButton: {
    ...plainButton,
    ...keepsHeight,
    width: '100%',
    padding: '6px 12px',
    background: accent,
    color: '#ffffff',
    borderRadius: 6,
    fontSize: 12,
    fontWeight: 500,
  },
  applyButtonDisabled: { opacity: 0.5, cursor: 'default' },
} satisfies Record<string, CSSProperties>
