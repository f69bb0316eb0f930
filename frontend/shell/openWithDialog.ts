import type { OpenResult } from './ViewerShell.js'
import { fileNameFromPath } from './fileNames.js'
import { type HostBridge, pageBridge } from './hostBridge.js'
import { fileSourceFromPath } from './hostFile.js'

const dialogOptions = { multiple: false, filters: [{ name: 'Parquet', extensions: ['parquet'] }] }

/** The native open dialog as the shell's open request: the picked file's source and name, or null when cancelled. */
export async function openWithDialog(bridge: HostBridge = pageBridge): Promise<OpenResult | null> {
  const picked = await bridge.invoke('plugin:dialog|open', { options: dialogOptions })
  if (picked === null) return null
  if (typeof picked !== 'string') throw new Error('the open dialog answered without a path')
  const source = await fileSourceFromPath(picked, bridge)
  return { source, name: fileNameFromPath(picked) }
}
