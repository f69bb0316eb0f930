// Waits for what the DOM shows last as long as a loaded machine may need; a fault still fails,
// only later. Testing Library's default of 1 s is near what a real file's read takes there.
import { configure } from '@testing-library/dom'

configure({ asyncUtilTimeout: 20_000 })
