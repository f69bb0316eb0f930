import { createRoot } from 'react-dom/client'
import { DesktopApp } from '../shell/index.js'

const root = document.getElementById('root')
if (root) createRoot(root).render(<DesktopApp />)
