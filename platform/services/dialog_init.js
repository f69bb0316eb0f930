// Runs before the page's own script: alert and confirm go to the host's native boxes.
(() => {
  const bridge = window.__TABRIN_BRIDGE__
  if (!bridge) return
  window.alert = (message) => {
    bridge.invoke('plugin:dialog|message', { message: String(message) }).catch(() => {})
  }
  window.confirm = (message) => bridge.invoke('plugin:dialog|confirm', { message: String(message) })
})()
