import timers from 'node:timers'

// Taken when the module loads, before a test can put fake timers in their place.
const { setImmediate } = timers
const now = performance.now.bind(performance)

// How long a test's own loop may hold the event loop between turns.
const heldAtMostMs = 100
let lastTurn = now()

/**
 * Resolves once the event loop has polled for I/O. A Vitest worker reads the replies to its reports
 * only there and gives up on one 60 s after sending it, so work that holds the loop that long fails
 * the run though its tests pass. An immediate runs after the poll of the loop's turn, or of the next
 * turn when set from an immediate; so the second of two runs after a poll that began after the call.
 */
export function loopTurn(): Promise<void> {
  return new Promise((resolve) => {
    setImmediate(() => setImmediate(() => {
      lastTurn = now()
      resolve()
    }))
  })
}

/** `loopTurn` where the loop has been held longer than `heldAtMostMs` since the last one: for each step of a long loop. */
export function loopTurnDue(): Promise<void> {
  return now() - lastTurn > heldAtMostMs ? loopTurn() : Promise.resolve()
}
