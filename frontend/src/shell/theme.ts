import { createTheme } from '@mui/material/styles';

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
    MuiPaper: {
      styleOverrides: { root: { backgroundImage: 'none' } },
    },
  },
});
