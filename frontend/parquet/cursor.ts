/** The shared read position of every decoder: reads happen at `offset`, which each reader advances. */
export interface ByteCursor {
  view: DataView
  offset: number
}

/** A cursor at the start of `bytes` (a view over exactly those bytes, no copy). */
export function cursorOver(bytes: Uint8Array | ArrayBuffer, offset = 0): ByteCursor {
  const view = bytes instanceof ArrayBuffer
    ? new DataView(bytes)
    : new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength)
  return { view, offset }
}

/** The cursor's remaining bytes as a byte view in the same buffer. */
export function remainingBytes(cursor: ByteCursor): Uint8Array {
  const { view, offset } = cursor
  return new Uint8Array(view.buffer, view.byteOffset + offset, Math.max(0, view.byteLength - offset))
}
