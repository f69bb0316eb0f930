import { createRoot } from 'react-dom/client'

function App() {
  return <p style={{ padding: 16 }}>Tabrin</p>
}

const root = document.getElementById('root')
if (root) createRoot(root).render(<App />)
