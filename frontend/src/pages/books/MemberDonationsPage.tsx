import { useEffect, useState } from 'react';
import Alert, { type AlertColor } from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import Snackbar from '@mui/material/Snackbar';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import { ApiClient } from '../../shell/api';
import { loadDataPeriod } from '../../shell/dataPeriod';
import { normalizeDateRange } from '../../shell/dates';
import { formatWon } from '../../shell/format';
import { sortNewestFirst } from '../../shell/sort';
import DataTable from '../../components/DataTable';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ExcelImportDialog from '../../components/excel/ExcelImportDialog';
import {
  MEMBER_DONATION_COLUMNS,
  MEMBER_DONATION_EXPORT_COLUMNS,
  MEMBER_DONATION_FORMATTERS,
  OFFERING_VIEW_READ_ONLY,
  averageText,
  memberChoiceLabel,
  memberDonationSummary,
  type MemberChoice,
  type MemberDonationRow,
  type MemberDonationSummary,
} from './memberDonationsData';

interface Message {
  open: boolean;
  text: string;
  severity: AlertColor;
}

const EMPTY_SUMMARY: MemberDonationSummary = { total_amount: 0, donation_count: 0 };

export default function MemberDonationsPage() {
  const [members, setMembers] = useState<MemberChoice[]>([]);
  const [memberId, setMemberId] = useState('');
  const [startDate, setStartDate] = useState('');
  const [endDate, setEndDate] = useState('');
  const [donations, setDonations] = useState<MemberDonationRow[]>([]);
  const [summary, setSummary] = useState<MemberDonationSummary>(EMPTY_SUMMARY);
  const [message, setMessage] = useState<Message>({ open: false, text: '', severity: 'info' });

  useEffect(() => {
    let live = true;
    void loadDataPeriod().then((period) => {
      if (!live) return;
      setStartDate(period.start_date);
      setEndDate(period.end_date);
    });
    ApiClient.get<MemberChoice[]>('/api/members/')
      .then(({ data }) => {
        if (live) setMembers(Array.isArray(data) ? data : []);
      })
      .catch((error) => console.error('교인 목록 로드 실패:', error));
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    if (!memberId || !startDate || !endDate) {
      setDonations([]);
      setSummary(EMPTY_SUMMARY);
      return;
    }
    const range = normalizeDateRange(startDate, endDate);
    if (!range.startDate || !range.endDate) return;
    if (range.startDate !== startDate || range.endDate !== endDate) {
      // The normalised days come back through this effect.
      setStartDate(range.startDate);
      setEndDate(range.endDate);
      return;
    }
    let live = true;
    ApiClient.get<MemberDonationRow[]>(`/api/donations/by-member/${memberId}`, {
      params: { start_date: range.startDate, end_date: range.endDate },
    })
      .then(({ data }) => {
        if (!live) return;
        const rows = sortNewestFirst(Array.isArray(data) ? data : [], 'date');
        setDonations(rows);
        setSummary(memberDonationSummary(rows));
      })
      .catch((error) => console.error('헌금 내역 로드 실패:', error));
    return () => {
      live = false;
    };
  }, [memberId, startDate, endDate]);

  const member = members.find((m) => String(m.id) === memberId);

  return (
    <Box>
      <Typography variant="h4" sx={{ fontWeight: 'bold', mb: 2 }}>
        👤 개인별 헌금 조회
      </Typography>

      <Paper sx={{ p: 2, mb: 2 }}>
        <Box sx={{ display: 'flex', gap: 2, alignItems: 'center', flexWrap: 'wrap' }}>
          <TextField
            select
            label="교인 선택"
            size="small"
            value={memberId}
            onChange={(event) => setMemberId(event.target.value)}
            sx={{ minWidth: 260 }}
          >
            <MenuItem value="">선택하세요</MenuItem>
            {members.map((m) => (
              <MenuItem key={m.id} value={String(m.id)}>
                {memberChoiceLabel(m)}
              </MenuItem>
            ))}
          </TextField>
          <TextField
            label="시작일"
            type="date"
            size="small"
            value={startDate}
            onChange={(event) => setStartDate(event.target.value)}
            slotProps={{ inputLabel: { shrink: true } }}
          />
          <TextField
            label="종료일"
            type="date"
            size="small"
            value={endDate}
            onChange={(event) => setEndDate(event.target.value)}
            slotProps={{ inputLabel: { shrink: true } }}
          />
          {memberId && (
            <>
              <ExcelImportDialog
                title="Excel 업로드"
                onUpload={() => setMessage({ open: true, text: OFFERING_VIEW_READ_ONLY, severity: 'info' })}
              />
              <ExcelExportButton
                data={donations}
                columns={MEMBER_DONATION_EXPORT_COLUMNS}
                filename={`개인별헌금_${member?.name ?? ''}`}
              />
            </>
          )}
        </Box>
      </Paper>

      {memberId ? (
        <>
          <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(3, 1fr)', gap: 2, mb: 2 }}>
            <Card className="member-card">
              <CardContent>
                <Typography sx={{ color: 'text.secondary' }} gutterBottom>
                  교인 정보
                </Typography>
                <Typography variant="h6" sx={{ fontWeight: 'bold' }}>
                  {member?.name ?? ''}
                </Typography>
                <Typography variant="body2">전화: {member?.phone || '-'}</Typography>
                <Typography variant="body2">주소: {member?.address || '-'}</Typography>
              </CardContent>
            </Card>
            <Card className="member-total-card">
              <CardContent>
                <Typography sx={{ color: 'text.secondary' }} gutterBottom>
                  총 헌금액
                </Typography>
                <Typography variant="h5" sx={{ fontWeight: 'bold', color: 'primary.main' }} className="member-total">
                  {formatWon(summary.total_amount)}
                </Typography>
                <Typography variant="body2" sx={{ color: 'text.secondary' }}>
                  {startDate} ~ {endDate}
                </Typography>
              </CardContent>
            </Card>
            <Card className="member-count-card">
              <CardContent>
                <Typography sx={{ color: 'text.secondary' }} gutterBottom>
                  헌금 횟수
                </Typography>
                <Typography variant="h5" sx={{ fontWeight: 'bold', color: 'success.main' }} className="member-count">
                  {summary.donation_count}회
                </Typography>
                <Typography variant="body2" sx={{ color: 'text.secondary' }} className="member-average">
                  {averageText(summary)}
                </Typography>
              </CardContent>
            </Card>
          </Box>
          <DataTable columns={MEMBER_DONATION_COLUMNS} data={donations} formatters={MEMBER_DONATION_FORMATTERS} />
        </>
      ) : (
        <Paper sx={{ p: 4, textAlign: 'center' }}>
          <Typography sx={{ color: 'text.secondary' }}>교인을 선택하면 헌금 내역이 표시됩니다</Typography>
        </Paper>
      )}

      <Snackbar
        open={message.open}
        autoHideDuration={6000}
        onClose={() => setMessage((previous) => ({ ...previous, open: false }))}
        anchorOrigin={{ vertical: 'bottom', horizontal: 'center' }}
      >
        <Alert
          severity={message.severity}
          onClose={() => setMessage((previous) => ({ ...previous, open: false }))}
          sx={{ whiteSpace: 'pre-line' }}
        >
          {message.text}
        </Alert>
      </Snackbar>
    </Box>
  );
}
