import { fakeHost } from '../../test/fakeHost.js'
import { openWithDialog } from './openWithDialog.js'

const bytes = new Uint8Array(100)

describe('openWithDialog', () => {
  it('asks for one Parquet file and opens the picked one under its last path segment', async () => {
    const picked = 'C:\\Users\\ana/exports\\sales.parquet'
    const host = fakeHost(bytes, { picked })
    const result = await openWithDialog(host.bridge)
    expect(result?.name).toBe('sales.parquet')
    expect(result?.source.byteLength).toBe(100)
    expect(host.commands).toEqual([
      'plugin:dialog|open {"options":{"multiple":false,"filters":[{"name":"Parquet","extensions":["parquet"]}]}}',
      `plugin:fs|stat ${JSON.stringify({ path: picked })}`,
    ])
  })

  it('yields null without a stat when the dialog is cancelled', async () => {
    const host = fakeHost(bytes, { picked: null })
    expect(await openWithDialog(host.bridge)).toBeNull()
    expect(host.commands).toHaveLength(1)
  })

  it.each([
    ['the dialog command', 'plugin:dialog|open'],
    ['the stat of the picked file', 'plugin:fs|stat'],
  ])('fails when %s fails', async (_, command) => {
    const host = fakeHost(bytes, { picked: '/tmp/a.parquet', failing: { [command]: 'refused' } })
    await expect(openWithDialog(host.bridge)).rejects.toThrow('refused')
  })
})
