/**
 * Completes from a zero-delay timer, behind input, drawing and other work already queued, timers
 * included, which the reader's `yieldByMessage` is not; nested, it pays the engines' timer clamp.
 */
export function yieldByTimer(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0))
}

/**
 * Runs a generator's steps (each ended by a bare `yield`) to its end with `yieldByTimer` between
 * two of them, so that input runs and a superseded run stops within one step. Gives its value, or
 * undefined once `isStale` answers true after a yield.
 */
export async function runInSteps<T>(steps: Generator<void, T>, isStale: () => boolean): Promise<T | undefined> {
  for (let step = steps.next(); ; step = steps.next()) {
    if (step.done) return step.value
    await yieldByTimer()
    if (isStale()) return undefined
  }
}

/**
 * Runs `run` over the tasks in list order with at most `limit` in flight; a finished task frees
 * its worker for the next one at once. A failing task fails the whole while the others go on.
 */
export async function runWithLimit<T>(
  tasks: readonly T[],
  limit: number,
  run: (task: T) => Promise<unknown>,
): Promise<void> {
  let next = 0
  const worker = async () => {
    while (next < tasks.length) {
      const task = tasks[next++]
      await run(task)
    }
  }
  const workers: Promise<void>[] = []
  const count = Math.min(limit, tasks.length)
  for (let k = 0; k < count; k++) workers.push(worker())
  await Promise.all(workers)
}
