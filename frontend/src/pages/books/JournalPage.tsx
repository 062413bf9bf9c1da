import { useCallback, useMemo, useState } from 'react';
import Alert from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Paper from '@mui/material/Paper';
import AddIcon from '@mui/icons-material/Add';
import SearchIcon from '@mui/icons-material/Search';
import { localDateString, type DateRange } from '../../lib/dates';
import { formatWonOrZero } from '../../lib/format';
import { sortNewestFirst } from '../../lib/sort';
import { useLoad } from '../../lib/useLoad';
import { useSessionState } from '../../lib/useSessionState';
import DataTable, { type DataTableColumn } from '../../components/DataTable';
import PrintButton from '../../components/print/PrintButton';
import A4PrintDocument, { printedColumns } from '../../components/print/A4PrintDocument';
import PageHeader from '../../components/PageHeader';
import DateRangeFields from '../../components/period/DateRangeFields';
import { useOpeningRange } from '../../components/period/useOpeningRange';
import { useNotice, useStandingNotice } from '../../components/Notice';
import {
  accountChoices,
  entryTypeLabel,
  journalFormProblem,
  journalRequest,
  newJournalForm,
  reviewLabel,
  type AccountChoice,
  type JournalForm,
} from './journalForm';
import { replyDetail } from '../../lib/errors';
import {
  addJournalEntry,
  JOURNAL_PAGE_MOST,
  journalDetails,
  listJournal,
  reviewJournalEntry,
  type JournalDetailRow,
  type JournalEntryRow,
} from '../../api/journal';
import { listJournalPeriod, listingNotice, type JournalPageReader } from './journalListing';
import { listAccounts } from '../../api/accounts';
import JournalDetailDialog from './JournalDetailDialog';
import JournalEntryDialog from './JournalEntryDialog';
import ReviewButton from './ReviewButton';

// Every entry of the period is listed, a page of the route at a time; beyond this
// many the screen keeps the newest whole days and says so.
const LIST_LIMITS = { page: JOURNAL_PAGE_MOST, most: 20000 };

const readJournalPage: JournalPageReader = (range, limit) =>
  listJournal({ start_date: range.startDate, end_date: range.endDate, limit });

const MANUAL_ENTRY_WARNING =
  ' 수동 분개는 헌금관리·지출관리와 별개로 재무 계산에 직접 반영됩니다. 헌금/지출 등록 시 자동 생성된 분개와 중복 등록하면 금액이 이중 계산될 수 있습니다. 수동 분개는 헌금·지출 메뉴에서 처리하기 어려운 결산조정·대체 분개에만 사용하십시오.';

const LIST_COLUMNS: DataTableColumn[] = [
  { id: 'entry_date', label: '날짜', align: 'center' },
  { id: 'entry_number', label: '전표번호', noWrap: true },
  { id: 'description', label: '적요', breakWords: true },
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

const PRINT_COLUMNS = printedColumns(
  LIST_COLUMNS.filter((column) => column.id !== 'actions'),
  PRINT_WIDTHS,
);

const ROW_FORMATTERS = {
  total_amount: (value: number) => formatWonOrZero(value),
  entry_type: entryTypeLabel,
  is_approved: reviewLabel,
};

/** What the table lists: the entries of one period, the days whose entries are all there, and the notice when older ones are left out. */
interface Listed {
  entries: JournalEntryRow[];
  days: DateRange;
  notice: string;
}

const NOTHING_LISTED: Listed = { entries: [], days: { startDate: '', endDate: '' }, notice: '' };

/** Every entry of the period, a page at a time; a load a newer one has overtaken asks for no further page. */
async function listPeriod(range: DateRange, current: () => boolean): Promise<Listed> {
  const listing = await listJournalPeriod(range, readJournalPage, LIST_LIMITS, current);
  if (!listing) return NOTHING_LISTED;
  return { entries: sortNewestFirst(listing.entries, 'entry_date'), days: listing.days, notice: listingNotice(listing) };
}

export default function JournalPage() {
  const [startDate, setStartDate] = useSessionState('journal_startDate', '');
  const [endDate, setEndDate] = useSessionState('journal_endDate', '');
  const [detailEntry, setDetailEntry] = useState<JournalEntryRow | null>(null);
  const [detailLines, setDetailLines] = useState<JournalDetailRow[]>([]);
  const [detailOpen, setDetailOpen] = useState(false);
  const [form, setForm] = useState<JournalForm>(() => newJournalForm(localDateString()));
  const [formOpen, setFormOpen] = useState(false);
  const [choices, setChoices] = useState<AccountChoice[]>(() => accountChoices([], []));
  const bar = useNotice({ autoHideMs: 4000, variant: 'filled' });
  const { notify, notice: noticeBar } = bar;

  // Only the newest load fills the list; until it has answered the table says
  // it is loading, and another period's entries are never listed under these dates.
  const range = useOpeningRange(startDate, endDate, setStartDate, setEndDate);
  const journal = useLoad(range, listPeriod, NOTHING_LISTED, '분개장 데이터 로드 실패:');
  const listed = journal.data;
  const { loading, reload, patch } = journal;
  // A failed load, or a period of more entries than the list holds (which days are listed), stands in the bar while it holds.
  useStandingNotice(bar, journal.error ? '분개장 데이터 로드 실패' : listed.notice, journal.error ? 'error' : 'info');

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

  const saveForm = async () => {
    const problem = journalFormProblem(form);
    if (problem) {
      notify(problem.text, problem.severity);
      return false;
    }
    try {
      await addJournalEntry(journalRequest(form));
    } catch (error) {
      notify(replyDetail(error) || '등록 실패', 'error');
      return false;
    }
    notify('분개가 등록되었습니다.', 'success');
    setFormOpen(false);
    await reload();
    return true;
  };

  // The list's handlers keep their identity while a form is typed, so the long list is not drawn again.
  const openDetails = useCallback(async (entry: JournalEntryRow) => {
    try {
      const data = await journalDetails(entry.id);
      setDetailLines(Array.isArray(data) ? data : []);
      setDetailEntry(entry);
      setDetailOpen(true);
    } catch (error) {
      console.error('분개장 상세 로드 실패:', error);
      notify('분개장 상세 로드 실패', 'error');
    }
  }, [notify]);

  const switchReview = useCallback(async (id: number, approve: boolean) => {
    try {
      await reviewJournalEntry(id, approve);
      notify(approve ? '검토완료로 변경했습니다.' : '검토중으로 되돌렸습니다.', 'success');
      // The switched entry shows its new state at once, before the reload draws.
      const switched = (entry: JournalEntryRow) => (entry.id === id ? { ...entry, is_approved: approve ? 1 : 0 } : entry);
      patch((shown) => ({ ...shown, entries: shown.entries.map(switched) }));
      setDetailEntry((open) => (open ? switched(open) : open));
      void reload();
    } catch (error) {
      notify(replyDetail(error) || '검토상태 변경 실패', 'error');
    }
  }, [notify, reload, patch]);

  const { entries } = listed;
  const formatters = useMemo(
    () => ({
      ...ROW_FORMATTERS,
      actions: (_: unknown, entry: JournalEntryRow) => (
        <Box sx={{ display: 'flex', gap: 1, justifyContent: 'center' }}>
          <Button size="small" variant="outlined" onClick={() => void openDetails(entry)}>
            상세
          </Button>
          <ReviewButton entry={entry} size="small" onSwitch={(approve) => switchReview(entry.id, approve)} />
        </Box>
      ),
    }),
    [openDetails, switchReview],
  );


  return (
    <Box>
      <PageHeader title="분개장">
        <PrintButton
          title={`분개장_${listed.days.startDate}_${listed.days.endDate}`}
          disabled={loading}
          buildOnPrint
          content={
            <A4PrintDocument
              title={`분개장 (${listed.days.startDate} ~ ${listed.days.endDate})`}
              subtitle={listed.notice}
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

      <DataTable columns={LIST_COLUMNS} data={entries} formatters={formatters} loading={loading} />

      <JournalEntryDialog
        open={formOpen}
        form={form}
        setForm={setForm}
        choices={choices}
        onClose={() => setFormOpen(false)}
        onSave={saveForm}
      />

      <JournalDetailDialog
        open={detailOpen}
        entry={detailEntry}
        lines={detailLines}
        onClose={() => setDetailOpen(false)}
        onSwitch={switchReview}
      />

      {noticeBar}
    </Box>
  );
}
