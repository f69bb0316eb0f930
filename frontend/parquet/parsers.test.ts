import { builtInParsers, parsersInForce } from './parsers.js'

const {
  timestampFromMilliseconds, timestampFromMicroseconds, timestampFromNanoseconds, dateFromDays, stringFromBytes,
  geometryFromBytes, geographyFromBytes,
} = builtInParsers

const millisOf = (value: unknown) => (value as Date).getTime()

describe('date-time hooks', () => {
  it.each([
    ['ms', () => timestampFromMilliseconds(1_234n), 1_234],
    ['ms as a number', () => timestampFromMilliseconds(-5), -5],
    ['µs 1,500', () => timestampFromMicroseconds(1_500n), 1],
    ['µs -1,500, rounded down', () => timestampFromMicroseconds(-1_500n), -2],
    ['µs -999', () => timestampFromMicroseconds(-999n), -1],
    ['µs -1,000', () => timestampFromMicroseconds(-1_000n), -1],
    ['ns 1,999,999', () => timestampFromNanoseconds(1_999_999n), 1],
    ['ns -1,999,999, rounded down', () => timestampFromNanoseconds(-1_999_999n), -2],
    ['ns -1', () => timestampFromNanoseconds(-1n), -1],
    ['ns at the largest INT64', () => timestampFromNanoseconds((1n << 63n) - 1n), 9_223_372_036_854],
    ['days 1', () => dateFromDays(1), Date.parse('1970-01-02T00:00:00Z')],
    ['days -1', () => dateFromDays(-1), Date.parse('1969-12-31T00:00:00Z')],
    ['ms at the upper limit', () => timestampFromMilliseconds(8_640_000_000_000_000n), 8.64e15],
    ['ms at the lower limit', () => timestampFromMilliseconds(-8_640_000_000_000_000n), -8.64e15],
  ])('%s', (_, convert, expected) => {
    const value = convert()
    expect(value).toBeInstanceOf(Date)
    expect(millisOf(value)).toBe(expected)
  })

  it.each([
    ['ms just past the limit', () => timestampFromMilliseconds(8_640_000_000_000_001n)],
    ['ms at the smallest INT64', () => timestampFromMilliseconds(-(1n << 63n))],
    ['µs at the largest INT64', () => timestampFromMicroseconds((1n << 63n) - 1n)],
    ['days far out', () => dateFromDays(2 ** 31 - 1)],
  ])('%s gives an invalid date-time rather than failing', (_, convert) => {
    const value = convert()
    expect(value).toBeInstanceOf(Date)
    expect(millisOf(value)).toBeNaN()
  })
})

describe('stringFromBytes', () => {
  it.each([
    [[0xef, 0xbb, 0xbf, 0x41], '\ufeffA'],
    [[0xef, 0xbb, 0xbf], '\ufeff'],
    [[0xff], '\ufffd'],
    [[0x61, 0xc3], 'a\ufffd'],
    [[0xc3, 0xa9, 0xe2, 0x82, 0xac], 'é€'],
    [[0x41, 0xef, 0xbb, 0xbf], 'A\ufeff'],
    [[], ''],
  ])('%j gives %j', (bytes, expected) => {
    expect(stringFromBytes(Uint8Array.from(bytes))).toBe(expected)
  })

  it('leaves an absent value absent', () => {
    expect(stringFromBytes(undefined)).toBeUndefined()
  })
})

describe('geometry hooks', () => {
  // A little-endian point (1, 2) followed by bytes that belong to something else.
  const point = new Uint8Array(21)
  const view = new DataView(point.buffer)
  point[0] = 1
  view.setUint32(1, 1, true)
  view.setFloat64(5, 1, true)
  view.setFloat64(13, 2, true)

  it.each([['geometryFromBytes', geometryFromBytes], ['geographyFromBytes', geographyFromBytes]])(
    '%s reads WKB from the start of the view, absent staying absent',
    (_, hook) => {
      const inner = new Uint8Array(40)
      inner.set(point, 7)
      expect(hook(inner.subarray(7, 28))).toEqual({ type: 'Point', coordinates: [1, 2] })
      expect(hook(undefined)).toBeUndefined()
      expect(() => hook(inner.subarray(7, 27))).toThrow(Error)
    },
  )
})

describe('parsersInForce', () => {
  it('puts each named hook in place of the built-in one and keeps the rest', () => {
    const stringFromBytes = () => 'mine'
    const parsers = parsersInForce({ stringFromBytes })
    expect(parsers.stringFromBytes).toBe(stringFromBytes)
    expect(parsers.dateFromDays).toBe(builtInParsers.dateFromDays)
    expect(parsersInForce(undefined)).toBe(builtInParsers)
    expect(parsersInForce({ dateFromDays: undefined }).dateFromDays).toBe(builtInParsers.dateFromDays)
  })
})
