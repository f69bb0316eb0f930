// The shell's face: the app the page renders, and the size text the desktop checks compare.
export { DesktopApp } from './DesktopApp.js'
export { formatFileSize } from './format.js'
