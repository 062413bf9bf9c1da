// The offering entry dialog: add (no row) or change (the row).
import Box from '@mui/material/Box';
import {
  donationFormFrom,
  donationSaveBody,
  donorFollowsMember,
  type DonationForm,
} from './donationForm';
import type { EntryDialogProps } from './entryListScreen';
import EntryFormDialog, { type EntryFormKind } from './EntryFormDialog';
import ChoiceField from './ChoiceField';
import { useListWhileOpen } from './useListWhileOpen';
import { DONATIONS, type DonationRow, type DonationSaveBody } from '../../api/donations';
import { listMembers, type MemberRow } from '../../api/members';

/** A member by name, with the code and phone beside it. */
function memberText(member: MemberRow) {
  return (
    <>
      {member.name}
      <Box component="span" sx={{ ml: 1, fontSize: '0.8em', color: 'text.secondary' }}>
        {member.member_code}
        {member.phone ? ` · ${member.phone}` : ''}
      </Box>
    </>
  );
}

function donationFormKind(
  members: readonly MemberRow[],
  row: DonationRow | null | undefined,
): EntryFormKind<DonationRow, DonationForm, DonationSaveBody> {
  // A member's name by id: from the list, else (an inactive member) as the edited row names them.
  const nameOf = (id: string) =>
    members.find((member) => String(member.id) === id)?.name ??
    (row && String(row.member_id) === id ? (row.member_name ?? undefined) : undefined);
  return {
    addTitle: '헌금 등록',
    editTitle: '헌금 수정',
    itemLabel: '헌금 항목',
    methodLabel: '납입방법',
    book: DONATIONS,
    formFrom: donationFormFrom,
    saveBody: donationSaveBody,
    follow: (previous, next) => donorFollowsMember(previous, next, nameOf),
    partyFields: [
      {
        field: 'member_id',
        label: '교인',
        half: true,
        input: (props) => <ChoiceField {...props} emptyLabel="직접 입력" options={members} optionText={memberText} />,
      },
      { field: 'donor_name', label: '헌금자 이름', placeholder: '교인 미선택 시 직접 입력', half: true },
    ],
    noteFields: [{ field: 'worship_service', label: '예배구분', placeholder: '예: 주일예배, 수요예배' }],
  };
}

export default function DonationFormDialog(props: EntryDialogProps<DonationRow>) {
  const members = useListWhileOpen(listMembers, '교인 목록 로드 실패', props.open, props.row);
  const items = useListWhileOpen(DONATIONS.items, '헌금 항목 로드 실패', props.open, props.row);
  return <EntryFormDialog {...props} kind={donationFormKind(members, props.row)} items={items} />;
}
