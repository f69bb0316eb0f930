import type { GroupEntry } from '../index.js'
import { rowHeight } from './geometry.js'
import { gridStyles } from './styles.js'

interface GroupHeaderRowProps {
  group: GroupEntry
  groupIndex: number
  onToggle: (groupIndex: number) => void
  totalWidth: number
}

export function GroupHeaderRow({ group, groupIndex, onToggle, totalWidth }: GroupHeaderRowProps) {
  return (
    <div
      role="row"
      aria-expanded={group.expanded}
      style={{ ...gridStyles.groupHeader, height: rowHeight, width: totalWidth }}
      onClick={() => onToggle(groupIndex)}
    >
      <span style={gridStyles.groupChevron}>{group.expanded ? '▾' : '▸'}</span>
      <span style={gridStyles.groupLabel}>{group.label}</span>
      <span style={gridStyles.groupCount}>({group.count.toLocaleString()})</span>
    </div>
  )
}
