// The page's side of the command bridge, run at document start in every page of the window.
(() => {
  const key = '@BRIDGE_KEY@'
  const endpoint = '@BRIDGE_ENDPOINT@'

  async function invoke(command, args = {}) {
    const response = await fetch(endpoint + encodeURIComponent(command), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', '@KEY_HEADER@': key },
      body: JSON.stringify(args ?? {}),
      cache: 'no-store',
    })
    if (!response.ok) throw new Error(await response.text())
    const type = response.headers.get('Content-Type') ?? ''
    if (type.startsWith('application/octet-stream')) return await response.arrayBuffer()
    return JSON.parse(await response.text())
  }

  Object.defineProperty(window, '__TABRIN_BRIDGE__', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  })
})()
