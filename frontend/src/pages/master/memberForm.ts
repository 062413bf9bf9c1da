// The member dialog's rules: relations, the family summary and count preview,
// the saved body, and the workbook import of new members.
import { koreanCollator } from '../../components/DataTable';
import type { SheetRow } from '../../components/excel/readSheetRows';
import type { MemberRow, MemberSaveRequest } from '../../api/members';
import { runWriteSeries, type SeriesPlan } from '../../lib/writeSeries';

export interface MemberForm {
  name: string;
  phone: string;
  address: string;
  family_relation: string;
  family_head_id: string;
  birth_date: string;
  baptism_date: string;
  registration_date: string;
  notes: string;
  resident_number: string;
  family_count: number;
}

export const FAMILY_RELATIONS: readonly { value: string; label: string }[] = [
  { value: '', label: '미지정' },
  { value: '가장', label: '가장' },
  { value: '배우자', label: '배우자' },
  { value: '자녀', label: '자녀' },
  { value: '기타', label: '기타' },
];

export const DEPENDENT_RELATIONS: readonly string[] = ['배우자', '자녀', '기타'];

export const EMPTY_MEMBER: MemberForm = {
  name: '',
  phone: '',
  address: '',
  family_relation: '',
  family_head_id: '',
  birth_date: '',
  baptism_date: '',
  registration_date: '',
  notes: '',
  resident_number: '',
  family_count: 1,
};

export const isDependent = (relation: string | null | undefined) =>
  DEPENDENT_RELATIONS.includes(relation ?? '');

/** The text of the 가족 관계 column. */
export function familySummaryText(member: Pick<MemberRow, 'family_relation' | 'family_head_name'>): string {
  const relation = member.family_relation ?? '';
  if (!relation) return '-';
  if (relation === '가장') return '가장';
  if (member.family_head_name) return `${relation} · ${member.family_head_name}`;
  return relation;
}

const text = (value: unknown) => (value === null || value === undefined ? '' : String(value));

/** The dialog's form filled from a listed member. */
export function formFromMember(member: MemberRow): MemberForm {
  return {
    name: text(member.name),
    phone: text(member.phone),
    address: text(member.address),
    family_relation: text(member.family_relation),
    family_head_id: text(member.family_head_id),
    birth_date: text(member.birth_date),
    baptism_date: text(member.baptism_date),
    registration_date: text(member.registration_date),
    notes: text(member.notes),
    resident_number: text(member.resident_number),
    family_count: member.family_count || 1,
  };
}

/** The members that can be chosen as family head: all but the edited one, by name. */
export function headOptions(members: readonly MemberRow[], editing: MemberRow | null): MemberRow[] {
  return members
    .filter((member) => !editing || member.id !== editing.id)
    .sort((a, b) => koreanCollator.compare(a.name ?? '', b.name ?? ''));
}

/** The family size the member will have after saving (shown only, never sent). */
export function familyCountPreview(form: MemberForm, members: readonly MemberRow[], editing: MemberRow | null): number {
  if (isDependent(form.family_relation)) {
    const head = members.find((member) => String(member.id) === form.family_head_id);
    const base = head ? head.family_count || 1 : 1;
    const unchanged =
      editing !== null &&
      text(editing.family_head_id) === form.family_head_id &&
      text(editing.family_relation) === form.family_relation;
    return unchanged ? base : base + 1;
  }
  return editing ? editing.family_count || 1 : 1;
}

/** The first rule the form breaks, or the empty text. */
export function memberFormError(form: MemberForm): string {
  if (!form.name.trim()) return '이름을 입력해 주세요.';
  if (isDependent(form.family_relation) && !form.family_head_id) {
    return '배우자, 자녀, 기타 관계는 세대주를 선택해야 합니다.';
  }
  return '';
}

/** The fields a save may clear (sent as null when empty). */
type Clearable = 'birth_date' | 'baptism_date' | 'registration_date' | 'notes' | 'resident_number';

/**
 * The saved body. An empty optional field is sent as null; when an edited
 * member had a value there, the empty text is sent instead, because the change
 * route keeps the stored value on null and the user meant to clear it.
 */
export function memberSaveRequest(form: MemberForm, editing: MemberRow | null = null): MemberSaveRequest {
  const optional = (key: Clearable) => {
    const value = key === 'notes' || key === 'resident_number' ? form[key].trim() : form[key];
    if (value) return value;
    return editing && text(editing[key]) !== '' ? '' : null;
  };
  const dependent = isDependent(form.family_relation);
  return {
    name: form.name.trim(),
    phone: form.phone.trim(),
    address: form.address.trim(),
    family_relation: form.family_relation || null,
    family_head_id: dependent && form.family_head_id ? Number(form.family_head_id) : null,
    birth_date: optional('birth_date'),
    baptism_date: optional('baptism_date'),
    registration_date: optional('registration_date'),
    notes: optional('notes'),
    resident_number: optional('resident_number'),
  };
}

/** Members linked to this one as its family (itself excepted). */
export function linkedFamilyMembers(members: readonly MemberRow[], head: MemberRow): MemberRow[] {
  return members.filter((member) => member.family_head_id === head.id && member.id !== head.id);
}

const present = (value: unknown) => value !== undefined && value !== null && String(value).trim() !== '';

export interface ImportOutcome {
  success: number;
  failures: string[];
}

/** Registers one member per workbook row, one after another, as a series of writes (`plan`); failures are counted per row. */
export async function importMembers(
  plan: SeriesPlan,
  rows: readonly SheetRow[],
  create: (body: { name: unknown; phone: unknown; address: unknown }) => Promise<unknown>,
  failureText: (error: unknown) => string,
): Promise<ImportOutcome> {
  const outcome: ImportOutcome = { success: 0, failures: [] };
  await runWriteSeries(plan, rows, (_row, index) => `${index + 1}행`, async (row, index, send) => {
    const k = index + 1;
    const name = present(row['이름']) ? row['이름'] : row['성명'];
    if (!present(name)) {
      outcome.failures.push(`${k}행: 이름이 없습니다.`);
      return;
    }
    const phone = present(row['전화번호']) ? row['전화번호'] : present(row['휴대폰']) ? row['휴대폰'] : '';
    const address = present(row['주소']) ? row['주소'] : '';
    try {
      await send(() => create({ name, phone, address }));
      outcome.success += 1;
    } catch (error) {
      outcome.failures.push(`${k}행: ${failureText(error) || '등록 실패'}`);
    }
  });
  return outcome;
}

export function importNotice(outcome: ImportOutcome): { text: string; severity: 'success' | 'warning' } {
  const head = `업로드 완료: 성공 ${outcome.success}건, 실패 ${outcome.failures.length}건`;
  if (outcome.failures.length === 0) return { text: head, severity: 'success' };
  return { text: [head, ...outcome.failures.slice(0, 3)].join('\n'), severity: 'warning' };
}
