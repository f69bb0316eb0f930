import type { CSSProperties } from 'react'

const zoneFont = "'Plus Jakarta Sans', 'Inter', system-ui, sans-serif"

export const dropZoneStyles = {
  // The border goes in longhands so that the drag-over colour overrides one of them cleanly.
  zone: {
    display: 'flex',
    flexDirection: 'column',
    alignItems: 'center',
    gap: 20,
    padding: '56px 48px',
    borderWidth: 2,
    borderStyle: 'dashed',
    borderColor: 'rgba(0,0,0,0.08)',
    borderRadius: 16,
    background: '#f6f9fc',
    fontFamily: zoneFont,
    width: '100%',
    maxWidth: 420,
    cursor: 'pointer',
    outline: 'none',
    transition: 'all 0.2s ease',
  },
  zoneDragOver: { borderColor: '#6366f1', background: '#eef2ff', transform: 'scale(1.01)' },
  iconCircle: {
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    width: 72,
    height: 72,
    borderRadius: '50%',
    background: 'rgba(0,0,0,0.04)',
    color: '#425466',
    transition: 'background-color 0.2s, color 0.2s',
  },
  textGroup: { textAlign: 'center' },
  title: { fontSize: 17, fontWeight: 600, color: '#0a2540', margin: 0 },
  hint: { fontSize: 13, color: '#425466', marginTop: 6 },
  button: {
    padding: '10px 32px',
    background: '#0a2540',
    color: '#ffffff',
    border: 'none',
    borderRadius: 8,
    fontSize: 14,
    fontWeight: 600,
    fontFamily: zoneFont,
  },
  supportedLabel: { fontSize: 11, color: 'rgba(66,84,102,0.5)', letterSpacing: '0.03em' },
} satisfies Record<string, CSSProperties>
