import { useEffect, useRef } from 'react'
import { shellStyles } from './shellStyles.js'

export function AboutPopover({ onClose }: { onClose: () => void }) {
  const onCloseRef = useRef(onClose)
  onCloseRef.current = onClose

  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      const target = event.target
      if (target instanceof Element && target.closest('[data-about-popover]')) return
      onCloseRef.current()
    }
    document.addEventListener('mousedown', onPress)
    return () => document.removeEventListener('mousedown', onPress)
  }, [])

  return (
    <div data-about-popover="" style={shellStyles.aboutPopover}>
      <div style={shellStyles.aboutTitle}>Tabrin</div>
      <div style={shellStyles.aboutText}>A fast, lightweight Parquet file viewer.</div>
      <div style={shellStyles.aboutVersion}>v0.1.0</div>
    </div>
  )
}
