import { useEffect, useRef, type ReactNode } from 'react';
import Box from '@mui/material/Box';
import { BrowserRouter, useLocation, useRoutes, type RouteObject } from 'react-router-dom';
import AppHeader from './AppHeader';
import { MENU_ITEMS } from './menu';
import Sidebar from './Sidebar';

/** The route table: one route per menu entry, showing that entry's screen. */
export const APP_ROUTES: readonly RouteObject[] = MENU_ITEMS.map(({ path, screen: Screen }) => ({
  path,
  element: <Screen />,
}));

/** The screen of the current route. */
export function AppRoutes() {
  return useRoutes([...APP_ROUTES]);
}

/**
 * The frame around the content area: sidebar, header and the scrolling content.
 * Another screen opens at its top, not at the height the last one was scrolled to.
 */
export function AppFrame({ children }: { children: ReactNode }) {
  const { pathname } = useLocation();
  const content = useRef<HTMLElement>(null);
  useEffect(() => {
    content.current?.scrollTo?.(0, 0);
  }, [pathname]);
  return (
    <Box className="app-shell" sx={{ display: 'flex', height: '100vh' }}>
      <Sidebar />
      <Box className="app-main" sx={{ flexGrow: 1, display: 'flex', flexDirection: 'column' }}>
        <AppHeader />
        <Box
          component="main"
          ref={content}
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
