import { type CSSProperties, useEffect, useRef, useState } from 'react'
import type { AsyncBuffer } from '../parquet/index.js'
import { pageBridge } from './hostBridge.js'
import { fileSourceFromPath } from './hostFile.js'
import { openDroppedFile } from './openDroppedFile.js'
import { openWithDialog } from './openWithDialog.js'
import { ViewerShell, type ViewerShellHandle } from './ViewerShell.js'

const appStyle: CSSProperties = { height: '100vh', fontFamily: "'Inter', system-ui, sans-serif" }

/** Whether a key press is the open shortcut: Ctrl with exactly "o"; Shift gives "O" and so does not count. */
function isOpenShortcut(event: Pick<KeyboardEvent, 'ctrlKey' | 'key'>): boolean {
  return event.ctrlKey && event.key === 'o'
}

/**
 * Refuses a drag over any place that has not taken it: only the drop zone takes a drop (and a header
 * the page's own column drag), each cancelling its dragover first. Left alone, the engine would take a
 * dropped file or link as a page to load and tell the drag's source that the window takes it; refused,
 * the source drops nothing and the host keeps nothing of it.
 */
function refuseUntakenDrag(event: DragEvent): void {
  if (event.defaultPrevented) return
  event.preventDefault()
  if (event.dataTransfer) event.dataTransfer.dropEffect = 'none'
}

/** The app root: the shell over the host's dialog, the command-line file, the window's drops and Ctrl+O. */
export function DesktopApp() {
  const [cliSource, setCliSource] = useState<AsyncBuffer>()
  const shellRef = useRef<ViewerShellHandle>(null)

  useEffect(() => {
    let mounted = true
    void (async () => {
      const path = await pageBridge.invoke('get_cli_file_path', {})
      if (typeof path !== 'string' || path === '') return
      const source = await fileSourceFromPath(path)
      if (mounted) setCliSource(source)
    })().catch(() => {
      // No command-line file, or one that cannot be measured: the drop zone stays.
    })
    return () => {
      mounted = false
    }
  }, [])

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (!isOpenShortcut(event)) return
      event.preventDefault()
      shellRef.current?.requestOpen()
    }
    window.addEventListener('keydown', onKeyDown)
    return () => window.removeEventListener('keydown', onKeyDown)
  }, [])

  useEffect(() => {
    window.addEventListener('dragover', refuseUntakenDrag)
    return () => window.removeEventListener('dragover', refuseUntakenDrag)
  }, [])

  return (
    <ViewerShell
      ref={shellRef}
      initialSource={cliSource}
      onRequestOpen={openWithDialog}
      onRequestDropped={openDroppedFile}
      style={appStyle}
    />
  )
}
