import { describe, expect, it } from 'vitest';
import { importPlan } from '../../lib/writeSeries';
import {
  EMPTY_MEMBER,
  familyCountPreview,
  familySummaryText,
  formFromMember,
  headOptions,
  importMembers,
  importNotice,
  memberFormError,
  memberSaveRequest,
} from './memberForm';
import type { MemberRow } from '../../api/members';

function member(over: Partial<MemberRow>): MemberRow {
  return {
    id: 1,
    member_code: 'M0001',
    name: '',
    phone: '',
    address: '',
    family_count: 1,
    family_head_id: null,
    family_head_name: null,
    family_relation: null,
    birth_date: null,
    baptism_date: null,
    registration_date: null,
    notes: null,
    photo_path: null,
    resident_number: null,
    ...over,
  };
}

const head = member({ id: 10, name: '홍길동', member_code: 'M0010', family_relation: '가장', family_count: 3 });
const spouse = member({ id: 11, name: '김영희', family_relation: '배우자', family_head_id: 10, family_head_name: '홍길동', family_count: 3 });

describe('familySummaryText', () => {
  it.each([
    [{ family_relation: null, family_head_name: null }, '-'],
    [{ family_relation: '', family_head_name: '홍길동' }, '-'],
    [{ family_relation: '가장', family_head_name: '다른사람' }, '가장'],
    [{ family_relation: '배우자', family_head_name: '홍길동' }, '배우자 · 홍길동'],
    [{ family_relation: '배우자', family_head_name: null }, '배우자'],
  ])('%o -> %s', (row, text) => {
    expect(familySummaryText(row)).toBe(text);
  });
});

describe('familyCountPreview', () => {
  const members = [head, spouse];
  it('adds the new member to the chosen family', () => {
    expect(familyCountPreview({ ...EMPTY_MEMBER, family_relation: '배우자', family_head_id: '10' }, members, null)).toBe(4);
  });
  it('does not count an edited member twice when head and relation stay', () => {
    expect(familyCountPreview(formFromMember(spouse), members, spouse)).toBe(3);
    expect(familyCountPreview({ ...formFromMember(spouse), family_relation: '자녀' }, members, spouse)).toBe(4);
  });
  it('counts 1 plus the member without a chosen head, and the own count otherwise', () => {
    expect(familyCountPreview({ ...EMPTY_MEMBER, family_relation: '자녀' }, members, null)).toBe(2);
    expect(familyCountPreview({ ...EMPTY_MEMBER, family_relation: '가장' }, members, null)).toBe(1);
    expect(familyCountPreview(formFromMember(head), members, head)).toBe(3);
  });
});

describe('validation and saved body', () => {
  it.each([
    [{ name: '  ' }, '이름을 입력해 주세요.'],
    [{ name: '홍', family_relation: '기타' }, '배우자, 자녀, 기타 관계는 세대주를 선택해야 합니다.'],
    [{ name: '홍', family_relation: '가장' }, ''],
    [{ name: '홍', family_relation: '자녀', family_head_id: '10' }, ''],
  ])('%o -> %s', (over, text) => {
    expect(memberFormError({ ...EMPTY_MEMBER, ...over })).toBe(text);
  });

  it('trims texts, sends nulls for empty fields and the head as a number only for dependents', () => {
    const body = memberSaveRequest({
      ...EMPTY_MEMBER,
      name: ' 홍길동 ',
      phone: ' 010 ',
      family_relation: '자녀',
      family_head_id: '10',
      notes: '  ',
      birth_date: '2000-01-02',
    });
    expect(body).toEqual({
      name: '홍길동',
      phone: '010',
      address: '',
      family_relation: '자녀',
      family_head_id: 10,
      birth_date: '2000-01-02',
      baptism_date: null,
      registration_date: null,
      notes: null,
      resident_number: null,
    });
    const head = memberSaveRequest({ ...EMPTY_MEMBER, name: 'x', family_relation: '가장', family_head_id: '10' });
    expect(head.family_head_id).toBeNull();
    expect(memberSaveRequest({ ...EMPTY_MEMBER, name: 'x' }).family_relation).toBeNull();
  });

  it('clears a stored optional field with the empty text when editing', () => {
    const stored = member({ id: 5, name: 'x', birth_date: '1990-01-01', notes: '메모' });
    const body = memberSaveRequest({ ...formFromMember(stored), birth_date: '', notes: '' }, stored);
    expect(body.birth_date).toBe('');
    expect(body.notes).toBe('');
    expect(body.baptism_date).toBeNull();
  });

  it('offers every other member as head, in Korean order', () => {
    const list = [member({ id: 1, name: '하나' }), member({ id: 2, name: '가나' }), member({ id: 3, name: '나비' })];
    expect(headOptions(list, list[2]).map((m) => m.name)).toEqual(['가나', '하나']);
  });
});

describe('importMembers', () => {
  it('numbers rows from 1, falls back to 성명 and 휴대폰, and goes on after failures', async () => {
    const sent: unknown[] = [];
    const outcome = await importMembers(
      importPlan('test', 'test.xlsx'),
      [
        { 이름: '가', 전화번호: '010-1', 주소: '서울', 비고: 'x' },
        { 성명: '나', 휴대폰: 1012345678 },
        { 주소: '부산' },
        { 이름: '거절' },
      ],
      async (body) => {
        if (body.name === '거절') throw { response: { data: { detail: 'UNIQUE constraint failed: members.member_code' } } };
        sent.push(body);
      },
      (error) => (error as any).response.data.detail,
    );
    expect(sent).toEqual([
      { name: '가', phone: '010-1', address: '서울' },
      { name: '나', phone: 1012345678, address: '' },
    ]);
    expect(outcome).toEqual({
      success: 2,
      failures: ['3행: 이름이 없습니다.', '4행: UNIQUE constraint failed: members.member_code'],
    });
  });

  it('uses 등록 실패 for a refusal without text and shows at most three failure lines', async () => {
    const outcome = await importMembers(
      importPlan('test', 'test.xlsx'),
      [{ 이름: 'a' }, { 이름: 'b' }, { 이름: 'c' }, { 이름: 'd' }],
      async () => {
        throw new Error();
      },
      () => '',
    );
    expect(importNotice(outcome)).toEqual({
      text: '업로드 완료: 성공 0건, 실패 4건\n1행: 등록 실패\n2행: 등록 실패\n3행: 등록 실패',
      severity: 'warning',
    });
    expect(importNotice({ success: 2, failures: [] })).toEqual({ text: '업로드 완료: 성공 2건, 실패 0건', severity: 'success' });
  });
});
