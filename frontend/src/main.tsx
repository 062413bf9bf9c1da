import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

function App() {
  return <div className="app-shell">셀바네 교회재정관리시스템</div>;
}

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
