import { afterAll, beforeAll } from 'vitest'

/** Gives every element `value` as its client `extent` while the calling file's tests run: happy-dom lays nothing out. */
function stubClientExtent(extent: 'clientHeight' | 'clientWidth', value: number): void {
  beforeAll(() => {
    Object.defineProperty(HTMLElement.prototype, extent, { configurable: true, get: () => value })
  })
  afterAll(() => {
    delete (HTMLElement.prototype as { clientHeight?: number; clientWidth?: number })[extent]
  })
}

export const stubClientHeight = (height: number): void => stubClientExtent('clientHeight', height)
export const stubClientWidth = (width: number): void => stubClientExtent('clientWidth', width)
