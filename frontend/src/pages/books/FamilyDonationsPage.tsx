import { useEffect, useState } from 'react';
import Box from '@mui/material/Box';
import Paper from '@mui/material/Paper';
import Typography from '@mui/material/Typography';
import { formatWon } from '../../lib/format';
import DataTable from '../../components/DataTable';
import { StatCard, StatCardRow } from '../../components/StatCard';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ReadOnlyImportButton from '../../components/excel/ReadOnlyImportButton';
import DateRangeFields from '../../components/period/DateRangeFields';
import { rangeToLoad } from '../../components/period/rangeToLoad';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import {
  FAMILY_DONATION_COLUMNS,
  FAMILY_DONATION_EXPORT_COLUMNS,
  familyDonationTable,
  type FamilyDonationTable,
} from './familyDonationsData';
import { familyDonations } from '../../api/donations';

const FORMATTERS = {
  amount: (value: number) => formatWon(value),
  count: (value: number) => `${value}회`,
};

export default function FamilyDonationsPage() {
  const [startDate, setStartDate] = useState('');
  const [endDate, setEndDate] = useState('');
  const [table, setTable] = useState<FamilyDonationTable>({ rows: [], familyCount: 0, totalAmount: 0 });

  useOpeningPeriod((period) => {
    setStartDate(period.start_date);
    setEndDate(period.end_date);
  });

  useEffect(() => {
    const range = rangeToLoad(startDate, endDate);
    if (!range) return;
    let live = true;
    familyDonations({ start_date: range.startDate, end_date: range.endDate })
      .then((data) => {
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
          <DateRangeFields startDate={startDate} endDate={endDate} onStart={setStartDate} onEnd={setEndDate} />
        </Box>
      </Paper>

      <StatCardRow columns={2}>
        <StatCard label="총 가족 수" value={<>{table.familyCount}가족</>} color="primary.main" valueClassName="family-count" />
        <StatCard label="총 헌금액" value={formatWon(table.totalAmount)} color="success.main" valueClassName="family-total" />
      </StatCardRow>

      <Box sx={{ display: 'flex', justifyContent: 'flex-end', gap: 1, mb: 2 }}>
        <ReadOnlyImportButton />
        <ExcelExportButton data={table.rows} columns={FAMILY_DONATION_EXPORT_COLUMNS} filename="가족별_헌금" />
      </Box>

      <DataTable columns={FAMILY_DONATION_COLUMNS} data={table.rows} formatters={FORMATTERS} />
    </Box>
  );
}
