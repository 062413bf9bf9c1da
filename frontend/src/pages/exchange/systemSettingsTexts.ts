// Texts and small rules of the system settings screen.

export const DEFAULT_YEAR_KEY = 'selvane.defaultYear';
export const RESTORE_START_DIR = 'C:\\셀바네_교회재정_프로그램\\_up_\\backups';
export const RESET_WORD = '초기화';

export const RESTORE_CONFIRM = '현재 데이터베이스를 선택한 파일로 복원합니다.\n현재 데이터는 자동으로 백업됩니다. 계속할까요?';
export const IMPORT_CONFIRM =
  'V3.1에서 사용하던 DB 파일을 V4로 가져옵니다.\n현재 데이터는 자동 백업되고, 가져온 DB는 V4 스키마로 보정됩니다. 계속할까요?';
export const RESET_PROMPT = [
  '현재 V4 데이터베이스를 깨끗한 기본 DB로 초기화합니다.',
  '현재 DB는 자동 백업되지만, 화면의 모든 운영 데이터는 초기 상태로 바뀝니다.',
  '계속하려면 초기화 를 입력하세요.',
].join('\n');
export const DUMMY_CONFIRM = '테스트용 더미 데이터를 생성할까요?\n실제 운영 전 기능 확인에만 사용하십시오.';
export const REFRESH_HINT = '화면을 새로고침해 확인하십시오.';
export const RESTORE_DONE = '데이터베이스를 복원했습니다. 화면을 새로고침해 확인하십시오.';

type Counts = Record<string, unknown>;

function asObject(value: unknown): Record<string, unknown> {
  return value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function countOf(counts: Counts, key: string): string {
  const value = counts[key];
  return value == null || value === '' ? '0' : String(value);
}

/** The year to keep after an import, as text; null when the reply names none. */
export function importedYear(reply: unknown): string | null {
  const year = asObject(asObject(reply).data_period).recommended_year;
  return year == null || year === '' ? null : String(year);
}

export function importSuccessText(reply: unknown): string {
  const counts = asObject(asObject(reply).after_counts);
  const year = importedYear(reply) ?? '확인 불가';
  return (
    `V3.1 DB를 가져왔습니다. 교인 ${countOf(counts, 'members')}건, 헌금 ${countOf(counts, 'donations')}건, ` +
    `지출 ${countOf(counts, 'expenses')}건을 확인했습니다. 자료 기준 연도는 ${year}년입니다. ${REFRESH_HINT}`
  );
}

export function resetSuccessText(reply: unknown): string {
  const row = asObject(reply);
  const counts = asObject(row.after_counts);
  return [
    `DB를 기본 상태로 초기화했습니다. 현재 교인 ${countOf(counts, 'members')}건, 헌금 ${countOf(counts, 'donations')}건, 지출 ${countOf(counts, 'expenses')}건입니다.`,
    `초기화 전 DB는 자동 백업됐습니다: ${row.backup_file ?? ''}`,
    REFRESH_HINT,
  ].join('\n');
}

export function dummySuccessText(reply: unknown): string {
  return `${asObject(reply).message ?? ''}\n${REFRESH_HINT}`;
}

/** "마지막 수정" in the ko-KR local style; the raw text when it is no date. */
export function modifiedText(value: unknown): string {
  const date = new Date(String(value ?? ''));
  return Number.isNaN(date.getTime()) ? String(value ?? '') : date.toLocaleString('ko-KR');
}
