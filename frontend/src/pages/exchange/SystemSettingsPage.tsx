import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import CircularProgress from '@mui/material/CircularProgress';
import Grid from '@mui/material/Grid';
import Paper from '@mui/material/Paper';
import Typography from '@mui/material/Typography';
import BackupIcon from '@mui/icons-material/Backup';
import DatasetIcon from '@mui/icons-material/Dataset';
import DeleteForeverIcon from '@mui/icons-material/DeleteForever';
import InfoIcon from '@mui/icons-material/Info';
import MoveToInboxIcon from '@mui/icons-material/MoveToInbox';
import RestoreIcon from '@mui/icons-material/Restore';
import { useNotice } from '../../components/Notice';
import { errorDetail } from '../../lib/errors';
import { confirmed, prompted } from '../../lib/gestures';
import { useAction } from '../../lib/useAction';
import {
  DEFAULT_YEAR_KEY,
  DUMMY_CONFIRM,
  IMPORT_CONFIRM,
  RESET_PROMPT,
  RESET_WORD,
  RESTORE_CONFIRM,
  RESTORE_DONE,
  RESTORE_START_DIR,
  dummySuccessText,
  importSuccessText,
  importedYear,
  modifiedText,
  resetSuccessText,
} from './systemSettingsTexts';
import {
  addTestData,
  backupInfo,
  importVersion31,
  revealFolder,
  pickRestoreFile,
  readFileAsBase64,
  resetBooks,
  restoreBackup,
  saveBackup,
  type BackupInfo,
} from '../../api/exchange';

interface Message {
  type: 'success' | 'error';
  text: string;
}

function Heading({ icon, children }: { icon: ReactNode; children: ReactNode }) {
  return (
    <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, mb: 1 }}>
      {icon}
      <Typography variant="h6" sx={{ fontWeight: 'bold' }}>
        {children}
      </Typography>
    </Box>
  );
}

const spinner = <CircularProgress size={24} color="inherit" />;

export default function SystemSettingsPage() {
  const [info, setInfo] = useState<BackupInfo | null>(null);
  // One action at a time: every button below waits for the one running, from its click to its reply.
  const { busy, guard } = useAction();
  // The actions' results stay in the bar until closed or replaced: it takes no room of the
  // screen, so no card or button moves when a result comes or goes, and it stands at the
  // top, over the heading and the information, clear of the actions' buttons below.
  const { notify, dismiss, notice } = useNotice({ autoHideMs: null, at: 'top' });
  const setMessage = useCallback(
    (message: Message | null) => (message ? notify(message.text, message.type) : dismiss()),
    [notify, dismiss],
  );
  const chooser = useRef<HTMLInputElement>(null);

  const loadInfo = useCallback(async () => {
    try {
      const data = await backupInfo();
      setInfo(data ?? null);
    } catch (error) {
      console.error('데이터베이스 정보를 불러오지 못했습니다:', error);
    }
  }, []);

  useEffect(() => {
    void loadInfo();
  }, [loadInfo]);

  const backup = guard(async () => {
    setMessage(null);
    try {
      const data = await saveBackup();
      setMessage({ type: 'success', text: `백업 완료: ${data?.saved_path ?? ''}` });
      await revealFolder(data?.backup_directory ?? '');
    } catch (error) {
      setMessage({ type: 'error', text: `백업 실패: ${errorDetail(error)}` });
    }
  });

  const openFolder = () => {
    void revealFolder(info?.backup_directory ?? '').catch((error) =>
      console.error('백업 폴더를 열지 못했습니다:', error),
    );
  };

  const restore = guard(async () => {
    let chosen: string | null;
    try {
      chosen = await pickRestoreFile(info?.backup_directory || RESTORE_START_DIR);
    } catch {
      return false;
    }
    if (!chosen) return false;
    if (!confirmed(RESTORE_CONFIRM)) return false;
    setMessage(null);
    try {
      const [filename, content] = await readFileAsBase64(chosen);
      await restoreBackup({ filename, content_base64: content });
      setMessage({ type: 'success', text: RESTORE_DONE });
      await loadInfo();
    } catch (error) {
      setMessage({ type: 'error', text: `복원 실패: ${errorDetail(error)}` });
    }
  });

  const clearChooser = () => {
    if (chooser.current) chooser.current.value = '';
  };

  // The file chooser's file belongs to the press that opened it: a file handed over unasked runs nothing.
  const asked = useRef(false);
  const chooseV31 = guard(() => {
    asked.current = true;
    chooser.current?.click();
  });

  const importV31 = guard(async (file: File | undefined) => {
    if (!file || !asked.current) return false;
    asked.current = false;
    if (!confirmed(IMPORT_CONFIRM)) {
      clearChooser();
      return false;
    }
    setMessage(null);
    try {
      const form = new FormData();
      form.append('file', file);
      const data = await importVersion31(form);
      const year = importedYear(data);
      if (year !== null) localStorage.setItem(DEFAULT_YEAR_KEY, year);
      setMessage({ type: 'success', text: importSuccessText(data) });
      await loadInfo();
    } catch (error) {
      setMessage({ type: 'error', text: `V3.1 DB 가져오기 실패: ${errorDetail(error)}` });
    } finally {
      clearChooser();
    }
  });

  const reset = guard(async () => {
    if (prompted(RESET_PROMPT) !== RESET_WORD) return false;
    setMessage(null);
    try {
      const data = await resetBooks();
      localStorage.removeItem(DEFAULT_YEAR_KEY);
      setMessage({ type: 'success', text: resetSuccessText(data) });
      await loadInfo();
    } catch (error) {
      setMessage({ type: 'error', text: `DB 초기화 실패: ${errorDetail(error)}` });
    }
  });

  const generateDummy = guard(async () => {
    if (!confirmed(DUMMY_CONFIRM)) return false;
    setMessage(null);
    try {
      const data = await addTestData();
      setMessage({ type: 'success', text: dummySuccessText(data) });
      await loadInfo();
    } catch (error) {
      setMessage({ type: 'error', text: `더미 데이터 생성 실패: ${errorDetail(error)}` });
    }
  });

  return (
    <Grid container spacing={3}>
      {notice}
      <Grid size={12}>
        <Typography variant="h4" sx={{ fontWeight: 'bold' }}>
          시스템설정
        </Typography>
      </Grid>

      <Grid size={12}>
        <Card>
          <CardContent>
            <Heading icon={<InfoIcon sx={{ color: '#2196F3' }} />}>데이터베이스 정보</Heading>
            {info && (
              <Box>
                <Typography>{`파일 크기: ${info.size_mb} MB`}</Typography>
                <Typography>{`마지막 수정: ${modifiedText(info.last_modified)}`}</Typography>
                <Typography>{`백업 폴더: ${info.backup_directory}`}</Typography>
              </Box>
            )}
          </CardContent>
        </Card>
      </Grid>

      <Grid size={{ xs: 12, md: 6 }}>
        <Paper sx={{ p: 3, height: '100%' }}>
          <Heading icon={<BackupIcon sx={{ color: '#4CAF50' }} />}>데이터 백업</Heading>
          <Typography variant="body2" sx={{ mb: 2 }}>
            현재 데이터베이스를 파일로 저장합니다. 정기적으로 백업해 데이터 손실을 예방하십시오.
          </Typography>
          <Button fullWidth variant="contained" color="success" startIcon={<BackupIcon />} disabled={busy} onClick={() => void backup()}>
            {busy ? spinner : '데이터 백업'}
          </Button>
        </Paper>
      </Grid>

      <Grid size={{ xs: 12, md: 6 }}>
        <Paper sx={{ p: 3, height: '100%' }}>
          <Heading icon={<RestoreIcon sx={{ color: '#FF9800' }} />}>데이터 복원</Heading>
          <Typography variant="body2" sx={{ mb: 2 }}>
            V4에서 만든 백업 DB 파일을 복원합니다. 복원 전에 현재 데이터는 자동 백업됩니다.
          </Typography>
          {info?.backup_directory && (
            <Button fullWidth size="small" variant="outlined" color="warning" sx={{ mb: 1, textTransform: 'none' }} onClick={openFolder}>
              {`📂 백업 폴더 열기 (${info.backup_directory})`}
            </Button>
          )}
          <Button fullWidth variant="contained" color="warning" startIcon={<RestoreIcon />} disabled={busy} onClick={() => void restore()}>
            복원 파일 선택
          </Button>
        </Paper>
      </Grid>

      <Grid size={12}>
        <Paper sx={{ p: 3, border: '2px solid #1976d2', bgcolor: '#f7fbff' }}>
          <Heading icon={<MoveToInboxIcon sx={{ color: '#1976d2' }} />}>V3.1 DB 가져오기</Heading>
          <Typography variant="body2" sx={{ mb: 2 }}>
            기존 V3.1에서 사용하던 SQLite DB 파일을 선택하면 V4 형식으로 보정해 가져옵니다. 현재 데이터는 먼저 백업되므로
            이전 상태로 되돌릴 수 있습니다.
          </Typography>
          <input
            ref={chooser}
            type="file"
            accept=".db,.sqlite,.sqlite3"
            hidden
            data-testid="v31-file"
            onChange={(event) => void importV31(event.target.files?.[0])}
          />
          <Button
            fullWidth
            variant="contained"
            startIcon={<MoveToInboxIcon />}
            disabled={busy}
            onClick={() => void chooseV31()}
          >
            V3.1 DB 파일 선택
          </Button>
        </Paper>
      </Grid>

      <Grid size={12}>
        <Paper sx={{ p: 3, border: '2px solid #d32f2f', bgcolor: '#fff8f8' }}>
          <Heading icon={<DeleteForeverIcon sx={{ color: '#d32f2f' }} />}>DB 초기화</Heading>
          <Typography variant="body2" sx={{ mb: 2 }}>
            현재 V4 데이터베이스를 자동 백업한 뒤 깨끗한 기본 DB로 되돌립니다. 더미 데이터를 넣었거나 처음부터 다시
            가져오려는 경우 사용하십시오.
          </Typography>
          <Button fullWidth variant="contained" color="error" startIcon={<DeleteForeverIcon />} disabled={busy} onClick={() => void reset()}>
            {busy ? spinner : 'DB 초기화'}
          </Button>
        </Paper>
      </Grid>

      <Grid size={12}>
        <Paper sx={{ p: 3, border: '2px dashed #9c27b0', bgcolor: '#f5f5f5' }}>
          <Heading icon={<DatasetIcon sx={{ color: '#9c27b0' }} />}>테스트용 더미 데이터</Heading>
          <Typography variant="body2" sx={{ mb: 2 }}>
            기능 테스트를 위한 샘플 데이터를 생성합니다. 실제 운영 데이터에는 신중히 사용하십시오.
          </Typography>
          <Button
            fullWidth
            variant="contained"
            startIcon={<DatasetIcon />}
            disabled={busy}
            onClick={() => void generateDummy()}
            sx={{ bgcolor: '#9c27b0', '&:hover': { bgcolor: '#7b1fa2' } }}
          >
            {busy ? spinner : '테스트 데이터 생성'}
          </Button>
        </Paper>
      </Grid>
    </Grid>
  );
}
