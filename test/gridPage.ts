// Driving the grid of the desktop program from Node: page-side helpers that find the grid's
// parts by their roles, waits that poll in the page for a condition, and real X input through
// xdotool. Used by the grid's desktop check and its frame benchmark.
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'
import type { DesktopSession } from './desktop.js'

const headerHeight = 36
const rowHeight = 32
// The page polls this long per WebDriver call, well inside the driver's script timeout.
const pollSliceMs = 5_000

// Page-side helpers, put in front of every body that looks at the grid.
const tools = `
  const headerHeight = ${headerHeight}
  const grid = () => document.querySelector('[role=grid]')
  const scroller = () => {
    const g = grid()
    if (!g) return null
    for (const child of g.children) {
      const overflow = getComputedStyle(child).overflowY
      if (overflow === 'auto' || overflow === 'scroll') return child
    }
    return null
  }
  // The scroll element's visible row area: below the pinned header, inside its scroll bars.
  const area = (s) => {
    const r = s.getBoundingClientRect()
    return { top: r.top + headerHeight, bottom: r.top + s.clientHeight, left: r.left, right: r.left + s.clientWidth }
  }
  const rowsOf = (g) => [...g.querySelectorAll('[role=row]')]
  const isDataRow = (row) => row.hasAttribute('aria-rowindex')
  const cellsOf = (row) => [...row.querySelectorAll('[role=gridcell]')]
  const isLoaded = (row) => cellsOf(row).every((cell) => cell.childElementCount === 0)
  const describeRow = (row) => ({
    index: Number(row.getAttribute('aria-rowindex')),
    number: row.firstElementChild ? row.firstElementChild.textContent : null,
    cells: cellsOf(row).map((cell) => cell.textContent),
    cols: cellsOf(row).map((cell) => Number(cell.getAttribute('aria-colindex'))),
    loaded: isLoaded(row),
  })
  // Only the columns in view and a few beside them are rendered: their texts are compared with those of the expected row.
  const cellsMatch = (shown, expected) => !!shown && !!expected && shown.cells.length > 0
    && shown.cells.every((text, i) => text === expected[shown.cols[i] - 1])
  const rowByIndex = (g, index) => g.querySelector('[role=row][aria-rowindex="' + index + '"]')
  const inside = (rect, a) => rect.top >= a.top - 1 && rect.bottom <= a.bottom + 1 && rect.left >= a.left - 1 && rect.right <= a.right + 1
  // Rows rendered above, inside and below the visible row area.
  const placement = (g, s) => {
    const a = area(s)
    let above = 0, inView = 0, below = 0
    for (const row of rowsOf(g)) {
      const r = row.getBoundingClientRect()
      if (r.bottom <= a.top + 0.5) above++
      else if (r.top >= a.bottom - 0.5) below++
      else inView++
    }
    return { above, inView, below }
  }
  const firstFullRow = (g, s) => {
    const a = area(s)
    return rowsOf(g).find((row) => row.getBoundingClientRect().top >= a.top - 1)
  }
  const selected = (g) => [...g.querySelectorAll('[role=gridcell][aria-selected=true]')].map((cell) => {
    const row = cell.closest('[role=row]')
    const s = scroller()
    return {
      row: Number(row.getAttribute('aria-rowindex')),
      col: Number(cell.getAttribute('aria-colindex')),
      rowVisible: inside(row.getBoundingClientRect(), { ...area(s), left: -1e9, right: 1e9 }),
      cellVisible: inside(cell.getBoundingClientRect(), area(s)),
      atBottom: row.getBoundingClientRect().bottom > area(s).bottom - ${rowHeight},
    }
  })
  const nextFrame = () => new Promise((resolve) => {
    requestAnimationFrame(() => resolve())
    setTimeout(resolve, 100)
  })
  async function poll(look, lookArgs) {
    const deadline = performance.now() + ${pollSliceMs}
    for (;;) {
      let result
      try {
        result = look(...lookArgs)
      } catch (e) {
        result = { done: false, value: String(e && e.stack || e) }
      }
      if (result.done || performance.now() > deadline) return result
      await nextFrame()
    }
  }`


/** What a wait saw last, and whether its condition held. */
export interface Outcome<T> {
  done: boolean
  value: T
}

/** A row as the page shows it: its aria-rowindex, row number and the texts of its rendered cells. */
export interface ShownRow {
  index: number
  number: string | null
  cells: string[]
  /** The aria-colindex of each rendered cell: 1 for the first column. */
  cols: number[]
  loaded: boolean
}

/** Whether the rendered cells of `shown` (some at least) hold the texts of `expected`, a whole row, at their columns. */
export function cellsMatch(shown: ShownRow | null | undefined, expected: readonly string[] | undefined): boolean {
  return !!shown && !!expected && shown.cells.length > 0 && shown.cells.every((text, i) => text === expected[shown.cols[i] - 1])
}

export interface GridPage {
  /** Runs `look` (a page function of `args` giving { done, value }) until done or `limitMs` passed. */
  until<T>(limitMs: number, look: string, ...args: unknown[]): Promise<Outcome<T>>
  /** Runs `body` once in the page with the helpers in scope. */
  inPage<T>(body: string, ...args: unknown[]): Promise<T>
  xdotool(...args: string[]): Promise<string>
  /** Where the page's client coordinates start on the screen, for pointer moves of xdotool's own. */
  origin: { x: number; y: number }
  /** A real click at a point of the page (client coordinates). */
  clickAt(x: number, y: number, button?: 1 | 3): Promise<void>
  /** Waits until the element of `finder` (a page function giving it) can be hit, then clicks its middle. */
  clickElement(limitMs: number, finder: string, button?: 1 | 3): Promise<Outcome<{ x: number; y: number } | string>>
  /** A key press (xdotool's key names) to the window with the keyboard focus. */
  key(name: string): Promise<void>
  /** Gives the program's window the keyboard focus; with no window manager nothing else does. */
  focusWindow(): Promise<void>
  /** Gives the program's window a new size, as the X server reports it back. */
  resizeWindow(width: number, height: number): Promise<void>
}

/**
 * A look for `until` that holds once twenty frames in a row came within 25 ms of each other: the
 * page has no work left queued, such as rows still loading.
 */
export const quietLook = `() => {
  const now = performance.now()
  const state = window.__quiet || (window.__quiet = { last: now, calm: 0 })
  state.calm = now - state.last < 25 ? state.calm + 1 : 0
  state.last = now
  if (state.calm >= 20) { window.__quiet = undefined; return { done: true, value: 20 } }
  return { done: false, value: state.calm }
}`

const execFileAsync = promisify(execFile)

export async function gridPage(session: DesktopSession): Promise<GridPage> {
  const xdotool = async (...args: string[]) => {
    const { stdout } = await execFileAsync('xdotool', args, {
      env: { ...process.env, DISPLAY: session.display },
      timeout: 20_000,
      encoding: 'utf8',
    })
    return stdout
  }
  const windowId = async () => (await xdotool('search', '--sync', '--onlyvisible', '--name', '^Tabrin')).trim().split('\n')[0]
  // Page coordinates are the window's client area; the window stands where the X server put it.
  const geometry = await xdotool('getwindowgeometry', await windowId())
  const position = /Position: (-?\d+),(-?\d+)/.exec(geometry)
  const offset = { x: Number(position?.[1] ?? 0), y: Number(position?.[2] ?? 0) }

  const until = async <T>(limitMs: number, look: string, ...args: unknown[]): Promise<Outcome<T>> => {
    const deadline = Date.now() + limitMs
    for (;;) {
      const result = await session.run<Outcome<T>>(`${tools}\nreturn await poll(${look}, args)`, ...args)
      if (result.done || Date.now() > deadline) return result
    }
  }
  const clickAt = async (x: number, y: number, button: 1 | 3 = 1) => {
    await xdotool('mousemove', String(Math.round(x + offset.x)), String(Math.round(y + offset.y)), 'click', String(button))
  }
  return {
    until,
    inPage: <T>(body: string, ...args: unknown[]) => session.run<T>(`${tools}\n${body}`, ...args),
    xdotool,
    origin: offset,
    clickAt,
    async clickElement(limitMs, finder, button = 1) {
      const found = await until<{ x: number; y: number } | string>(limitMs, `() => {
        const el = (${finder})()
        if (!el) return { done: false, value: 'absent' }
        // The middle of the part of the element inside the window: wide rows reach past its edges.
        const r = el.getBoundingClientRect()
        const x = (Math.max(r.left, 0) + Math.min(r.right, innerWidth)) / 2
        const y = (Math.max(r.top, 0) + Math.min(r.bottom, innerHeight)) / 2
        const hit = document.elementFromPoint(x, y)
        if (!hit || !(el === hit || el.contains(hit))) {
          const at = ' at ' + Math.round(x) + ',' + Math.round(y) + ' of ' + innerWidth + 'x' + innerHeight
          return { done: false, value: 'covered by ' + (hit ? hit.outerHTML.slice(0, 80) : 'nothing') + at }
        }
        return { done: true, value: { x, y } }
      }`)
      if (found.done && typeof found.value !== 'string') await clickAt(found.value.x, found.value.y, button)
      return found
    },
    key: async (name) => {
      await xdotool('key', '--clearmodifiers', name)
    },
    focusWindow: async () => {
      await xdotool('windowfocus', '--sync', await windowId())
    },
    resizeWindow: async (width, height) => {
      await xdotool('windowsize', '--sync', await windowId(), String(width), String(height))
    },
  }
}

// Finds the header of a column, first scrolling the grid sideways as far as needed to show it whole.
export const headerFinder = (column: string) => `() => {
  const header = [...document.querySelectorAll('[role=columnheader]')].find((h) => h.title === ${JSON.stringify(column)})
  const s = scroller()
  if (header && s) {
    const r = header.getBoundingClientRect(), a = area(s)
    if (r.right > a.right) s.scrollLeft += r.right - a.right
    else if (r.left < a.left) s.scrollLeft -= a.left - r.left
  }
  return header
}`
export const menuItemFinder = (label: string) =>
  `() => [...document.querySelectorAll('[role=menu] button')].find((b) => b.textContent.includes(${JSON.stringify(label)}))`
// Finds a value of the menu's list, scrolling the list to it: the list shows only a few at a time.
export const valueFinder = (label: string) => `() => {
  const row = [...document.querySelectorAll('[role=menu] label')].find((l) => l.textContent === ${JSON.stringify(label)})
  let list = row && row.parentElement
  while (list && getComputedStyle(list).overflowY !== 'auto' && getComputedStyle(list).overflowY !== 'scroll') list = list.parentElement
  if (row && list) {
    const r = row.getBoundingClientRect(), l = list.getBoundingClientRect()
    if (r.bottom > l.top + list.clientHeight) list.scrollTop += r.bottom - (l.top + list.clientHeight)
    else if (r.top < l.top) list.scrollTop -= l.top - r.top
  }
  return row
}`

