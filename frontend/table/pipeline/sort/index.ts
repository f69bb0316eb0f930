// The sort machinery: radix keys for numbers and texts, the row comparators, and the sort in
// slices that yields between them. Its one entry is the view's sort, as a pipeline run calls it.
export { sortView } from './viewSort.js'
