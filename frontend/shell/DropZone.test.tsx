// @vitest-environment happy-dom
import { cleanup, fireEvent, render, screen } from '@testing-library/react'
import userEvent from '@testing-library/user-event'
import { DropZone } from './DropZone.js'

afterEach(cleanup)

describe('DropZone without a custom open', () => {
  it('opens its own picker once per click, and hands on a chosen file without the ending test', async () => {
    // As when the user widens the picker's own filter to every file.
    const user = userEvent.setup({ applyAccept: false })
    const onFileSelect = vi.fn()
    const { container } = render(<DropZone onFileSelect={onFileSelect} />)
    const picker = container.querySelector<HTMLInputElement>('input[type="file"]')!
    const click = vi.spyOn(picker, 'click')
    await user.click(screen.getByRole('button', { name: 'Drop a parquet file here or click to select' }))
    expect(click).toHaveBeenCalledTimes(1)
    expect([picker.accept, picker.tabIndex]).toEqual(['.parquet', -1])
    const chosen = new File(['a,b'], 'data.csv')
    await user.upload(picker, chosen)
    expect(onFileSelect).toHaveBeenCalledWith(chosen)
  })

  it('takes its texts and endings from its props', () => {
    const { container } = render(<DropZone onFileSelect={() => {}} label="Drop it" buttonLabel="Pick" accept={['.a', '.b']} />)
    expect(screen.getByRole('button', { name: 'Drop it' })).toBeTruthy()
    expect(screen.getByRole('heading').textContent).toBe('Drop it')
    expect(screen.getByRole('button', { name: 'Pick' })).toBeTruthy()
    expect(container.querySelector<HTMLInputElement>('input[type="file"]')!.accept).toBe('.a,.b')
  })
})

describe('DropZone drops', () => {
  const file = (name: string) => new File(['PAR1'], name)

  it.each([
    ['a .parquet file', [file('a.parquet')], 'a.parquet', 0],
    ['a CSV file before a Parquet file', [file('a.csv'), file('b.parquet')], null, 0],
    ['no file', [], null, 1],
  ])('a drop of %s: the file handed on %s, the host asked %s times', (_, files, selected, fileless) => {
    const onFileSelect = vi.fn()
    const onFilelessDrop = vi.fn()
    render(<DropZone onFileSelect={onFileSelect} onFilelessDrop={onFilelessDrop} onCustomOpen={() => {}} />)
    fireEvent.drop(screen.getByRole('button', { name: 'Drop a parquet file here or click to select' }), { dataTransfer: { files } })
    expect(onFileSelect.mock.calls.map(([chosen]) => (chosen as File).name)).toEqual(selected ? [selected] : [])
    expect(onFilelessDrop).toHaveBeenCalledTimes(fileless)
  })
})
