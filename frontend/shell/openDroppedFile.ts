import type { OpenResult } from './ViewerShell.js'
import { fileNameFromPath } from './fileNames.js'
import { type HostBridge, pageBridge } from './hostBridge.js'
import { fileSourceFromPath } from './hostFile.js'

/**
 * The file of the latest drop on the window, which the host kept and admitted when it was one to
 * open: its source, name and size, as a dropped file shows; null when the drop held none.
 */
export async function openDroppedFile(bridge: HostBridge = pageBridge): Promise<OpenResult | null> {
  const dropped = await bridge.invoke('get_dropped_file_path', {})
  if (dropped === null) return null
  if (typeof dropped !== 'string' || dropped === '') throw new Error('the host answered a drop without a path')
  const source = await fileSourceFromPath(dropped, bridge)
  return { source, name: fileNameFromPath(dropped), size: source.byteLength }
}
