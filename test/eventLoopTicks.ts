// A chain of tasks run beside work under test: how often the event loop came round to them while
// the work ran, which a step over all rows without a yield keeps at none. A chain of zero-delay
// timers counts turns by the clock as much as by yields (Node holds such a timer for 1 ms); a
// chain of posted messages takes a turn in step with each posted message the work yields by.
export interface EventLoopTicks {
  /** Ends the chain and gives the ticks it had. */
  stop(): number
}

function ticksOf(schedule: (tick: () => void) => void): EventLoopTicks {
  let ticks = 0
  let ticking = true
  const tick = () => {
    ticks++
    if (ticking) schedule(tick)
  }
  schedule(tick)
  return {
    stop() {
      ticking = false
      return ticks
    },
  }
}

export const timerTicks = () => ticksOf((tick) => setTimeout(tick, 0))

export function messageTicks(): EventLoopTicks {
  const channel = new MessageChannel()
  let next: (() => void) | undefined
  channel.port1.onmessage = () => next?.()
  const ticks = ticksOf((tick) => {
    next = tick
    channel.port2.postMessage(null)
  })
  return {
    stop() {
      channel.port1.close()
      return ticks.stop()
    },
  }
}
