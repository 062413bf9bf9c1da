import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import Alert from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import Divider from '@mui/material/Divider';
import IconButton from '@mui/material/IconButton';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import Snackbar from '@mui/material/Snackbar';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import AddIcon from '@mui/icons-material/Add';
import DeleteIcon from '@mui/icons-material/Delete';
import SearchIcon from '@mui/icons-material/Search';
import { localDateString, type DateRange } from '../../lib/dates';
import { formatNumber, formatWonOrZero } from '../../lib/format';
import { sortNewestFirst } from '../../lib/sort';
import { useSessionState } from '../../lib/useSessionState';
import DataTable, { type DataTableColumn } from '../../components/DataTable';
import PrintButton from '../../components/print/PrintButton';
import A4PrintDocument, { type A4Column } from '../../components/print/A4PrintDocument';
import PageHeader from '../../components/PageHeader';
import DateRangeFields from '../../components/period/DateRangeFields';
import { rangeToLoad } from '../../components/period/rangeToLoad';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import {
  accountChoices,
  emptyLine,
  entryTypeLabel,
  journalFormProblem,
  journalRequest,
  journalTotals,
  newJournalForm,
  reviewLabel,
  type AccountChoice,
  type JournalForm,
  type JournalLineForm,
  type Severity,
} from './journalForm';
import { replyDetail } from '../../lib/errors';
import { addJournalEntry, journalDetails, listJournal, reviewJournalEntry, type JournalDetailRow, type JournalEntryRow } from '../../api/journal';
import { listAccounts } from '../../api/accounts';

interface Message {
  open: boolean;
  text: string;
  severity: Severity;
}

const LIST_LIMIT = 500;

const MANUAL_ENTRY_WARNING =
  ' 수동 분개는 헌금관리·지출관리와 별개로 재무 계산에 직접 반영됩니다. 헌금/지출 등록 시 자동 생성된 분개와 중복 등록하면 금액이 이중 계산될 수 있습니다. 수동 분개는 헌금·지출 메뉴에서 처리하기 어려운 결산조정·대체 분개에만 사용하십시오.';

const LIST_COLUMNS: DataTableColumn[] = [
  { id: 'entry_date', label: '날짜', align: 'center' },
  { id: 'entry_number', label: '전표번호' },
  { id: 'description', label: '적요' },
  { id: 'total_amount', label: '금액', align: 'right' },
  { id: 'entry_type', label: '유형', align: 'center' },
  { id: 'is_approved', label: '검토상태', align: 'center' },
  { id: 'actions', label: '상세', align: 'center', sortable: false },
];

// Widths of the printed list: 적요 gets what an automatic text ("헌금 - 이름") needs on one line.
const PRINT_WIDTHS: Record<string, string> = {
  entry_date: '12%',
  entry_number: '16%',
  description: '40%',
  total_amount: '14%',
  entry_type: '8%',
  is_approved: '10%',
};

const PRINT_COLUMNS: A4Column[] = LIST_COLUMNS.filter((column) => column.id !== 'actions').map(
  ({ id, label, align }) => ({ id, label, align, width: PRINT_WIDTHS[id] }),
);

const DETAIL_COLUMNS: DataTableColumn[] = [
  { id: 'account_code', label: '계정코드', align: 'center' },
  { id: 'account_name', label: '계정명' },
  { id: 'debit_amount', label: '차변', align: 'right' },
  { id: 'credit_amount', label: '대변', align: 'right' },
  { id: 'description', label: '적요' },
];

const moneyOrDash = (value: number) => (Number(value) > 0 ? formatWonOrZero(value) : '—');

const DETAIL_FORMATTERS = {
  debit_amount: moneyOrDash,
  credit_amount: moneyOrDash,
  description: (value: string) => value || '—',
};

const ROW_FORMATTERS = {
  total_amount: (value: number) => formatWonOrZero(value),
  entry_type: entryTypeLabel,
  is_approved: reviewLabel,
};

interface ReviewButtonProps {
  entry: Pick<JournalEntryRow, 'is_approved'>;
  size: 'small' | 'medium';
  onSwitch: (approve: boolean) => void;
}

function ReviewButton({ entry, size, onSwitch }: ReviewButtonProps) {
  return Number(entry.is_approved) ? (
    <Button size={size} variant="outlined" color="warning" onClick={() => onSwitch(false)}>
      검토취소
    </Button>
  ) : (
    <Button size={size} variant="contained" color="success" onClick={() => onSwitch(true)}>
      검토완료
    </Button>
  );
}

export default function JournalPage() {
  const [entries, setEntries] = useState<JournalEntryRow[]>([]);
  const [startDate, setStartDate] = useSessionState('journal_startDate', '');
  const [endDate, setEndDate] = useSessionState('journal_endDate', '');
  const [detailEntry, setDetailEntry] = useState<JournalEntryRow | null>(null);
  const [detailLines, setDetailLines] = useState<JournalDetailRow[]>([]);
  const [detailOpen, setDetailOpen] = useState(false);
  const [form, setForm] = useState<JournalForm>(() => newJournalForm(localDateString()));
  const [formOpen, setFormOpen] = useState(false);
  const [choices, setChoices] = useState<AccountChoice[]>(() => accountChoices([], []));
  const [message, setMessage] = useState<Message>({ open: false, text: '', severity: 'success' });

  const notify = (text: string, severity: Severity) => setMessage({ open: true, text, severity });

  // The period of the listed entries (the print names it); only the newest load may fill the list.
  const [listed, setListed] = useState<DateRange>({ startDate: '', endDate: '' });
  const latestLoad = useRef(0);

  const loadEntries = useCallback(async (start: string, end: string) => {
    const range = rangeToLoad(start, end);
    if (!range) return;
    const ticket = ++latestLoad.current;
    try {
      const data = await listJournal({ start_date: range.startDate, end_date: range.endDate, limit: LIST_LIMIT });
      if (ticket !== latestLoad.current) return;
      setEntries(sortNewestFirst(Array.isArray(data) ? data : [], 'entry_date'));
      setListed(range);
    } catch (error) {
      console.error('분개장 데이터 로드 실패:', error);
      if (ticket === latestLoad.current) notify('분개장 데이터 로드 실패', 'error');
    }
  }, []);

  // An empty stored period is filled from the data period once.
  useOpeningPeriod(
    (period) => {
      setStartDate(period.start_date);
      setEndDate(period.end_date);
    },
    !(startDate && endDate),
  );

  useEffect(() => {
    if (startDate && endDate) void loadEntries(startDate, endDate);
  }, [startDate, endDate, loadEntries]);

  const reload = () => loadEntries(startDate, endDate);

  const openForm = async () => {
    setForm(newJournalForm(localDateString()));
    try {
      const [income, expense] = await Promise.all([
        listAccounts('income'),
        listAccounts('expense'),
      ]);
      setChoices(accountChoices(income, expense));
    } catch (error) {
      console.error('계정 목록 로드 실패:', error);
      notify('계정 목록을 불러오지 못했습니다.', 'error');
    }
    setFormOpen(true);
  };

  const setLine = (index: number, patch: Partial<JournalLineForm>) =>
    setForm((previous) => ({
      ...previous,
      entries: previous.entries.map((line, k) => (k === index ? { ...line, ...patch } : line)),
    }));

  const addLine = () => setForm((previous) => ({ ...previous, entries: [...previous.entries, emptyLine()] }));

  const removeLine = (index: number) =>
    setForm((previous) =>
      previous.entries.length <= 2
        ? previous
        : { ...previous, entries: previous.entries.filter((_, k) => k !== index) },
    );

  const totals = useMemo(() => journalTotals(form.entries), [form.entries]);

  const saveForm = async () => {
    const problem = journalFormProblem(form);
    if (problem) {
      notify(problem.text, problem.severity);
      return;
    }
    try {
      await addJournalEntry(journalRequest(form));
      notify('분개가 등록되었습니다.', 'success');
      setFormOpen(false);
      await reload();
    } catch (error) {
      notify(replyDetail(error) || '등록 실패', 'error');
    }
  };

  const openDetails = async (entry: JournalEntryRow) => {
    try {
      const data = await journalDetails(entry.id);
      setDetailLines(Array.isArray(data) ? data : []);
      setDetailEntry(entry);
      setDetailOpen(true);
    } catch (error) {
      console.error('분개장 상세 로드 실패:', error);
      notify('분개장 상세 로드 실패', 'error');
    }
  };

  const switchReview = async (id: number, approve: boolean) => {
    try {
      await reviewJournalEntry(id, approve);
      notify(approve ? '검토완료로 변경했습니다.' : '검토중으로 되돌렸습니다.', 'success');
      setDetailEntry((open) => (open && open.id === id ? { ...open, is_approved: approve ? 1 : 0 } : open));
      await reload();
    } catch (error) {
      notify(replyDetail(error) || '검토상태 변경 실패', 'error');
    }
  };

  const byId = useMemo(() => new Map(entries.map((entry) => [entry.id, entry])), [entries]);
  const tableRows = useMemo(() => entries.map((entry) => ({ ...entry, actions: entry.id })), [entries]);
  const formatters = {
    ...ROW_FORMATTERS,
    actions: (id: number) => {
      const entry = byId.get(id);
      if (!entry) return null;
      return (
        <Box sx={{ display: 'flex', gap: 1, justifyContent: 'center' }}>
          <Button size="small" variant="outlined" onClick={() => void openDetails(entry)}>
            상세
          </Button>
          <ReviewButton entry={entry} size="small" onSwitch={(approve) => void switchReview(entry.id, approve)} />
        </Box>
      );
    },
  };

  const difference = totals.filled ? (
    totals.balanced ? (
      <Typography component="span" sx={{ ml: 2, color: 'success.main' }}>
        균형 ✓
      </Typography>
    ) : (
      <Typography component="span" sx={{ ml: 2, color: 'error.main' }}>
        차이: {formatNumber(totals.difference)}
      </Typography>
    )
  ) : null;

  return (
    <Box>
      <PageHeader title="분개장">
        <PrintButton
          title={`분개장_${listed.startDate}_${listed.endDate}`}
          content={
            <A4PrintDocument
              title={`분개장 (${listed.startDate} ~ ${listed.endDate})`}
              columns={PRINT_COLUMNS}
              data={entries}
              formatters={ROW_FORMATTERS}
            />
          }
        />
        <Button variant="contained" startIcon={<AddIcon />} onClick={() => void openForm()}>
          분개 등록
        </Button>
      </PageHeader>

      <Alert severity="warning" sx={{ mb: 2 }}>
        <strong>주의:</strong>
        {MANUAL_ENTRY_WARNING}
      </Alert>

      <Paper sx={{ p: 2, mb: 2 }}>
        <Box sx={{ display: 'flex', gap: 2, alignItems: 'center', flexWrap: 'wrap' }}>
          <DateRangeFields
            startDate={startDate}
            endDate={endDate}
            onStart={setStartDate}
            onEnd={setEndDate}
            sx={{ width: 200 }}
          />
          <Button variant="contained" startIcon={<SearchIcon />} onClick={() => void reload()}>
            조회
          </Button>
        </Box>
      </Paper>

      <DataTable columns={LIST_COLUMNS} data={tableRows} formatters={formatters} />

      <Dialog open={formOpen} onClose={() => setFormOpen(false)} maxWidth="md" fullWidth>
        <DialogTitle>분개 등록</DialogTitle>
        <DialogContent>
          <Box sx={{ display: 'flex', gap: 2, mt: 1, mb: 2 }}>
            <TextField
              label="날짜"
              type="date"
              size="small"
              value={form.entry_date}
              onChange={(event) => setForm((previous) => ({ ...previous, entry_date: event.target.value }))}
              slotProps={{ inputLabel: { shrink: true } }}
              sx={{ width: 200 }}
            />
            <TextField
              label="적요"
              required
              fullWidth
              size="small"
              value={form.description}
              onChange={(event) => setForm((previous) => ({ ...previous, description: event.target.value }))}
            />
          </Box>
          <Typography variant="subtitle1" sx={{ fontWeight: 'bold', mb: 1 }}>
            분개 항목
          </Typography>
          <Table size="small" className="journal-form-lines">
            <TableHead>
              <TableRow>
                <TableCell sx={{ width: '35%' }}>계정 과목</TableCell>
                <TableCell align="right" sx={{ width: '18%' }}>
                  차변 (Dr)
                </TableCell>
                <TableCell align="right" sx={{ width: '18%' }}>
                  대변 (Cr)
                </TableCell>
                <TableCell sx={{ width: '22%' }}>적요</TableCell>
                <TableCell sx={{ width: '7%' }} />
              </TableRow>
            </TableHead>
            <TableBody>
              {form.entries.map((line, index) => (
                <TableRow key={index}>
                  <TableCell>
                    <TextField
                      select
                      fullWidth
                      size="small"
                      label="계정 선택"
                      value={line.account_id}
                      onChange={(event) => setLine(index, { account_id: event.target.value })}
                    >
                      {choices.map((choice) =>
                        choice.kind === 'heading' ? (
                          <MenuItem
                            key={choice.value}
                            value={choice.value}
                            disabled
                            sx={{ fontWeight: 'bold', color: 'text.secondary', fontSize: '0.8rem' }}
                          >
                            {choice.label}
                          </MenuItem>
                        ) : (
                          <MenuItem key={choice.value || 'none'} value={choice.value}>
                            {choice.label}
                          </MenuItem>
                        ),
                      )}
                    </TextField>
                  </TableCell>
                  <TableCell align="right">
                    <TextField
                      type="number"
                      size="small"
                      value={line.debit_amount}
                      onChange={(event) => setLine(index, { debit_amount: event.target.value })}
                      slotProps={{ htmlInput: { min: 0, style: { textAlign: 'right' }, 'aria-label': '차변' } }}
                    />
                  </TableCell>
                  <TableCell align="right">
                    <TextField
                      type="number"
                      size="small"
                      value={line.credit_amount}
                      onChange={(event) => setLine(index, { credit_amount: event.target.value })}
                      slotProps={{ htmlInput: { min: 0, style: { textAlign: 'right' }, 'aria-label': '대변' } }}
                    />
                  </TableCell>
                  <TableCell>
                    <TextField
                      size="small"
                      fullWidth
                      value={line.description}
                      onChange={(event) => setLine(index, { description: event.target.value })}
                      slotProps={{ htmlInput: { 'aria-label': '항목 적요' } }}
                    />
                  </TableCell>
                  <TableCell>
                    <IconButton
                      color="error"
                      size="small"
                      aria-label="행 삭제"
                      disabled={form.entries.length <= 2}
                      onClick={() => removeLine(index)}
                    >
                      <DeleteIcon fontSize="small" />
                    </IconButton>
                  </TableCell>
                </TableRow>
              ))}
              <TableRow>
                <TableCell colSpan={5}>
                  <Button size="small" startIcon={<AddIcon />} onClick={addLine}>
                    행 추가
                  </Button>
                </TableCell>
              </TableRow>
              <TableRow className="journal-form-totals">
                <TableCell sx={{ fontWeight: 'bold' }}>합 계</TableCell>
                <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                  {formatNumber(totals.debit)}
                </TableCell>
                <TableCell align="right" sx={{ fontWeight: 'bold' }}>
                  {formatNumber(totals.credit)}
                </TableCell>
                <TableCell colSpan={2}>{difference}</TableCell>
              </TableRow>
            </TableBody>
          </Table>
        </DialogContent>
        <DialogActions>
          <Button onClick={() => setFormOpen(false)}>취소</Button>
          <Button variant="contained" disabled={!totals.filled || !totals.balanced} onClick={() => void saveForm()}>
            등록
          </Button>
        </DialogActions>
      </Dialog>

      <Dialog open={detailOpen} onClose={() => setDetailOpen(false)} maxWidth="md" fullWidth>
        <DialogTitle>분개장 상세 — {detailEntry?.entry_number}</DialogTitle>
        <DialogContent>
          {detailEntry && (
            <Box sx={{ mb: 2 }}>
              <Typography>
                <strong>날짜:</strong> {detailEntry.entry_date}
              </Typography>
              <Typography>
                <strong>적요:</strong> {detailEntry.description}
              </Typography>
              <Typography>
                <strong>금액:</strong> {formatWonOrZero(detailEntry.total_amount)}
              </Typography>
            </Box>
          )}
          <Divider sx={{ mb: 2 }} />
          <DataTable columns={DETAIL_COLUMNS} data={detailLines} formatters={DETAIL_FORMATTERS} />
        </DialogContent>
        <DialogActions>
          {detailEntry && (
            <ReviewButton
              entry={detailEntry}
              size="medium"
              onSwitch={(approve) => void switchReview(detailEntry.id, approve)}
            />
          )}
          <Button onClick={() => setDetailOpen(false)}>닫기</Button>
        </DialogActions>
      </Dialog>

      <Snackbar
        open={message.open}
        autoHideDuration={4000}
        onClose={() => setMessage((previous) => ({ ...previous, open: false }))}
        anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
      >
        <Alert severity={message.severity} variant="filled">
          {message.text}
        </Alert>
      </Snackbar>
    </Box>
  );
}
