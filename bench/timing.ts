/** The median time in milliseconds of `measuredRuns` runs, after `warmupRuns` untimed ones. */
export async function medianMillis(
  run: () => Promise<unknown> | unknown, warmupRuns: number, measuredRuns: number,
): Promise<number> {
  for (let i = 0; i < warmupRuns; i++) await run()
  const times: number[] = []
  for (let i = 0; i < measuredRuns; i++) {
    const start = performance.now()
    await run()
    times.push(performance.now() - start)
  }
  times.sort((a, b) => a - b)
  return times[times.length >> 1]
}

/**
 * The best rate, in units per second, of `run` (which handles `units` each call) over `rounds`
 * rounds that each repeat it for a share of `minimumMillis`.
 */
export function bestRate(units: number, run: () => unknown, rounds: number, minimumMillis: number): number {
  let best = 0
  for (let round = 0; round < rounds; round++) {
    let runs = 0
    const start = performance.now()
    let elapsed = 0
    while (elapsed < minimumMillis / rounds) {
      run()
      runs++
      elapsed = performance.now() - start
    }
    best = Math.max(best, (units * runs) / (elapsed / 1000))
  }
  return best
}
