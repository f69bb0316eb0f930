import { describe, expect, it, vi } from 'vitest'
import { runWithLimit, yieldByTimer } from './schedule.js'

describe('yieldByTimer', () => {
  it('resumes behind a timer queued before it', async () => {
    const order: string[] = []
    setTimeout(() => order.push('queued'), 0)
    await yieldByTimer()
    order.push('resumed')
    expect(order).toEqual(['queued', 'resumed'])
  })
})

describe('runWithLimit', () => {
  /** Tasks that each wait until released, recording starts and the peak number in flight. */
  function gatedRun() {
    const started: number[] = []
    const gates = new Map<number, () => void>()
    let inFlight = 0
    let peak = 0
    const run = (task: number) => {
      started.push(task)
      inFlight++
      peak = Math.max(peak, inFlight)
      return new Promise<void>((resolve) => gates.set(task, () => { inFlight--; resolve() }))
    }
    return { run, started, release: (task: number) => gates.get(task)!(), peak: () => peak }
  }

  it('starts tasks in order with at most the limit in flight, refilling as each finishes', async () => {
    const gated = gatedRun()
    let done = false
    const whole = runWithLimit([0, 1, 2, 3, 4], 2, gated.run).then(() => { done = true })
    expect(gated.started).toEqual([0, 1])
    gated.release(1)
    await yieldByTimer()
    expect(gated.started).toEqual([0, 1, 2])
    gated.release(0)
    gated.release(2)
    await yieldByTimer()
    expect(gated.started).toEqual([0, 1, 2, 3, 4])
    expect(done).toBe(false)
    gated.release(3)
    gated.release(4)
    await whole
    expect(gated.peak()).toBe(2)
  })

  it('completes at once without tasks', async () => {
    await expect(runWithLimit([], 4, () => Promise.reject(new Error('never')))).resolves.toBeUndefined()
  })

  it('fails the whole when a task fails, while the other workers go on', async () => {
    const ran: number[] = []
    const run = async (task: number) => {
      await yieldByTimer()
      if (task === 0) throw new Error('task 0 failed')
      ran.push(task)
    }
    await expect(runWithLimit([0, 1, 2, 3], 2, run)).rejects.toThrow('task 0 failed')
    await vi.waitFor(() => expect(ran).toEqual([1, 2, 3]))
  })
})
