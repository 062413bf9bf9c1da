import { createTheme } from '@mui/material/styles';

/** The narrowest window (in CSS pixels) that gets the full layouts; the start size is 1180, the minimum 960. */
export const WIDE_WINDOW_PX = 1100;
/** Media query of a window at least `WIDE_WINDOW_PX` wide. */
export const WIDE_WINDOW = `(min-width:${WIDE_WINDOW_PX}px)`;

export const appTheme = createTheme({
  palette: {
    mode: 'light',
    primary: { main: '#2e7d32', contrastText: '#ffffff' },
    secondary: { main: '#1565c0', contrastText: '#ffffff' },
    background: { default: '#f5f5f5', paper: '#ffffff' },
    text: { primary: '#1f2933', secondary: '#52616b' },
  },
  typography: {
    fontFamily: ['Malgun Gothic', 'Arial', 'sans-serif'].join(','),
  },
  components: {
    MuiCssBaseline: {
      styleOverrides: {
        'html, body, #root': {
          minHeight: '100%',
          background: '#f5f5f5',
          color: '#1f2933',
          colorScheme: 'light',
        },
        body: { margin: 0 },
        'input, textarea, select, button': { colorScheme: 'light' },
      },
    },
    // A disabled button takes a press itself and refuses it there, where the
    // press can be seen to go nowhere, rather than letting it through to what
    // lies beneath (the backdrop of a dialog fading out, the row under it).
    MuiButtonBase: {
      styleOverrides: { root: { '&[disabled]': { pointerEvents: 'auto' } } },
    },
    MuiPaper: {
      styleOverrides: { root: { backgroundImage: 'none' } },
    },
    // Headers, figures, dates and labels keep to one line in narrow windows;
    // only the left-aligned text columns wrap, between words as Korean is set
    // (never inside a name such as 헌금자26), and narrow windows pad cells less.
    MuiTableCell: {
      styleOverrides: {
        root: {
          wordBreak: 'keep-all',
          [`@media (max-width:${WIDE_WINDOW_PX - 0.05}px)`]: { paddingLeft: 8, paddingRight: 8 },
        },
        head: { whiteSpace: 'nowrap' },
        alignRight: { whiteSpace: 'nowrap' },
        alignCenter: { whiteSpace: 'nowrap' },
      },
    },
  },
});
