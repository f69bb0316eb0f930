import { shellStyles } from './shellStyles.js'

export function StatItem({ value, label }: { value: string; label: string }) {
  return (
    <span style={shellStyles.stat}>
      <span style={shellStyles.statValue}>{value}</span>
      <span style={shellStyles.statLabel}>{label}</span>
    </span>
  )
}
