import { useEffect, useState } from 'react';
import Alert, { type AlertColor } from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Paper from '@mui/material/Paper';
import Snackbar from '@mui/material/Snackbar';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import { ApiClient } from '../../shell/api';
import { loadDataPeriod } from '../../shell/dataPeriod';
import { normalizeDateRange } from '../../shell/dates';
import { formatWon } from '../../shell/format';
import DataTable from '../../components/DataTable';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ExcelImportDialog from '../../components/excel/ExcelImportDialog';
import {
  FAMILY_DONATION_COLUMNS,
  FAMILY_DONATION_EXPORT_COLUMNS,
  familyDonationTable,
  type FamilyDonationSummary,
  type FamilyDonationTable,
} from './familyDonationsData';
import { OFFERING_VIEW_READ_ONLY } from './memberDonationsData';

interface Message {
  open: boolean;
  text: string;
  severity: AlertColor;
}

const FORMATTERS = {
  amount: (value: number) => formatWon(value),
  count: (value: number) => `${value}회`,
};

export default function FamilyDonationsPage() {
  const [startDate, setStartDate] = useState('');
  const [endDate, setEndDate] = useState('');
  const [table, setTable] = useState<FamilyDonationTable>({ rows: [], familyCount: 0, totalAmount: 0 });
  const [message, setMessage] = useState<Message>({ open: false, text: '', severity: 'info' });

  useEffect(() => {
    let live = true;
    void loadDataPeriod().then((period) => {
      if (!live) return;
      setStartDate(period.start_date);
      setEndDate(period.end_date);
    });
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    const range = normalizeDateRange(startDate, endDate);
    if (!range.startDate || !range.endDate) return;
    if (range.startDate !== startDate || range.endDate !== endDate) {
      setStartDate(range.startDate);
      setEndDate(range.endDate);
      return;
    }
    let live = true;
    ApiClient.get<FamilyDonationSummary[]>('/api/donations/member-summary', {
      params: { start_date: range.startDate, end_date: range.endDate },
    })
      .then(({ data }) => {
        if (live) setTable(familyDonationTable(data));
      })
      .catch((error) => console.error('가족별 헌금 조회 실패:', error));
    return () => {
      live = false;
    };
  }, [startDate, endDate]);

  return (
    <Box>
      <Typography variant="h4" sx={{ fontWeight: 'bold', mb: 2 }}>
        👨👩👧👦 가족별 헌금
      </Typography>

      <Paper sx={{ p: 2, mb: 2 }}>
        <Box sx={{ display: 'flex', gap: 2, alignItems: 'center' }}>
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
        </Box>
      </Paper>

      <Box sx={{ display: 'grid', gridTemplateColumns: 'repeat(2, 1fr)', gap: 2, mb: 2 }}>
        <Card>
          <CardContent>
            <Typography sx={{ color: 'text.secondary' }} gutterBottom>
              총 가족 수
            </Typography>
            <Typography variant="h5" sx={{ fontWeight: 'bold', color: 'primary.main' }} className="family-count">
              {table.familyCount}가족
            </Typography>
          </CardContent>
        </Card>
        <Card>
          <CardContent>
            <Typography sx={{ color: 'text.secondary' }} gutterBottom>
              총 헌금액
            </Typography>
            <Typography variant="h5" sx={{ fontWeight: 'bold', color: 'success.main' }} className="family-total">
              {formatWon(table.totalAmount)}
            </Typography>
          </CardContent>
        </Card>
      </Box>

      <Box sx={{ display: 'flex', justifyContent: 'flex-end', gap: 1, mb: 2 }}>
        <ExcelImportDialog
          title="Excel 업로드"
          onUpload={() => setMessage({ open: true, text: OFFERING_VIEW_READ_ONLY, severity: 'info' })}
        />
        <ExcelExportButton data={table.rows} columns={FAMILY_DONATION_EXPORT_COLUMNS} filename="가족별_헌금" />
      </Box>

      <DataTable columns={FAMILY_DONATION_COLUMNS} data={table.rows} formatters={FORMATTERS} />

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
