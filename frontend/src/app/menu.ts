import type { ComponentType } from 'react';
import type SvgIcon from '@mui/material/SvgIcon';
import DashboardIcon from '@mui/icons-material/Dashboard';
import VolunteerActivismIcon from '@mui/icons-material/VolunteerActivism';
import PaymentsIcon from '@mui/icons-material/Payments';
import BookIcon from '@mui/icons-material/Book';
import AccountBalanceWalletIcon from '@mui/icons-material/AccountBalanceWallet';
import PersonIcon from '@mui/icons-material/Person';
import FamilyRestroomIcon from '@mui/icons-material/FamilyRestroom';
import BarChartIcon from '@mui/icons-material/BarChart';
import PieChartIcon from '@mui/icons-material/PieChart';
import CalendarMonthIcon from '@mui/icons-material/CalendarMonth';
import CalendarTodayIcon from '@mui/icons-material/CalendarToday';
import SummarizeIcon from '@mui/icons-material/Summarize';
import ReceiptLongIcon from '@mui/icons-material/ReceiptLong';
import TrendingUpIcon from '@mui/icons-material/TrendingUp';
import AccountTreeIcon from '@mui/icons-material/AccountTree';
import PeopleIcon from '@mui/icons-material/People';
import AssessmentIcon from '@mui/icons-material/Assessment';
import AccountBalanceIcon from '@mui/icons-material/AccountBalance';
import StorageIcon from '@mui/icons-material/Storage';
import DashboardPage from '../pages/reports/DashboardPage';
import DonationsPage from '../pages/books/DonationsPage';
import ExpensesPage from '../pages/books/ExpensesPage';
import JournalPage from '../pages/books/JournalPage';
import CashBookPage from '../pages/books/CashBookPage';
import MemberDonationsPage from '../pages/books/MemberDonationsPage';
import FamilyDonationsPage from '../pages/books/FamilyDonationsPage';
import PeriodSummaryPage from '../pages/reports/PeriodSummaryPage';
import ItemSummaryPage from '../pages/reports/ItemSummaryPage';
import MonthlySummaryPage from '../pages/reports/MonthlySummaryPage';
import AnnualSummaryPage from '../pages/reports/AnnualSummaryPage';
import SettlementPage from '../pages/reports/SettlementPage';
import TaxReceiptPage from '../pages/reports/TaxReceiptPage';
import BudgetPage from '../pages/reports/BudgetPage';
import AccountsPage from '../pages/master/AccountsPage';
import MembersPage from '../pages/master/MembersPage';
import FinancialReportPage from '../pages/reports/FinancialReportPage';
import ChurchSettingsPage from '../pages/master/ChurchSettingsPage';
import SystemSettingsPage from '../pages/exchange/SystemSettingsPage';

/** The UI's own version, shown in the sidebar. */
export const APP_VERSION = '4.2.3';

/** Fixed width of the sidebar in pixels. */
export const DRAWER_WIDTH = 216;

export interface MenuItem {
  text: string;
  icon: typeof SvgIcon;
  path: string;
  /** The screen shown on this route. */
  screen: ComponentType;
}

export const MENU_ITEMS: readonly MenuItem[] = [
  { text: '대시보드', icon: DashboardIcon, path: '/', screen: DashboardPage },
  { text: '헌금관리', icon: VolunteerActivismIcon, path: '/donations', screen: DonationsPage },
  { text: '지출관리', icon: PaymentsIcon, path: '/expenses', screen: ExpensesPage },
  { text: '분개장', icon: BookIcon, path: '/journal', screen: JournalPage },
  { text: '현금출납부', icon: AccountBalanceWalletIcon, path: '/cashbook', screen: CashBookPage },
  { text: '개인별헌금', icon: PersonIcon, path: '/individual-donations', screen: MemberDonationsPage },
  { text: '가족별헌금', icon: FamilyRestroomIcon, path: '/family-donations', screen: FamilyDonationsPage },
  { text: '기간별집계', icon: BarChartIcon, path: '/period-summary', screen: PeriodSummaryPage },
  { text: '항목별집계', icon: PieChartIcon, path: '/item-summary', screen: ItemSummaryPage },
  { text: '월간집계', icon: CalendarMonthIcon, path: '/monthly-summary', screen: MonthlySummaryPage },
  { text: '연간집계', icon: CalendarTodayIcon, path: '/annual-summary', screen: AnnualSummaryPage },
  { text: '결산', icon: SummarizeIcon, path: '/settlement', screen: SettlementPage },
  { text: '연말정산', icon: ReceiptLongIcon, path: '/tax-receipt', screen: TaxReceiptPage },
  { text: '예산관리', icon: TrendingUpIcon, path: '/budget', screen: BudgetPage },
  { text: '관항목관리', icon: AccountTreeIcon, path: '/accounts', screen: AccountsPage },
  { text: '교인관리', icon: PeopleIcon, path: '/members', screen: MembersPage },
  { text: '보고서', icon: AssessmentIcon, path: '/reports', screen: FinancialReportPage },
  { text: '교회설정', icon: AccountBalanceIcon, path: '/church-settings', screen: ChurchSettingsPage },
  { text: '시스템설정', icon: StorageIcon, path: '/settings', screen: SystemSettingsPage },
];
