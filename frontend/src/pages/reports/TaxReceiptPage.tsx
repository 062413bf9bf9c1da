import { useCallback, useEffect, useRef, useState, type ReactNode } from 'react';
import Box from '@mui/material/Box';
import Grid from '@mui/material/Grid';
import MenuItem from '@mui/material/MenuItem';
import Paper from '@mui/material/Paper';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import { errorDetail } from '../../lib/errors';
import { confirmed } from '../../lib/gestures';
import { useAction } from '../../lib/useAction';
import { useLoad } from '../../lib/useLoad';
import { loadDataPeriod } from '../../api/dataPeriod';
import { localDateString } from '../../lib/dates';
import { formatNumber } from '../../lib/format';
import PrintButton from '../../components/print/PrintButton';
import { figureText } from '../../components/loadingTexts';
import {
  CONFIRM_PRINTED,
  DONATION_COLUMN_WIDTHS,
  EMPTY_PROFILE,
  FORM_LINE,
  donationDate,
  firstSerial,
  legalBasisOf,
  memberCaption,
  readProfile,
  receiptAmount,
  receiptSaveBody,
  recipientOf,
  serialFromReply,
  statementDate,
  yearOptions,
  type ReceiptChurch,
  type ReceiptMember,
} from './taxReceiptForm';
import { TAX_RECEIPT_PRINT_CSS } from './taxReceiptPrintCss';
import { useNotice } from '../../components/Notice';
import { fetchChurchProfile, fetchChurchSeal } from '../../api/church';
import { listMembers } from '../../api/members';
import { nextReceiptNumber, receiptSummary, saveReceipt } from '../../api/receipts';

const NBSP = '\u00a0';
const GAP = NBSP.repeat(4);
const amountText = (value: unknown) => receiptAmount(value, formatNumber);

// A section has its form height; a value that wraps to more lines than it holds makes it taller (the sheet keeps some room).
export function TaxReceiptSection({ title, height, children }: { title: string; height: string; children: ReactNode }) {
  return (
    <section className="receipt-section" style={{ minHeight: height }}>
      <div className="receipt-section-title">{title}</div>
      {children}
    </section>
  );
}

export function TaxReceiptInfoCell({ label, value, strong = false }: { label: string; value: unknown; strong?: boolean }) {
  const shown = value == null || value === '' ? NBSP : String(value);
  return (
    <div className="receipt-info-cell">
      <span className="receipt-info-label">{label}</span>
      <span className={strong ? 'receipt-info-value strong' : 'receipt-info-value'}>{shown}</span>
    </div>
  );
}

const CODE_ROWS: [string, string, string][] = [
  ['「소득세법」 제34조제2항, 「법인세법」 제24조제2항에 따른 기부금', '법정', '10'],
  ['「조세특례제한법」 제76조에 따른 기부금', '정치자금', '20'],
  ['「소득세법」 제34조제1항에 따른 기부금 중 종교단체기부금', '종교단체', '41'],
  ['필요경비 및 소득공제금액대상에 해당되지 아니하는 기부금', '공제제외', '50'],
];

interface ReceiptFormProps {
  member: ReceiptMember;
  year: number;
  serial: string;
  total: number;
  profile: ReceiptChurch;
  seal: string | null;
  today: Date;
}

function TaxReceiptForm({ member, year, serial, total, profile, seal, today }: ReceiptFormProps) {
  const date = statementDate(today);
  const amount = amountText(total);
  return (
    <div className="tax-receipt-page">
      <div className="receipt-law">{FORM_LINE}</div>
      <div className="receipt-title-row">
        <div className="receipt-serial">
          <span>일련번호</span>
          <span>{serial || firstSerial(year)}</span>
        </div>
        <h1 className="receipt-title">기 부 금 영 수 증</h1>
      </div>
      <div className="receipt-help">※ 아래의 작성방법을 읽고 작성하여 주시기 바랍니다.</div>

      <TaxReceiptSection title="❶ 기부자" height="23mm">
        <div className="receipt-row two-col">
          <TaxReceiptInfoCell label="성명(법인명)" value={member.name} />
          <TaxReceiptInfoCell label="주민등록번호(사업자등록번호)" value={member.resident_number} />
        </div>
        <div className="receipt-row">
          <TaxReceiptInfoCell label="주소(소재지)" value={member.address} />
        </div>
      </TaxReceiptSection>

      <TaxReceiptSection title="❷ 기부금 단체" height="27mm">
        <div className="receipt-row two-col">
          <TaxReceiptInfoCell label="단 체 명" value={profile.name} />
          <TaxReceiptInfoCell label="사업자등록번호(고유번호)" value={profile.registration_number} />
        </div>
        <div className="receipt-row two-col tall">
          <TaxReceiptInfoCell label="소 재 지" value={profile.address} />
          <TaxReceiptInfoCell label="기부금공제대상 기부금단체 근거법령" value={legalBasisOf(profile)} strong />
        </div>
      </TaxReceiptSection>

      <TaxReceiptSection title="❸ 기부금 모집처(언론기관 등)" height="18mm">
        <div className="receipt-row two-col compact">
          <TaxReceiptInfoCell label="단 체 명" value="" />
          <TaxReceiptInfoCell label="사업자등록번호" value="" />
        </div>
        <div className="receipt-row compact">
          <TaxReceiptInfoCell label="소 재 지" value="" />
        </div>
      </TaxReceiptSection>

      <TaxReceiptSection title="❹ 기부내용" height="45mm">
        <table className="receipt-donation-table">
          <colgroup>
            {DONATION_COLUMN_WIDTHS.map((width, k) => (
              <col key={k} style={{ width }} />
            ))}
          </colgroup>
          <thead>
            <tr>
              <th rowSpan={2}>유 형</th>
              <th rowSpan={2}>코 드</th>
              <th rowSpan={2}>구 분</th>
              <th rowSpan={2}>연월일</th>
              <th colSpan={3}>내 용</th>
              <th rowSpan={2}>금 액</th>
            </tr>
            <tr>
              <th>품명</th>
              <th>수량</th>
              <th>단가</th>
            </tr>
          </thead>
          <tbody>
            <tr>
              <td>종교단체</td>
              <td>41</td>
              <td>금전</td>
              <td>{donationDate(year)}</td>
              <td />
              <td />
              <td />
              <td className="amount">{amount}</td>
            </tr>
            <tr>
              <td className="amount total-label" colSpan={7}>
                합 계
              </td>
              <td className="amount total-amount">{amount}</td>
            </tr>
            <tr className="blank-row">
              {DONATION_COLUMN_WIDTHS.map((_, k) => (
                <td key={k} />
              ))}
            </tr>
          </tbody>
        </table>
      </TaxReceiptSection>

      <div className="receipt-statement">
        <p>「소득세법」 제34조, 「조세특례제한법」 제76조ㆍ제88조의4 및 「법인세법」 제24조에 따른 기부금을</p>
        <p>위와 같이 기부하였음을 증명하여 주시기 바랍니다.</p>
        <div className="receipt-signature">
          <div>{date}</div>
          <div>{`신청인${GAP}${member.name ?? ''}${GAP}(서명 또는 인)`}</div>
        </div>
        <hr className="receipt-divider" />
        <p>위와 같이 기부금을 기부받았음을 증명합니다.</p>
        <div className="receipt-signature">
          <div>{date}</div>
          <div className="receipt-signature-row">
            <span>{`기부금 수령인${GAP}${recipientOf(profile)}${GAP}`}</span>
            <span className="receipt-seal-area">
              {seal && <img className="receipt-seal-img" src={seal} alt="교회 도장" />}
              <span className="receipt-seal-text">(서명 또는 인)</span>
            </span>
          </div>
        </div>
      </div>

      <div className="receipt-instructions">
        <div className="receipt-instruction-title">작 성 방 법</div>
        <p>
          1. ❷ 기부금 단체는 해당 단체를 기부금공제대상 기부금단체로 규정하고 있는 「소득세법」 또는 「법인세법」 등 관련
          법령을 적어 기부금영수증을 발행하여야 합니다.
        </p>
        <p>
          2. ❸ 기부금 모집처는 기부금을 대신 접수하여 기부금 단체에 전달하는 기관을 말하며, 기부금단체에 직접 기부한
          경우에는 적지 않습니다.
        </p>
        <p>3. ❹ 기부내용의 유형 및 코드는 다음 구분에 따라 적습니다.</p>
        <table className="receipt-code-table">
          <thead>
            <tr>
              <th>기부금 구분</th>
              <th>유형</th>
              <th>코드</th>
            </tr>
          </thead>
          <tbody>
            {CODE_ROWS.map(([kind, type, code]) => (
              <tr key={code}>
                <td>{kind}</td>
                <td>{type}</td>
                <td>{code}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p>{'4. 금전기부는 "금전", 현물기부는 "현물"로 적고, 내용란은 현물기부의 경우에만 적습니다.'}</p>
      </div>
      <div className="receipt-paper-size">210㎜×297㎜(백상지 80g/㎡)</div>
    </div>
  );
}

const NO_SUMS = { count: 0, total: 0 };

async function readSums(params: { year: number; member_id: string }) {
  const data = await receiptSummary(params);
  return { count: Number(data?.donation_count) || 0, total: Number(data?.total_amount) || 0 };
}

export default function TaxReceiptPage() {
  const currentYear = new Date().getFullYear();
  const [members, setMembers] = useState<ReceiptMember[]>([]);
  const [member, setMember] = useState('');
  const [year, setYear] = useState(currentYear);
  const [years, setYears] = useState<number[]>([]);
  const [serial, setSerial] = useState('');
  const [profile, setProfile] = useState<ReceiptChurch>(EMPTY_PROFILE);
  const [seal, setSeal] = useState<string | null>(null);
  // A refused save of a printed receipt (its number is on paper but registered nowhere)
  // stands in the bar until closed or the next save.
  const { notify, dismiss, notice } = useNotice();
  const receiptRef = useRef<HTMLDivElement>(null);
  const serialRef = useRef(serial);
  serialRef.current = serial;

  useEffect(() => {
    let alive = true;
    let sealUrl: string | null = null;
    void loadDataPeriod().then((period) => {
      if (!alive) return;
      const y = Number(period?.recommended_year) || new Date().getFullYear();
      setYear(y);
      setYears(yearOptions(y));
    });
    listMembers()
      .then((data) => alive && setMembers(Array.isArray(data) ? data : []))
      .catch((error) => console.error('교인 목록 로드 실패:', error));
    fetchChurchProfile()
      .then((data) => alive && setProfile(readProfile(data)))
      .catch((error) => console.error('교회 설정 로드 실패:', error));
    fetchChurchSeal()
      .then((data) => {
        if (!alive || !data || data.size === 0) return;
        sealUrl = URL.createObjectURL(data);
        setSeal(sealUrl);
      })
      .catch(() => alive && setSeal(null));
    return () => {
      alive = false;
      if (sealUrl) URL.revokeObjectURL(sealUrl);
    };
  }, []);

  // The chosen member's offerings of the chosen year; none shown while they load.
  const sums = useLoad(member && year ? { year, member_id: member } : null, readSums, NO_SUMS, '헌금 합계 로드 실패:');
  const { count, total } = sums.data;

  // A change of member or year discards the shown (or typed) number at once;
  // replies of an earlier choice are ignored.
  useEffect(() => {
    if (!member || !year) return;
    let alive = true;
    const fallback = firstSerial(year);
    setSerial(fallback);
    const params = { year, member_id: member };
    nextReceiptNumber(params)
      .then((data) => alive && setSerial(serialFromReply(data, fallback)))
      .catch(() => alive && setSerial(fallback));
    return () => {
      alive = false;
    };
  }, [member, year]);

  const chosen = members.find((row) => String(row.id) === member);

  const saveAfterPrint = useCallback(async () => {
    if (!member || !chosen || !(total > 0)) return;
    if (!confirmed(CONFIRM_PRINTED)) return;
    const shown = serialRef.current;
    dismiss();
    try {
      const body = receiptSaveBody(year, chosen, total, shown, localDateString());
      const data = await saveReceipt(body);
      if (data?.receipt_number) setSerial(String(data.receipt_number));
    } catch (error) {
      console.error('기부금영수증 저장 실패:', error);
      notify(`기부금영수증 저장 실패: ${errorDetail(error)}`, 'error', { stays: true });
      return;
    }
    try {
      setSerial(serialFromReply(await nextReceiptNumber({ year, member_id: member }), shown));
    } catch {
      // the number shown stays
    }
  }, [member, chosen, total, year, notify, dismiss]);
  // One question and one save a print: an after-print that comes while a save runs is dropped.
  const { guard } = useAction();
  const afterPrint = guard(saveAfterPrint);

  return (
    <Box>
      <style>{TAX_RECEIPT_PRINT_CSS}</style>
      <Typography variant="h5" sx={{ fontWeight: 'bold', mb: 2 }}>
        연말정산 기부금영수증
      </Typography>
      {/* One row on wide windows; below them the member, year and number above the period, the total and the print button. */}
      <Paper className="no-print" sx={{ p: 2, mb: 2 }}>
        <Grid container spacing={2} sx={{ alignItems: 'center' }}>
          <Grid size={{ xs: 12, md: 6, lg: 4 }}>
            <TextField
              select
              fullWidth
              size="small"
              label="교인 선택"
              value={member}
              onChange={(event) => setMember(event.target.value)}
              slotProps={{
                select: {
                  displayEmpty: true,
                  renderValue: (value) => {
                    if (!value) return '선택하세요';
                    return members.find((row) => String(row.id) === value)?.name ?? '';
                  },
                },
                inputLabel: { shrink: true },
              }}
            >
              <MenuItem value="">선택하세요</MenuItem>
              {members.map((row) => (
                <MenuItem key={row.id} value={String(row.id)}>
                  <Box sx={{ minWidth: 0 }}>
                    <Typography sx={{ fontWeight: 'bold' }}>{row.name}</Typography>
                    <Typography variant="caption" color="text.secondary" noWrap component="div">
                      {memberCaption(row)}
                    </Typography>
                  </Box>
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          <Grid size={{ xs: 12, md: 3, lg: 2 }}>
            <TextField
              select
              fullWidth
              size="small"
              label="과세연도"
              value={years.includes(year) ? String(year) : ''}
              onChange={(event) => setYear(Number(event.target.value))}
            >
              {years.map((y) => (
                <MenuItem key={y} value={String(y)}>
                  {`${y}년`}
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          <Grid size={{ xs: 12, md: 3, lg: 2 }}>
            <TextField
              fullWidth
              size="small"
              label="일련번호"
              value={serial}
              placeholder={firstSerial(year)}
              helperText="직접 입력 가능"
              onChange={(event) => setSerial(event.target.value)}
            />
          </Grid>
          <Grid size={{ xs: 12, md: 9, lg: 2 }}>
            <Typography variant="body2">{`대상 기간: ${year}-01-01 ~ ${year}-12-31`}</Typography>
            <Typography variant="body2">{`합계: ${figureText(sums.loading, `${amountText(total)}원 / ${count}건`)}`}</Typography>
          </Grid>
          <Grid size={{ xs: 12, md: 3, lg: 2 }} sx={{ display: 'flex', justifyContent: 'flex-end' }}>
            <PrintButton
              label="인쇄"
              variant="contained"
              title={`기부금영수증_${chosen?.name ?? ''}_${year}`}
              contentRef={receiptRef}
              disabled={!member || sums.loading}
              onAfterPrint={afterPrint}
            />
          </Grid>
        </Grid>
      </Paper>
      {chosen ? (
        <div className="tax-receipt-print-root" ref={receiptRef}>
          <TaxReceiptForm
            member={chosen}
            year={year}
            serial={serial}
            total={total}
            profile={profile}
            seal={seal}
            today={new Date()}
          />
        </div>
      ) : (
        <Paper sx={{ p: 4, textAlign: 'center' }}>
          <Typography color="text.secondary">교인을 선택하면 기부금영수증이 표시됩니다.</Typography>
        </Paper>
      )}
      {notice}
    </Box>
  );
}
