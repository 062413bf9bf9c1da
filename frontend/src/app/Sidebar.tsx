import Box from '@mui/material/Box';
import Divider from '@mui/material/Divider';
import Drawer from '@mui/material/Drawer';
import List from '@mui/material/List';
import ListItem from '@mui/material/ListItem';
import ListItemButton from '@mui/material/ListItemButton';
import ListItemIcon from '@mui/material/ListItemIcon';
import ListItemText from '@mui/material/ListItemText';
import Typography from '@mui/material/Typography';
import { useLocation, useNavigate } from 'react-router-dom';
import { APP_VERSION, DRAWER_WIDTH, MENU_ITEMS } from './menu';

export default function Sidebar() {
  const location = useLocation();
  const navigate = useNavigate();

  return (
    <Drawer
      variant="permanent"
      className="app-sidebar"
      sx={{
        width: DRAWER_WIDTH,
        flexShrink: 0,
        '& .MuiDrawer-paper': { width: DRAWER_WIDTH, bgcolor: '#2c3e50', color: '#fff' },
      }}
    >
      <List sx={{ pt: '8px' }} component="nav" aria-label="메뉴">
        <ListItem sx={{ flexDirection: 'column', alignItems: 'center', mb: '8px' }}>
          <Box
            component="img"
            src="/prayer_bible.png"
            alt="교회 로고"
            className="app-sidebar-logo"
            sx={{ width: 88, height: 88, objectFit: 'cover', borderRadius: '8px', mb: '8px' }}
          />
          <Typography sx={{ fontSize: '14px', fontWeight: 'bold', color: '#fff', textAlign: 'center' }}>
            셀바네
          </Typography>
          <Typography sx={{ fontSize: '11px', color: '#ecf0f1', textAlign: 'center' }}>
            교회재정프로그램 V{APP_VERSION}
          </Typography>
        </ListItem>
        <Divider sx={{ borderColor: '#34495e', mb: '16px' }} />
        {MENU_ITEMS.map(({ text, icon: Icon, path }) => {
          const selected = location.pathname === path;
          return (
            <ListItemButton
              key={path}
              selected={selected}
              data-path={path}
              onClick={() => navigate(path)}
              sx={{
                '&:hover': { bgcolor: '#34495e' },
                '&.Mui-selected, &.Mui-selected:hover': {
                  bgcolor: '#34495e',
                  borderLeft: '4px solid #4CAF50',
                },
              }}
            >
              <ListItemIcon sx={{ minWidth: 36, color: '#fff' }}>
                <Icon />
              </ListItemIcon>
              <ListItemText primary={text} />
            </ListItemButton>
          );
        })}
      </List>
    </Drawer>
  );
}
