// Vitest runs a file's cases one after another without a turn of the event loop between them, so
// cases that never wait for I/O would hold the worker's loop from the first to the last.
import { beforeEach } from 'vitest'
import { loopTurn } from './loopTurn.js'

beforeEach(loopTurn)
