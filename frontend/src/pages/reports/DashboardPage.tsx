import { useState, type ReactElement } from 'react';
import Box from '@mui/material/Box';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Chip from '@mui/material/Chip';
import Divider from '@mui/material/Divider';
import FormControl from '@mui/material/FormControl';
import Grid from '@mui/material/Grid';
import InputLabel from '@mui/material/InputLabel';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import Select from '@mui/material/Select';
import Table from '@mui/material/Table';
import TableBody from '@mui/material/TableBody';
import TableCell from '@mui/material/TableCell';
import TableHead from '@mui/material/TableHead';
import TableRow from '@mui/material/TableRow';
import Typography from '@mui/material/Typography';
import useMediaQuery from '@mui/material/useMediaQuery';
import TrendingUpIcon from '@mui/icons-material/TrendingUp';
import TrendingDownIcon from '@mui/icons-material/TrendingDown';
import AccountBalanceIcon from '@mui/icons-material/AccountBalance';
import PeopleIcon from '@mui/icons-material/People';
import {
  Bar,
  BarChart,
  CartesianGrid,
  Cell,
  Legend,
  Pie,
  PieChart,
  ResponsiveContainer,
  Tooltip as ChartTip,
  XAxis,
  YAxis,
  type PieLabelRenderProps,
} from 'recharts';
import OneLineText from '../../components/OneLineText';
import { freeTextWrap } from '../../components/cellWrap';
import { useLoad } from '../../lib/useLoad';
import { useOpeningPeriod } from '../../components/period/useOpeningPeriod';
import { formatNumber, formatShortWon } from '../../lib/format';
import { WIDE_WINDOW } from '../../lib/theme';
import {
  dashboardYears,
  isCurrentMonth,
  loadErrorText,
  sliceColor,
  sliceLabel,
  statCards,
  type StatCard,
} from './dashboardView';
import { fetchDashboard, type DashboardSummary } from '../../api/reports';

const CARD_ICONS = [TrendingUpIcon, TrendingDownIcon, AccountBalanceIcon, PeopleIcon];

function DashboardStatCard({ card, icon }: { card: StatCard; icon: ReactElement }) {
  const { title, value, sub, color, chip } = card;
  return (
    <Card sx={{ height: '100%', borderTop: `4px solid ${color}` }}>
      <CardContent>
        {/* The sub line runs under the icon and the chip as well, so that it keeps to one line; it reads after the value. */}
        <Box sx={{ display: 'grid', gridTemplateColumns: 'minmax(0, 1fr) auto', columnGap: 1, alignItems: 'start' }}>
          <Box sx={{ minWidth: 0, gridColumn: 1, gridRow: 1 }}>
            <Typography variant="caption" color="text.secondary" sx={{ fontWeight: 600, letterSpacing: 0.5 }}>
              {title}
            </Typography>
            <OneLineText variant="h5" sx={{ fontWeight: 'bold', color, my: 0.5 }}>
              {value}
            </OneLineText>
          </Box>
          {sub && (
            <OneLineText variant="caption" color="text.secondary" sx={{ display: 'block', gridColumn: '1 / -1', gridRow: 2 }}>
              {sub}
            </OneLineText>
          )}
          <Box sx={{ display: 'flex', flexDirection: 'column', alignItems: 'flex-end', gap: 1, gridColumn: 2, gridRow: 1 }}>
            <Box sx={{ bgcolor: `${color}18`, borderRadius: 2, p: 1, display: 'flex', color }}>{icon}</Box>
            {chip && (
              <Chip
                size="small"
                label={chip.label}
                sx={{ bgcolor: `${chip.color}18`, color: chip.color, fontWeight: 600, fontSize: 11 }}
              />
            )}
          </Box>
        </Box>
      </CardContent>
    </Card>
  );
}

interface TipEntry {
  name?: string;
  value?: number;
  color?: string;
}

function ChartTooltip({ active, payload, label }: { active?: boolean; payload?: readonly TipEntry[]; label?: unknown }) {
  if (!active || !payload || payload.length === 0) return null;
  return (
    <Paper sx={{ p: 1, fontSize: 12 }}>
      <Typography sx={{ fontWeight: 'bold', fontSize: 13 }}>{String(label ?? '')}</Typography>
      {payload.map((entry, index) => (
        <Typography key={index} sx={{ fontSize: 12, color: entry.color }}>
          {entry.name}: {formatNumber(Number(entry.value ?? 0))}원
        </Typography>
      ))}
    </Paper>
  );
}

/** A slice's share, written inside the slice, where no width of the panel can cut it off. */
function SliceShare({ cx, cy, midAngle, outerRadius, percent }: PieLabelRenderProps) {
  const text = sliceLabel(percent);
  if (!text || midAngle === undefined) return null;
  const radius = Number(outerRadius) * 0.62;
  const angle = (-midAngle * Math.PI) / 180;
  return (
    <text
      x={Number(cx) + radius * Math.cos(angle)}
      y={Number(cy) + radius * Math.sin(angle)}
      fill="#fff"
      fontSize={12}
      fontWeight={700}
      textAnchor="middle"
      dominantBaseline="central"
    >
      {text}
    </text>
  );
}

function Panel({ title, children }: { title: string; children: React.ReactNode }) {
  return (
    <Paper sx={{ p: 2, height: '100%' }}>
      <Typography variant="subtitle1" sx={{ fontWeight: 'bold', mb: 1 }}>
        {title}
      </Typography>
      {children}
    </Paper>
  );
}

const headCell = { fontWeight: 'bold', bgcolor: '#f5f5f5' };

export default function DashboardPage() {
  // Not known until the data period has answered.
  const [year, setYear] = useState<number | undefined>(undefined);
  const [yearOptions, setYearOptions] = useState<number[]>([]);
  // Wide windows: four stat cards a row and the recent offerings beside the
  // monthly table; narrower ones: two cards a row and one panel below the other.
  const wide = useMediaQuery(WIDE_WINDOW);

  useOpeningPeriod((period) => {
    const defaultYear = Number(period.recommended_year) || new Date().getFullYear();
    setYearOptions(dashboardYears(defaultYear));
    setYear(defaultYear);
  });

  // Only the chosen year's summary is shown; until it has come the screen says it is loading.
  const loaded = useLoad<number, DashboardSummary | null>(year, fetchDashboard, null, '대시보드 로드 실패:');
  const summary = loaded.data;
  const error = loaded.error ? loadErrorText(loaded.error) : null;

  // The heading and the year field stand whatever the body shows, so the field
  // a year was chosen in stays under the hand while it loads, and another year
  // can be chosen after a failure.
  return (
    <Box>
      <Box sx={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', mb: 3, gap: 2 }}>
        <Typography variant="h5" component="h1" sx={{ fontWeight: 'bold' }}>
          대시보드
        </Typography>
        <FormControl size="small" sx={{ minWidth: 100 }}>
          <InputLabel id="dashboard-year-label">연도</InputLabel>
          <Select
            labelId="dashboard-year-label"
            label="연도"
            value={year ?? ''}
            onChange={(event) => setYear(Number(event.target.value))}
          >
            {yearOptions.map((y) => (
              <MenuItem key={y} value={y}>
                {y}년
              </MenuItem>
            ))}
          </Select>
        </FormControl>
      </Box>
      {error !== null ? (
        <Box sx={{ textAlign: 'center', py: 8 }}>
          <Typography variant="h6" color="error" gutterBottom>
            대시보드 로드 실패
          </Typography>
          <Typography sx={{ mb: 1 }}>{error}</Typography>
          <Typography variant="caption" color="text.secondary">
            프로그램을 재시작하거나 설정 &gt; 백업/복원에서 DB를 복원해 보세요.
          </Typography>
        </Box>
      ) : summary ? (
        <DashboardBody summary={summary} year={year ?? summary.year} wide={wide} />
      ) : (
        <Box sx={{ textAlign: 'center', py: 8 }}>
          <Typography>데이터를 불러오는 중...</Typography>
        </Box>
      )}
    </Box>
  );
}

/** The year's figures: the cards, the charts and the tables under the heading. */
function DashboardBody({ summary, year: chosenYear, wide }: { summary: DashboardSummary; year: number; wide: boolean }) {
  const now = new Date();
  const cards = statCards(summary, now.getMonth() + 1);
  const monthly = Array.isArray(summary.monthly) ? summary.monthly : [];
  const recent = Array.isArray(summary.recent_donations) ? summary.recent_donations : [];
  const top = Array.isArray(summary.top_accounts) ? summary.top_accounts : [];

  return (
    <>
      <Grid container spacing={2} sx={{ mb: 2 }}>
        {cards.map((card, index) => {
          const Icon = CARD_ICONS[index];
          return (
            <Grid key={card.title} size={wide ? 3 : 6}>
              <DashboardStatCard card={card} icon={<Icon sx={{ fontSize: 32, color: card.color }} />} />
            </Grid>
          );
        })}
      </Grid>

      <Grid container spacing={2} sx={{ mb: 2 }}>
        <Grid size={{ xs: 12, md: 8 }}>
          <Panel title={`${summary.year}년 월별 수입/지출`}>
            <ResponsiveContainer width="100%" height={260}>
              <BarChart data={monthly}>
                <CartesianGrid strokeDasharray="3 3" stroke="#f0f0f0" />
                <XAxis dataKey="label" tick={{ fontSize: 12 }} />
                <YAxis tickFormatter={(value: number) => formatShortWon(value)} tick={{ fontSize: 11 }} width={52} />
                <ChartTip content={(props) => <ChartTooltip {...(props as object)} />} />
                <Legend wrapperStyle={{ fontSize: 12 }} />
                <Bar dataKey="income" name="수입" fill="#4CAF50" radius={[3, 3, 0, 0]} />
                <Bar dataKey="expense" name="지출" fill="#F44336" radius={[3, 3, 0, 0]} />
              </BarChart>
            </ResponsiveContainer>
          </Panel>
        </Grid>
        <Grid size={{ xs: 12, md: 4 }}>
          <Panel title="헌금 항목별 비율">
            {top.length === 0 ? (
              <Typography color="text.secondary" align="center" sx={{ py: 4 }}>
                헌금 데이터가 없습니다
              </Typography>
            ) : (
              <>
                <ResponsiveContainer width="100%" height={160}>
                  <PieChart>
                    <Pie
                      data={top}
                      dataKey="amount"
                      nameKey="name"
                      cx="50%"
                      cy="50%"
                      outerRadius={70}
                      labelLine={false}
                      label={SliceShare}
                      isAnimationActive={false}
                    >
                      {top.map((entry, index) => (
                        <Cell key={`${entry.name}-${index}`} fill={sliceColor(index)} />
                      ))}
                    </Pie>
                    <ChartTip formatter={(value) => `${formatNumber(Number(value))}원`} />
                  </PieChart>
                </ResponsiveContainer>
                <Box sx={{ mt: 1 }}>
                  {top.map((entry, index) => (
                    <Box
                      key={`${entry.name}-${index}`}
                      data-top-account={index}
                      sx={{ display: 'flex', alignItems: 'center', justifyContent: 'space-between', gap: 1, py: 0.25 }}
                    >
                      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1, minWidth: 0 }}>
                        <Box sx={{ width: 10, height: 10, borderRadius: '50%', bgcolor: sliceColor(index), flexShrink: 0 }} />
                        <Typography variant="body2" noWrap sx={{ maxWidth: 100 }}>
                          {entry.name}
                        </Typography>
                      </Box>
                      <Typography variant="body2" sx={{ fontWeight: 'bold' }}>
                        {formatShortWon(entry.amount)}원
                      </Typography>
                    </Box>
                  ))}
                </Box>
              </>
            )}
          </Panel>
        </Grid>
      </Grid>

      <Grid container spacing={2}>
        <Grid size={wide ? 7 : 12}>
          <Panel title="월별 집계">
            <Table size="small">
              <TableHead>
                <TableRow>
                  <TableCell sx={headCell}>월</TableCell>
                  <TableCell align="right" sx={{ ...headCell, color: '#4CAF50' }}>
                    수입
                  </TableCell>
                  <TableCell align="right" sx={{ ...headCell, color: '#F44336' }}>
                    지출
                  </TableCell>
                  <TableCell align="right" sx={{ ...headCell, color: '#2196F3' }}>
                    잔액
                  </TableCell>
                </TableRow>
              </TableHead>
              <TableBody>
                {monthly.map((m) => {
                  const current = isCurrentMonth(chosenYear, m.month, now);
                  const active = m.income > 0 || m.expense > 0;
                  return (
                    <TableRow key={m.month} sx={current ? { bgcolor: '#e8f5e9' } : undefined}>
                      <TableCell sx={current ? { fontWeight: 'bold' } : undefined}>
                        {current ? `${m.label} ◀` : m.label}
                      </TableCell>
                      <TableCell align="right" sx={{ color: m.income > 0 ? '#2e7d32' : '#999' }}>
                        {m.income > 0 ? formatNumber(m.income) : '-'}
                      </TableCell>
                      <TableCell align="right" sx={{ color: m.expense > 0 ? '#c62828' : '#999' }}>
                        {m.expense > 0 ? formatNumber(m.expense) : '-'}
                      </TableCell>
                      <TableCell
                        align="right"
                        sx={{ fontWeight: 'bold', color: m.balance >= 0 ? '#1565c0' : '#c62828' }}
                      >
                        {active ? formatNumber(m.balance) : '-'}
                      </TableCell>
                    </TableRow>
                  );
                })}
              </TableBody>
            </Table>
          </Panel>
        </Grid>
        <Grid size={wide ? 5 : 12}>
          <Box sx={{ display: 'flex', flexDirection: 'column', gap: 2, height: '100%' }}>
            <Panel title="최근 헌금 내역">
              {recent.length === 0 ? (
                <Typography color="text.secondary" align="center" sx={{ py: 2 }}>
                  헌금 내역이 없습니다
                </Typography>
              ) : (
                <Table size="small">
                  <TableHead>
                    <TableRow>
                      <TableCell sx={headCell}>날짜</TableCell>
                      <TableCell sx={headCell}>헌금자</TableCell>
                      <TableCell align="right" sx={headCell}>
                        금액
                      </TableCell>
                    </TableRow>
                  </TableHead>
                  <TableBody>
                    {recent.map((d, index) => (
                      <TableRow key={index}>
                        <TableCell>{d.date}</TableCell>
                        <TableCell sx={freeTextWrap(d.donor_name)}>{d.donor_name || '-'}</TableCell>
                        <TableCell align="right" sx={{ fontWeight: 'bold', color: '#2e7d32', fontSize: 12 }}>
                          {formatNumber(d.amount)}
                        </TableCell>
                      </TableRow>
                    ))}
                  </TableBody>
                </Table>
              )}
            </Panel>
            <Paper sx={{ p: 2, bgcolor: '#1a237e', color: '#fff' }} data-summary-panel>
              <Typography variant="caption" sx={{ opacity: 0.8 }}>
                {summary.year}년 재정 요약
              </Typography>
              <Box sx={{ display: 'flex', justifyContent: 'space-between', mt: 1 }}>
                <Typography variant="body2">총 수입</Typography>
                <Typography variant="body2" sx={{ fontWeight: 'bold', color: '#a5d6a7' }}>
                  {formatNumber(summary.total_income)}원
                </Typography>
              </Box>
              <Divider sx={{ my: 1, borderColor: 'rgba(255,255,255,0.2)' }} />
              <Box sx={{ display: 'flex', justifyContent: 'space-between' }}>
                <Typography variant="body2">총 지출</Typography>
                <Typography variant="body2" sx={{ fontWeight: 'bold', color: '#ef9a9a' }}>
                  {formatNumber(summary.total_expense)}원
                </Typography>
              </Box>
              <Divider sx={{ my: 1, borderColor: 'rgba(255,255,255,0.2)' }} />
              <Box sx={{ display: 'flex', justifyContent: 'space-between' }}>
                <Typography variant="body2">잔 액</Typography>
                <Typography
                  variant="body1"
                  sx={{ fontWeight: 'bold', color: summary.balance >= 0 ? '#80cbc4' : '#ef9a9a' }}
                >
                  {formatNumber(summary.balance)}원
                </Typography>
              </Box>
            </Paper>
          </Box>
        </Grid>
      </Grid>
    </>
  );
}
