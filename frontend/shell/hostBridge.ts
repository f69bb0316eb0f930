/** The host's command bridge as the page sees it: a reply is a JSON value, or an ArrayBuffer for a file read. */
export interface HostBridge {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>
  /**
   * Reads an opened file from its position straight into `into`, as "plugin:fs|read" with `len` =
   * its length would, in the page's own process: the count read, or undefined when that cannot
   * serve the call and the command must go to the host.
   */
  readInto?(rid: number, into: Uint8Array): number | undefined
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
  readInto(rid, into) {
    const bridge = typeof window === 'undefined' ? undefined : window.__TABRIN_BRIDGE__
    return bridge?.readInto?.(rid, into)
  },
}
