// Waits for what the DOM shows last as long as a loaded machine may need; a fault still fails,
// only later. Testing Library's default of 1 s is near what a real file's read takes there.
// Loaded only where a test file runs in a DOM, so the reader's tests in Node do not pay for it.
if (typeof document !== 'undefined') {
  const { configure } = await import('@testing-library/dom')
  configure({ asyncUtilTimeout: 20_000 })
}
export {}
