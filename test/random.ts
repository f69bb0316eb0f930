/** A deterministic pseudo-random sequence of unsigned 32-bit integers (xorshift), so failures reproduce. */
export function random(seed: number): () => number {
  let state = seed >>> 0 || 1
  return () => {
    state ^= state << 13
    state ^= state >>> 17
    state ^= state << 5
    return state >>> 0
  }
}
