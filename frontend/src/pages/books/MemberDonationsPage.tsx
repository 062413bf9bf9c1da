import { useEffect, useState } from 'react';
import Box from '@mui/material/Box';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import type { DateRange } from '../../lib/dates';
import { formatWon } from '../../lib/format';
import { useLoad } from '../../lib/useLoad';
import { sortNewestFirst } from '../../lib/sort';
import DataTable from '../../components/DataTable';
import { StatCard, StatCardRow } from '../../components/StatCard';
import { figureText } from '../../components/loadingTexts';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ReadOnlyImportButton from '../../components/excel/ReadOnlyImportButton';
import DateRangeFields from '../../components/period/DateRangeFields';
import { useOpeningRange } from '../../components/period/useOpeningRange';
import {
  MEMBER_DONATION_COLUMNS,
  MEMBER_DONATION_EXPORT_COLUMNS,
  MEMBER_DONATION_FORMATTERS,
  averageText,
  memberChoiceLabel,
  memberDonationSummary,
  type MemberChoice,
  type MemberDonationSummary,
} from './memberDonationsData';
import { memberDonations, type DonationRow } from '../../api/donations';
import { listMembers } from '../../api/members';

const NO_OFFERINGS = { donations: [] as DonationRow[], summary: { total_amount: 0, donation_count: 0 } as MemberDonationSummary };

async function readOfferings(key: DateRange & { memberId: string }) {
  const data = await memberDonations(key.memberId, { start_date: key.startDate, end_date: key.endDate });
  const donations = sortNewestFirst(Array.isArray(data) ? data : [], 'date');
  return { donations, summary: memberDonationSummary(donations) };
}

export default function MemberDonationsPage() {
  const [members, setMembers] = useState<MemberChoice[]>([]);
  const [memberId, setMemberId] = useState('');
  const [startDate, setStartDate] = useState('');
  const [endDate, setEndDate] = useState('');

  useEffect(() => {
    let live = true;
    listMembers()
      .then((data) => {
        if (live) setMembers(Array.isArray(data) ? data : []);
      })
      .catch((error) => console.error('교인 목록 로드 실패:', error));
    return () => {
      live = false;
    };
  }, []);

  // The member's offerings of the period; nothing to load until a member is chosen.
  const range = useOpeningRange(startDate, endDate, setStartDate, setEndDate);
  const key = memberId ? range && { memberId, ...range } : null;
  const offerings = useLoad(key, readOfferings, NO_OFFERINGS, '헌금 내역 로드 실패:');
  const { donations, summary } = offerings.data;
  const loading = offerings.loading;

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
          <DateRangeFields startDate={startDate} endDate={endDate} onStart={setStartDate} onEnd={setEndDate} />
          {memberId && (
            <>
              <ReadOnlyImportButton />
              <ExcelExportButton
                data={donations}
                columns={MEMBER_DONATION_EXPORT_COLUMNS}
                filename={`개인별헌금_${member?.name ?? ''}`}
                loading={loading}
              />
            </>
          )}
        </Box>
      </Paper>

      {memberId ? (
        <>
          <StatCardRow columns={3}>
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
            <StatCard
              label="총 헌금액"
              value={formatWon(summary.total_amount)}
              color="primary.main"
              className="member-total-card"
              valueClassName="member-total"
              loading={loading}
            >
              <Typography variant="body2" sx={{ color: 'text.secondary' }}>
                {startDate} ~ {endDate}
              </Typography>
            </StatCard>
            <StatCard
              label="헌금 횟수"
              value={<>{summary.donation_count}회</>}
              color="success.main"
              className="member-count-card"
              valueClassName="member-count"
              loading={loading}
            >
              <Typography variant="body2" sx={{ color: 'text.secondary' }} className="member-average">
                {figureText(loading, averageText(summary))}
              </Typography>
            </StatCard>
          </StatCardRow>
          <DataTable columns={MEMBER_DONATION_COLUMNS} data={donations} formatters={MEMBER_DONATION_FORMATTERS} loading={loading} />
        </>
      ) : (
        <Paper sx={{ p: 4, textAlign: 'center' }}>
          <Typography sx={{ color: 'text.secondary' }}>교인을 선택하면 헌금 내역이 표시됩니다</Typography>
        </Paper>
      )}
    </Box>
  );
}
