import { useState } from 'react';
import AppBar from '@mui/material/AppBar';
import Chip from '@mui/material/Chip';
import Toolbar from '@mui/material/Toolbar';
import Typography from '@mui/material/Typography';
import ChurchIcon from '@mui/icons-material/Church';

function todayLongKorean(): string {
  return new Date().toLocaleDateString('ko-KR', { year: 'numeric', month: 'long', day: 'numeric' });
}

export default function AppHeader() {
  // Taken once when the page loads; the header is not redrawn at midnight.
  const [today] = useState(todayLongKorean);
  return (
    <AppBar
      position="static"
      className="app-header"
      sx={{ bgcolor: '#4CAF50', boxShadow: '0 2px 4px rgba(0,0,0,0.1)' }}
    >
      <Toolbar>
        <ChurchIcon sx={{ mr: '8px' }} />
        <Typography variant="h6" component="h1" sx={{ fontWeight: 'bold', flexGrow: 1 }}>
          셀바네 교회재정관리시스템
        </Typography>
        <Chip
          variant="outlined"
          label={`오늘: ${today}`}
          sx={{ color: '#fff', borderColor: 'rgba(255,255,255,0.3)', fontWeight: 500 }}
        />
      </Toolbar>
    </AppBar>
  );
}
