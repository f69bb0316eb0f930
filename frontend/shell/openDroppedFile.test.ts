import { fakeHost } from '../../test/fakeHost.js'
import { openDroppedFile } from './openDroppedFile.js'

const bytes = new Uint8Array(1_280)

describe('openDroppedFile', () => {
  it('opens the host\'s dropped file under its last path segment, with its size', async () => {
    const host = fakeHost(bytes, { droppedPath: '/home/ana/exports/sales.parquet' })
    const result = await openDroppedFile(host.bridge)
    expect([result?.name, result?.size, result?.source.byteLength]).toEqual(['sales.parquet', 1_280, 1_280])
    expect(host.commands).toEqual(['get_dropped_file_path {}', 'plugin:fs|stat {"path":"/home/ana/exports/sales.parquet"}'])
  })

  it('yields null without a stat when the drop held no file to open', async () => {
    const host = fakeHost(bytes, { droppedPath: null })
    expect(await openDroppedFile(host.bridge)).toBeNull()
    expect(host.commands).toEqual(['get_dropped_file_path {}'])
  })

  it.each([
    ['the command', 'get_dropped_file_path'],
    ['the stat of the dropped file', 'plugin:fs|stat'],
  ])('fails when %s fails', async (_, command) => {
    const host = fakeHost(bytes, { droppedPath: '/tmp/a.parquet', failing: { [command]: 'refused' } })
    await expect(openDroppedFile(host.bridge)).rejects.toThrow('refused')
  })
})
