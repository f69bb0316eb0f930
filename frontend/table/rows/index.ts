// The rows of the view: which blocks of 500 display rows a range or a list of positions needs,
// the columns cut into slabs read apart, the block table that stores each slab's rows and failures
// and lets the oldest go, the scattered reads of a view's file rows, and the loads that tie them
// together for the data state.
export { createBlockLoads } from './blockLoads.js'
export { blocksOfPositions, blocksOfRange } from './blockRequests.js'
