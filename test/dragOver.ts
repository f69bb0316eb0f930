/**
 * Fires a dragover at `element` as the engine does for a drag from elsewhere, whose transfer starts at
 * copy: whether a handler cancelled it (took the drag, or refused it outright) and the effect it left.
 */
export function fireDragOver(element: Element): { cancelled: boolean; dropEffect: string } {
  const dataTransfer = { dropEffect: 'copy' }
  const event = new Event('dragover', { bubbles: true, cancelable: true })
  Object.defineProperty(event, 'dataTransfer', { value: dataTransfer })
  const cancelled = !element.dispatchEvent(event)
  return { cancelled, dropEffect: dataTransfer.dropEffect }
}
