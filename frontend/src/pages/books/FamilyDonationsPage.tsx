import { useState } from 'react';
import Box from '@mui/material/Box';
import Paper from '@mui/material/Paper';
import Typography from '@mui/material/Typography';
import type { DateRange } from '../../lib/dates';
import { formatWon } from '../../lib/format';
import { useLoad } from '../../lib/useLoad';
import DataTable from '../../components/DataTable';
import { StatCard, StatCardRow } from '../../components/StatCard';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ReadOnlyImportButton from '../../components/excel/ReadOnlyImportButton';
import DateRangeFields from '../../components/period/DateRangeFields';
import { useOpeningRange } from '../../components/period/useOpeningRange';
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

const NO_FAMILIES: FamilyDonationTable = { rows: [], familyCount: 0, totalAmount: 0 };

async function readFamilies(range: DateRange): Promise<FamilyDonationTable> {
  return familyDonationTable(await familyDonations({ start_date: range.startDate, end_date: range.endDate }));
}

export default function FamilyDonationsPage() {
  const [startDate, setStartDate] = useState('');
  const [endDate, setEndDate] = useState('');
  const range = useOpeningRange(startDate, endDate, setStartDate, setEndDate);
  const families = useLoad(range, readFamilies, NO_FAMILIES, '가족별 헌금 조회 실패:');
  const table = families.data;
  const loading = families.loading;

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
        <StatCard label="총 가족 수" value={<>{table.familyCount}가족</>} color="primary.main" valueClassName="family-count" loading={loading} />
        <StatCard label="총 헌금액" value={formatWon(table.totalAmount)} color="success.main" valueClassName="family-total" loading={loading} />
      </StatCardRow>

      <Box sx={{ display: 'flex', justifyContent: 'flex-end', gap: 1, mb: 2 }}>
        <ReadOnlyImportButton />
        <ExcelExportButton data={table.rows} columns={FAMILY_DONATION_EXPORT_COLUMNS} filename="가족별_헌금" loading={loading} />
      </Box>

      <DataTable columns={FAMILY_DONATION_COLUMNS} data={table.rows} formatters={FORMATTERS} loading={loading} />
    </Box>
  );
}
