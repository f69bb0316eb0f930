import { screen } from '@testing-library/react'

/** The toolbar's file facts as shown, or null when no file is open. */
export function toolbarFacts(): { name: string | null; badge: string | null; stats: string | null } | null {
  const close = screen.queryByRole('button', { name: 'Close file' })
  if (!close) return null
  const [, name, ...rest] = [...close.previousElementSibling!.children]
  return {
    name: name.textContent,
    badge: rest.find((e) => e.tagName === 'SPAN')?.textContent ?? null,
    stats: rest.find((e) => e.tagName === 'DIV')?.textContent ?? null,
  }
}
