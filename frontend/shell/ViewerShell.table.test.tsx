// @vitest-environment happy-dom
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react'
import { toolbarFacts } from '../../test/shellQueries.js'
import { ViewerShell } from './ViewerShell.js'

// The DOM environment gives modules http: URLs, so the test files are found from this folder.
const alltypesPlain = join(__dirname, '../../../shared/parquet-testing/data/alltypes_plain.parquet')

// These drops go through the real grid and table data, so the facts come from the file itself.
afterEach(cleanup)

const drop = (file: File) =>
  fireEvent.drop(screen.getByRole('button', { name: 'Drop a parquet file here or click to select' }), {
    dataTransfer: { files: [file] },
  })

describe('a dropped file shown by the table', () => {
  it('shows its name, its size and its stats', async () => {
    render(<ViewerShell onRequestOpen={async () => null} />)
    const bytes = readFileSync(alltypesPlain)
    drop(new File([bytes], 'alltypes_plain.parquet'))
    await waitFor(() => expect(toolbarFacts()?.stats).toBe('·8rows·11cols'))
    expect(toolbarFacts()).toEqual({ name: 'alltypes_plain.parquet', badge: '1.8 KB', stats: '·8rows·11cols' })
  })

  it('keeps the badge "0 B" and no stats for an empty file, whose failure the table shows', async () => {
    render(<ViewerShell onRequestOpen={async () => null} />)
    drop(new File([], 'empty.parquet'))
    expect(await screen.findByText('parquet file is too short')).toBeTruthy()
    expect(toolbarFacts()).toEqual({ name: 'empty.parquet', badge: '0 B', stats: null })
  })
})
