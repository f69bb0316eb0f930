/** Height of a data row and of a group header row. */
export const rowHeight = 32
/** Height of the header row pinned to the top of the scroll area. */
export const headerHeight = 36
/** Rows rendered above and below the visible ones. */
export const overscanRows = 10
/** Largest spacer height; beyond it the scroll offset stands for a fraction of the rows. */
export const maxSpacerHeight = 1_500_000

/** An element's content box. */
export interface Size {
  width: number
  height: number
}

/** The rows to render for one scroll offset, and where they go inside the spacer. */
export interface RowWindow {
  startIndex: number
  endIndex: number
  visibleCount: number
  totalHeight: number
  offsetY: number
  /** The first visible row. */
  firstRow: number
  scaled: boolean
}

/** What a size report of the scroll element needs to keep the first visible row. */
export interface RowGeometry {
  rawStart: number
  scaled: boolean
  totalHeight: number
  totalRows: number
}

/** The parts of the scroll element that scrolling a row into view reads and sets. */
export interface VerticalScroll {
  scrollTop: number
  readonly clientHeight: number
}

function isScaled(rowCount: number): boolean {
  return rowCount * rowHeight > maxSpacerHeight
}

function spacerHeight(rowCount: number): number {
  return isScaled(rowCount) ? maxSpacerHeight : rowCount * rowHeight + rowHeight
}

/** Rounds halves up, as the first-row rule asks (Math.round does the same for non-negatives). */
const roundHalfUp = (x: number) => Math.floor(x + 0.5)
const clampFraction = (x: number) => (x < 0 ? 0 : x > 1 ? 1 : x)

/** First visible row of a scaled list: the offset as a fraction of the largest one, over the last first row. */
function scaledFirstRow(scrollTop: number, rowArea: number, totalHeight: number, lastFirst: number) {
  const largest = Math.max(1, totalHeight - rowArea)
  return roundHalfUp(clampFraction(scrollTop / largest) * lastFirst)
}

/** The viewport height: the element's own while it has one, else the last recorded, else the container's. */
export function viewportHeight(elementHeight: number | null, recordedHeight: number, containerHeight: number): number {
  if (elementHeight !== null && elementHeight > 0) return elementHeight
  if (recordedHeight > 0) return recordedHeight
  return containerHeight
}

export function rowWindow(rowCount: number, viewport: number, scrollTop: number): RowWindow {
  const rowArea = Math.max(1, viewport - headerHeight)
  const visibleCount = Math.ceil(rowArea / rowHeight)
  const scaled = isScaled(rowCount)
  const totalHeight = spacerHeight(rowCount)
  const firstRow = scaled
    ? scaledFirstRow(scrollTop, rowArea, totalHeight, Math.max(0, rowCount - Math.floor(rowArea / rowHeight)))
    : Math.floor(scrollTop / rowHeight)
  const startIndex = Math.max(0, firstRow - overscanRows)
  const endIndex = Math.min(rowCount, firstRow + visibleCount + overscanRows)
  // Scaled, the block is placed so that the first visible row begins right at the scroll offset.
  const offsetY = scaled ? scrollTop - (firstRow - startIndex) * rowHeight : startIndex * rowHeight
  return { startIndex, endIndex, visibleCount, totalHeight, offsetY, firstRow, scaled }
}

/**
 * The scroll offset that keeps the first visible row of a scaled list after the viewport becomes
 * `clientHeight` high: a whole pixel, as engines store offsets, the nearest one rather than the one
 * below, which can stand for the row before.
 */
export function keptScrollOffset(geometry: RowGeometry, clientHeight: number): number {
  const rowArea = Math.max(1, clientHeight - headerHeight)
  const largest = Math.max(1, geometry.totalHeight - rowArea)
  const lastFirst = Math.max(1, geometry.totalRows - Math.floor(rowArea / rowHeight))
  return Math.round((Math.min(geometry.rawStart, lastFirst) / lastFirst) * largest)
}

/** Scrolls `el` as little as shows `row` whole in the row area below the header. */
export function scrollRowIntoView(el: VerticalScroll, row: number, rowCount: number): void {
  const target = rowCount === 0 ? 0 : Math.max(0, Math.min(rowCount - 1, row))
  const rowArea = el.clientHeight - headerHeight
  const scrollTop = el.scrollTop
  if (!isScaled(rowCount)) {
    const top = target * rowHeight
    const bottom = top + rowHeight
    if (top < scrollTop) el.scrollTop = top
    else if (bottom > scrollTop + rowArea) el.scrollTop = bottom - rowArea
    return
  }
  const largest = Math.max(1, maxSpacerHeight - rowArea)
  const fullRows = Math.floor(rowArea / rowHeight)
  const lastFirst = Math.max(1, rowCount - fullRows)
  const firstAt = (offset: number) => scaledFirstRow(offset, rowArea, maxSpacerHeight, lastFirst)
  if (target < firstAt(scrollTop)) {
    el.scrollTop = (target / lastFirst) * largest
  } else if (target >= firstAt(scrollTop) + fullRows) {
    el.scrollTop = ((target - fullRows + 1) / lastFirst) * largest
    // The element may round the offset down to a row too early; one pixel more shows the row.
    if (target >= firstAt(el.scrollTop) + fullRows) el.scrollTop = el.scrollTop + 1
  }
}

/** The grid's horizontal geometry: the row-number column's width and the visible columns' widths. */
export interface HorizontalGeometry {
  rowNumWidth: number
  widths: readonly number[]
}

/** The parts of the scroll element that scrolling a column into view reads and sets. */
interface HorizontalScroll {
  scrollLeft: number
  readonly clientWidth: number
}

/** Scrolls `el` sideways as little as shows column `col` whole; the row numbers scroll with the cells. */
export function scrollColumnIntoView(el: HorizontalScroll, geometry: HorizontalGeometry, col: number): void {
  let left = geometry.rowNumWidth
  for (let i = 0; i < col && i < geometry.widths.length; i++) left += geometry.widths[i]
  const right = left + (geometry.widths[col] ?? 0)
  if (right > el.scrollLeft + el.clientWidth) el.scrollLeft = right - el.clientWidth
  else if (left < el.scrollLeft) el.scrollLeft = left
}

/** Width of the row-number column for a view of `rowCount` rows: room for its digits, at least 50. */
export function rowNumberWidth(rowCount: number): number {
  const digits = String(Math.max(0, Math.trunc(rowCount))).length
  return Math.max(50, digits * 9 + 24)
}

/** The size to keep after a report of (width, height): changes under a pixel in both are ignored. */
export function settledSize(previous: Size, width: number, height: number): Size {
  if (Math.abs(previous.width - width) < 1 && Math.abs(previous.height - height) < 1) return previous
  return { width, height }
}
