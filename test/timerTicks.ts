// A chain of zero-delay timers run beside work under test: how often the event loop came round
// to timers while the work ran, which a step over all rows without a yield keeps at none.
export interface TimerTicks {
  /** Ends the chain and gives the ticks it had. */
  stop(): number
}

export function timerTicks(): TimerTicks {
  let ticks = 0
  let ticking = true
  const tick = () => {
    ticks++
    if (ticking) setTimeout(tick, 0)
  }
  setTimeout(tick, 0)
  return {
    stop() {
      ticking = false
      return ticks
    },
  }
}
