import { fileNameFromPath, fileNameFromUrl } from './fileNames.js'

describe('fileNameFromPath', () => {
  it.each([
    ['C:\\Users\\ana\\data\\sales.parquet', 'sales.parquet'],
    ['C:\\Users\\ana/data\\mixed/last.parquet', 'last.parquet'],
    ['C:/Users/ana\\data\\back.parquet', 'back.parquet'],
    ['/home/ana/rows.parquet', 'rows.parquet'],
    ['alone.parquet', 'alone.parquet'],
    ['', ''],
  ])('%s is named %s', (path, name) => {
    expect(fileNameFromPath(path)).toBe(name)
  })
})

describe('fileNameFromUrl', () => {
  it.each([
    ['https://example.com/data/a%20b.parquet?x=1', 'a%20b.parquet'],
    ['https://example.com/', ''],
    ['not a url/at all.parquet', 'not a url/at all.parquet'],
  ])('%s is named %s', (url, name) => {
    expect(fileNameFromUrl(url)).toBe(name)
  })
})
