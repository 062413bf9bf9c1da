import type { ReactNode } from 'react';
import Box from '@mui/material/Box';
import { BrowserRouter, Route, Routes } from 'react-router-dom';
import AppHeader from './AppHeader';
import { MENU_ITEMS } from './menu';
import { SCREENS } from './screens';
import Sidebar from './Sidebar';

function Screen({ name }: { name: string }) {
  const Component = SCREENS[name];
  return Component ? <Component /> : null;
}

export function AppRoutes() {
  return (
    <Routes>
      {MENU_ITEMS.map(({ path, screen }) => (
        <Route key={path} path={path} element={<Screen name={screen} />} />
      ))}
    </Routes>
  );
}

/** The frame around the content area: sidebar, header and the scrolling content. */
export function AppFrame({ children }: { children: ReactNode }) {
  return (
    <Box className="app-shell" sx={{ display: 'flex', height: '100vh' }}>
      <Sidebar />
      <Box className="app-main" sx={{ flexGrow: 1, display: 'flex', flexDirection: 'column' }}>
        <AppHeader />
        <Box
          component="main"
          className="app-content"
          sx={{ flexGrow: 1, overflow: 'auto', p: '16px', bgcolor: '#f5f5f5' }}
        >
          {children}
        </Box>
      </Box>
    </Box>
  );
}

export default function App() {
  return (
    <BrowserRouter>
      <AppFrame>
        <AppRoutes />
      </AppFrame>
    </BrowserRouter>
  );
}
