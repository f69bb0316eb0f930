import { memo, useCallback, useMemo } from 'react'
import type { GroupEntry } from '../index.js'
import { boundedText } from './cellText.js'
import { rowHeight } from './geometry.js'
import { gridStyles } from './styles.js'

interface GroupHeaderRowProps {
  group: GroupEntry
  groupIndex: number
  onToggle: (groupIndex: number) => void
  totalWidth: number
}

export const GroupHeaderRow = memo(function GroupHeaderRow({ group, groupIndex, onToggle, totalWidth }: GroupHeaderRowProps) {
  const style = useMemo(() => ({ ...gridStyles.groupHeader, height: rowHeight, width: totalWidth }), [totalWidth])
  const onClick = useCallback(() => onToggle(groupIndex), [onToggle, groupIndex])
  return (
    <div role="row" aria-expanded={group.expanded} style={style} onClick={onClick}>
      <span style={gridStyles.groupChevron}>{group.expanded ? '▾' : '▸'}</span>
      {/* A nested value's label is its JSON text, which can be as long as a cell's. */}
      <span style={gridStyles.groupLabel}>{boundedText(group.label)}</span>
      <span style={gridStyles.groupCount}>({group.count.toLocaleString()})</span>
    </div>
  )
})
