const kibibyte = 1024
const mebibyte = kibibyte * 1024
const gibibyte = mebibyte * 1024

const enUsCount = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 })

// Tenths are counted in integers: toFixed rounds the binary value, so a quotient that is exactly
// halfway (1,280 / 1,024 = 1.25) would come out as "1.2".
function inTenths(bytes: number, unit: number): string {
  const whole = Math.floor(bytes / unit)
  const rest = bytes - whole * unit
  const tenths = whole * 10 + Math.floor((rest * 20 + unit) / (unit * 2))
  return `${Math.floor(tenths / 10)}.${tenths % 10}`
}

/** A byte count as the toolbar's size badge writes it: B, then KB, MB and GB with one decimal. */
export function formatFileSize(bytes: number): string {
  if (bytes < kibibyte) return `${bytes} B`
  if (bytes < mebibyte) return `${inTenths(bytes, kibibyte)} KB`
  if (bytes < gibibyte) return `${inTenths(bytes, mebibyte)} MB`
  return `${inTenths(bytes, gibibyte)} GB`
}

/** A count with en-US digit grouping ("1,234,567"). */
export function formatCount(count: number): string {
  return enUsCount.format(count)
}
