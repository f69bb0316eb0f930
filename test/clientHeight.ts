import { afterAll, beforeAll } from 'vitest'

/** Gives every element `height` as its client height while the calling file's tests run: happy-dom lays nothing out. */
export function stubClientHeight(height: number): void {
  beforeAll(() => {
    Object.defineProperty(HTMLElement.prototype, 'clientHeight', { configurable: true, get: () => height })
  })
  afterAll(() => {
    delete (HTMLElement.prototype as { clientHeight?: number }).clientHeight
  })
}
