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
  const NativeArrayBuffer = ArrayBuffer
  const isSafeInteger = Number.isSafeInteger
  const hasOwn = Object.hasOwn

  // The web process's reads of the files the host opened for this page, when the program has them:
  // the host hands over each opened file's descriptor, with what the grant allows of it. Taken out of
  // the window before any page script runs; every call presents the key besides.
  const files = window.__TABRIN_FILES__
  if (files !== undefined) delete window.__TABRIN_FILES__
  // The host's largest read; a larger one goes to the host, which refuses it.
  const largestRead = 2 ** 30
  const trailerBytes = 8

  const isId = (value) => isSafeInteger(value) && value >= 0 && value <= 0xffffffff

  // An argument exactly as the host reads it from the record: an own key, never an inherited one.
  const argument = (args, name) => (hasOwn(args, name) ? args[name] : undefined)

  // The reply of a read, seek or close served in the web process; undefined when it cannot serve
  // the call (no descriptor for the id, not granted, a failure), which then goes to the host, whose
  // reply or refusal stands. `args` is the record parsed back from the very text sent to the host.
  function served(command, args) {
    const rid = argument(args, 'rid')
    if (command === 'plugin:fs|read') {
      const len = argument(args, 'len')
      if (!isId(rid) || !isSafeInteger(len) || len < 0 || len > largestRead) return undefined
      // The read reply: the bytes read, zeros to len, the count as 8 bytes, most significant first.
      const reply = new NativeArrayBuffer(len + trailerBytes)
      const count = apply(files, undefined, [key, 'read', rid, new NativeUint8Array(reply, 0, len)])
      if (count < 0) return undefined
      const trailer = new NativeUint8Array(reply, len, trailerBytes)
      for (let i = trailerBytes - 1, rest = count; i >= 0; i--, rest = (rest - (rest % 256)) / 256) trailer[i] = rest % 256
      return reply
    }
    if (command === 'plugin:fs|seek') {
      const offset = argument(args, 'offset')
      const whence = argument(args, 'whence')
      if (!isId(rid) || !isSafeInteger(offset) || (whence !== 0 && whence !== 1 && whence !== 2)) return undefined
      const position = apply(files, undefined, [key, 'seek', rid, offset, whence])
      return position < 0 ? undefined : position
    }
    // Dropped here first, so no read after the close is served from this process.
    if (command === 'plugin:resources|close' && isId(rid)) apply(files, undefined, [key, 'close', rid])
    return undefined
  }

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

  // Reads from the file's position straight into `into` (a Uint8Array), as "plugin:fs|read" with
  // `len` = its length would: the count read, or undefined when the web process cannot serve it, and
  // the caller then asks the host with that command.
  function readInto(rid, into) {
    if (files === undefined || !isId(rid)) return undefined
    let size
    try {
      size = apply(lengthOf, into, [])
    } catch {
      return undefined
    }
    if (size > largestRead) return undefined
    const count = apply(files, undefined, [key, 'read', rid, into])
    return count < 0 ? undefined : count
  }

  async function invoke(command, args = {}) {
    // One reading of each: the name as a text and the record as JSON text, so that what is served
    // here and what the host is asked are decided on the same values, whatever a `toString` or a
    // `toJSON` would answer the next time.
    const name = `${command}`
    const body = stringify(args ?? {})
    if (files !== undefined && typeof body === 'string') {
      const record = parse(body)
      if (record !== null && typeof record === 'object') {
        const reply = served(name, record)
        if (reply !== undefined) return reply
      }
    }
    // Options without a prototype, so no inherited getter is consulted while fetch reads them.
    const response = await nativeFetch(endpoint + encode(name), {
      __proto__: null,
      method: 'POST',
      headers: { __proto__: null, 'Content-Type': 'application/json', '@KEY_HEADER@': key },
      body,
      cache: 'no-store',
    })
    if (!apply(responseOk, response, [])) throw new NativeError(await apply(responseText, response, []))
    const type = apply(headerOf, apply(responseHeaders, response, []), ['Content-Type']) ?? ''
    if (apply(startsWith, type, ['application/octet-stream'])) return await bytesOf(response)
    return parse(await apply(responseText, response, []))
  }

  defineProperty(window, '__TABRIN_BRIDGE__', {
    value: freeze({ invoke, readInto }),
    writable: false,
    configurable: false,
    enumerable: false,
  })
})()
