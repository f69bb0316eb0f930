// The page's side of the command bridge, run at document start in every page of the window.
(() => {
  const key = '@BRIDGE_KEY@'
  const endpoint = '@BRIDGE_ENDPOINT@'

  // Everything the bridge calls is taken now, before any page script runs: script that later replaces
  // fetch, a prototype method or a getter on Object.prototype must not see the key or the replies.
  const apply = Reflect.apply
  const nativeFetch = window.fetch
  const encode = encodeURIComponent
  const stringify = JSON.stringify
  const parse = JSON.parse
  const startsWith = String.prototype.startsWith
  const responseOk = Object.getOwnPropertyDescriptor(Response.prototype, 'ok').get
  const responseHeaders = Object.getOwnPropertyDescriptor(Response.prototype, 'headers').get
  const responseBody = Object.getOwnPropertyDescriptor(Response.prototype, 'body').get
  const responseText = Response.prototype.text
  const headerOf = Headers.prototype.get
  const getReader = ReadableStream.prototype.getReader
  const readChunk = ReadableStreamDefaultReader.prototype.read
  const NativeUint8Array = Uint8Array
  const setBytes = Uint8Array.prototype.set
  const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype)
  const bufferOf = Object.getOwnPropertyDescriptor(typedArrayPrototype, 'buffer').get
  const lengthOf = Object.getOwnPropertyDescriptor(typedArrayPrototype, 'byteLength').get
  const sliceBuffer = ArrayBuffer.prototype.slice
  const max = Math.max
  const NativeError = Error
  const freeze = Object.freeze
  const defineProperty = Object.defineProperty

  // Read chunk by chunk into one buffer of the announced length: Response.arrayBuffer() takes time
  // that grows with the square of the size in this engine (minutes for 1 GiB).
  async function bytesOf(response) {
    const reader = apply(getReader, apply(responseBody, response, []), [])
    const announced = Number(apply(headerOf, apply(responseHeaders, response, []), ['Content-Length']))
    let out = new NativeUint8Array(announced > 0 ? announced : 0)
    let filled = 0
    for (;;) {
      const { done, value } = await apply(readChunk, reader, [])
      if (done) break
      const size = apply(lengthOf, value, [])
      if (filled + size > apply(lengthOf, out, [])) {
        const grown = new NativeUint8Array(max(filled + size, 2 * apply(lengthOf, out, [])))
        apply(setBytes, grown, [out])
        out = grown
      }
      apply(setBytes, out, [value, filled])
      filled += size
    }
    const buffer = apply(bufferOf, out, [])
    return filled === apply(lengthOf, out, []) ? buffer : apply(sliceBuffer, buffer, [0, filled])
  }

  async function invoke(command, args = {}) {
    // Options without a prototype, so no inherited getter is consulted while fetch reads them.
    const response = await nativeFetch(endpoint + encode(command), {
      __proto__: null,
      method: 'POST',
      headers: { __proto__: null, 'Content-Type': 'application/json', '@KEY_HEADER@': key },
      body: stringify(args ?? {}),
      cache: 'no-store',
    })
    if (!apply(responseOk, response, [])) throw new NativeError(await apply(responseText, response, []))
    const type = apply(headerOf, apply(responseHeaders, response, []), ['Content-Type']) ?? ''
    if (apply(startsWith, type, ['application/octet-stream'])) return await bytesOf(response)
    return parse(await apply(responseText, response, []))
  }

  defineProperty(window, '__TABRIN_BRIDGE__', {
    value: freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: false,
  })
})()
