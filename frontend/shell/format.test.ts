import { formatCount, formatFileSize } from './format.js'

describe('formatFileSize', () => {
  it.each([
    [0, '0 B'],
    [1_023, '1023 B'],
    [1_024, '1.0 KB'],
    [1_280, '1.3 KB'],
    [1_152, '1.1 KB'],
    [1_075, '1.0 KB'],
    [1_048_575, '1024.0 KB'],
    [1_048_576, '1.0 MB'],
    [1_310_720, '1.3 MB'],
    [1_073_741_823, '1024.0 MB'],
    [1_073_741_824, '1.0 GB'],
    [1_342_177_280, '1.3 GB'],
    [5 * 1024 ** 4, '5120.0 GB'],
  ])('%d bytes show as %s', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text)
  })
})

describe('formatCount', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1_000, '1,000'],
    [1_234_567, '1,234,567'],
    [5_000_000_000, '5,000,000,000'],
  ])('%d is written %s', (count, text) => {
    expect(formatCount(count)).toBe(text)
  })
})
