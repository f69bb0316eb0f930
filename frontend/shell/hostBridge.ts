/** The host's command bridge as the page sees it: a reply is a JSON value, or an ArrayBuffer for a file read. */
export interface HostBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>
}

declare global {
  interface Window {
    __TABRIN_BRIDGE__?: HostBridge
  }
}

/** The bridge object that the host puts into the window; looked up per call, so a page without it fails each call. */
export const pageBridge: HostBridge = {
  invoke(command, args) {
    const bridge = typeof window === 'undefined' ? undefined : window.__TABRIN_BRIDGE__
    if (!bridge) return Promise.reject(new Error('no host bridge in this page'))
    return bridge.invoke(command, args)
  },
}
