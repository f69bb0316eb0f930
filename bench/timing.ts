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
