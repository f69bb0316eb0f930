// Drives the program's window and its GTK file chooser under Xvfb with xdotool, and waits for
// conditions by polling them. Used by the desktop test and the start-up benchmark.
import { execFile } from 'node:child_process'
import { promisify } from 'node:util'

/** How long any one wait for something in the window may take; far above what it needs. */
const waitTimeoutMs = 30_000
const pollMs = 50
/** How long a Return in the chooser gets to close it before another is pressed. */
const returnTakenMs = 5_000

/** Polls `probe` until `done` holds or the wait runs out; the last value either way, for the report. */
export async function waitUntil<T>(probe: () => Promise<T>, done: (value: T) => boolean, timeoutMs = waitTimeoutMs): Promise<T> {
  const deadline = Date.now() + timeoutMs
  let value = await probe()
  while (!done(value) && Date.now() < deadline) {
    await new Promise((r) => setTimeout(r, pollMs))
    value = await probe()
  }
  return value
}

function xdotoolOn(display: string) {
  const run = promisify(execFile)
  return (...args: string[]) =>
    run('xdotool', args, { env: { ...process.env, DISPLAY: display }, timeout: 20_000, encoding: 'utf8' })
}

/** Whether the open dialog has gone, polled until it has or the wait runs out. */
async function chooserGone(display: string, timeoutMs: number): Promise<boolean> {
  const xdotool = xdotoolOn(display)
  const shown = () =>
    xdotool('search', '--onlyvisible', '--name', '^Open File$').then(
      (found) => found.stdout.trim() !== '',
      () => false,
    )
  return !(await waitUntil(shown, (up) => !up, timeoutMs))
}

/**
 * Types `text` into the window `id`: ASCII as keys, any other character through GTK's own hex entry
 * (Ctrl+Shift+U, the code, space). xdotool would type such a character by remapping a spare key for
 * it, which a loaded toolkit can read under the old map, dropping the character.
 */
async function typeInto(xdotool: ReturnType<typeof xdotoolOn>, id: string, text: string): Promise<void> {
  for (const run of text.match(/[\x20-\x7e]+|[^\x20-\x7e]/gu) ?? []) {
    if (/^[\x20-\x7e]/.test(run)) {
      await xdotool('type', '--window', id, '--delay', '15', run)
      continue
    }
    await xdotool('key', '--window', id, 'ctrl+shift+u')
    await xdotool('type', '--window', id, '--delay', '15', (run.codePointAt(0) ?? 0).toString(16))
    await xdotool('key', '--window', id, 'space')
  }
}

// Drives the GTK file chooser with xdotool: type the path into its location field, or cancel. GTK
// handles the keys in order, so the location field that Ctrl+L opens takes the typing that follows.
export async function answerChooser(display: string, path: string | null): Promise<void> {
  const xdotool = xdotoolOn(display)
  for (let attempt = 0; attempt < 3; attempt++) {
    const found = await xdotool('search', '--sync', '--onlyvisible', '--name', '^Open File$')
    const id = found.stdout.trim().split('\n')[0]
    if (!id) throw new Error('the open dialog did not show')
    try {
      await xdotool('windowfocus', '--sync', id)
      if (path === null) {
        await xdotool('key', '--window', id, 'Escape')
      } else {
        await xdotool('key', '--window', id, 'ctrl+l')
        await typeInto(xdotool, id, path)
        // A completion list open over the field takes the first Return; the next one opens the file.
        for (let presses = 0; presses < 3; presses++) {
          await xdotool('key', '--window', id, 'Return')
          if (await chooserGone(display, returnTakenMs)) return
        }
      }
    } catch {
      // GTK may replace the window just after showing it, so keys for the old one fail: answer the new
      // one. When none is left the page's state tells what was taken.
      if (await chooserGone(display, 0)) return
      continue
    }
    if (await chooserGone(display, waitTimeoutMs)) return
  }
  throw new Error('the open dialog did not take the answer')
}

/** Real key presses (xdotool's names, "ctrl+o"), in one go, on the visible window whose name matches `windowName`. */
export async function pressKeysOn(display: string, windowName: string, ...keys: string[]): Promise<void> {
  const xdotool = xdotoolOn(display)
  const found = await xdotool('search', '--sync', '--onlyvisible', '--name', windowName)
  const id = found.stdout.trim().split('\n')[0]
  await xdotool('windowfocus', '--sync', id)
  await xdotool('key', '--clearmodifiers', ...keys)
}

/** The ids of the visible windows whose name matches `windowName`, none when there is none. */
export async function visibleWindows(display: string, windowName: string): Promise<string[]> {
  const found = await xdotoolOn(display)('search', '--onlyvisible', '--name', windowName).catch(() => ({ stdout: '' }))
  return found.stdout.trim().split('\n').filter(Boolean)
}

/** The window that the X window `id` is transient for, as a number, or null when it names none. */
export async function transientFor(display: string, id: string): Promise<number | null> {
  const run = promisify(execFile)
  const shown = await run('xprop', ['-id', id, 'WM_TRANSIENT_FOR'], {
    env: { ...process.env, DISPLAY: display },
    timeout: 20_000,
    encoding: 'utf8',
  })
  const found = /window id # (0x[0-9a-f]+)/.exec(shown.stdout)
  return found ? Number(found[1]) : null
}
