import { useMemo, useState } from 'react';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogContentText from '@mui/material/DialogContentText';
import DialogTitle from '@mui/material/DialogTitle';
import Typography from '@mui/material/Typography';
import AddIcon from '@mui/icons-material/Add';
import DataTable, { type DataTableColumn } from '../../components/DataTable';
import { useLoad } from '../../lib/useLoad';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ExcelImportDialog from '../../components/excel/ExcelImportDialog';
import { useNotice, useStandingNotice } from '../../components/Notice';
import { useCutSeriesNotice } from '../../components/useCutSeriesNotice';
import { importPlan } from '../../lib/writeSeries';
import { errorDetail } from '../../lib/errors';
import { useFormSubmit } from '../../lib/useAction';
import MemberFormDialog from './MemberFormDialog';
import {
  familySummaryText,
  importMembers,
  importNotice,
  linkedFamilyMembers,
} from './memberForm';
import { addMember, deleteMember, listMembers, type MemberRow } from '../../api/members';
import type { SheetRow } from '../../components/excel/readSheetRows';

const COLUMNS: DataTableColumn[] = [
  { id: 'member_code', label: '교인코드' },
  { id: 'name', label: '이름', breakWords: true },
  { id: 'phone', label: '전화번호' },
  { id: 'family_summary', label: '가족 관계', breakWords: true },
  { id: 'family_count', label: '가족 수', align: 'center' },
];

const EXPORT_COLUMNS = [
  { id: 'member_code', label: '교인코드' },
  { id: 'name', label: '이름' },
  { id: 'phone', label: '전화번호' },
  { id: 'address', label: '주소' },
  { id: 'family_relation', label: '가족 관계' },
  { id: 'family_head_name', label: '세대주' },
  { id: 'family_count', label: '가족 수' },
];

const FORMATTERS = { family_count: (value: unknown) => `${value ?? ''}명` };

/** The one key of the register's load: every member. */
const ALL_MEMBERS = 'all';
const NO_MEMBERS: MemberRow[] = [];

export default function MembersPage() {
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editing, setEditing] = useState<MemberRow | null>(null);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [deleting, setDeleting] = useState<MemberRow | null>(null);
  const bar = useNotice();
  const { notify, notice } = bar;
  const { busy: deletingNow, sending: deleteSending, submit } = useFormSubmit(deleteOpen);

  // The register, loaded once on opening and again after every change.
  const roster = useLoad(ALL_MEMBERS, () => listMembers(), NO_MEMBERS, '교인 데이터 로드 실패:');
  const { data: members, reload: load } = roster;
  useStandingNotice(bar, roster.error ? '교인 데이터를 불러오지 못했습니다.' : '', 'error');
  useCutSeriesNotice(bar, 'members');

  const tableRows = useMemo(
    () => members.map((member) => ({ ...member, family_summary: familySummaryText(member) })),
    [members],
  );

  const openEdit = (member: MemberRow | null) => {
    setEditing(member);
    setDialogOpen(true);
  };

  const saved = async (wasEdit: boolean) => {
    await load();
    notify(wasEdit ? '교인 정보를 수정했습니다.' : '교인을 등록했습니다.', 'success');
  };

  const confirmDelete = submit(async () => {
    if (!deleting) return false;
    const linked = linkedFamilyMembers(members, deleting);
    if (linked.length > 0) {
      notify(
        `가족 구성원으로 연결된 교인이 ${linked.length}명 있어 삭제할 수 없습니다. 먼저 관계를 정리해 주세요.`,
        'error',
      );
      return false;
    }
    try {
      await deleteMember(deleting.id);
    } catch (error) {
      notify(errorDetail(error) || '교인을 삭제하지 못했습니다.', 'error');
      return false;
    }
    // The deleted member leaves the list at once, before the reload draws.
    roster.patch((shown) => shown.filter((member) => member.id !== deleting.id));
    setDeleteOpen(false);
    setDeleting(null);
    await load();
    notify('교인을 삭제했습니다.', 'success');
    return true;
  });
  const closeDelete = () => {
    if (!deleteSending) setDeleteOpen(false);
  };

  const upload = async (rows: SheetRow[], file: string) => {
    const outcome = await importMembers(
      importPlan('members', file),
      rows,
      addMember,
      (error) => errorDetail(error),
    );
    await load();
    const { text, severity } = importNotice(outcome);
    notify(text, severity);
  };

  return (
    <Box>
      <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 2, justifyContent: 'space-between', alignItems: 'center', mb: 3 }}>
        <Typography variant="h4" sx={{ fontWeight: 'bold' }}>
          교인 관리
        </Typography>
        <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 1 }}>
          <ExcelExportButton
            data={members as unknown as Record<string, unknown>[]}
            columns={EXPORT_COLUMNS}
            filename="교인관리"
            loading={roster.loading}
          />
          <ExcelImportDialog title="Excel 업로드" acceptedColumns={['이름']} onUpload={upload} />
          <Button variant="contained" color="primary" startIcon={<AddIcon />} onClick={() => openEdit(null)}>
            교인 등록
          </Button>
        </Box>
      </Box>

      <DataTable
        columns={COLUMNS}
        data={tableRows}
        formatters={FORMATTERS}
        loading={roster.loading}
        onRowDoubleClick={(row) => openEdit(row)}
        onEdit={(row) => openEdit(row)}
        onDelete={(row) => {
          setDeleting(row);
          setDeleteOpen(true);
        }}
      />

      <MemberFormDialog
        open={dialogOpen}
        member={editing}
        members={members}
        onClose={(changed) => {
          setDialogOpen(false);
          setEditing(null);
          // A save that wrote the member before its photo failed: the list shows them all the same.
          if (changed) void load();
        }}
        onSaved={saved}
      />

      <Dialog open={deleteOpen} onClose={closeDelete}>
        <DialogTitle>교인 삭제</DialogTitle>
        <DialogContent>
          <DialogContentText>
            {deleting?.name} 교인을 삭제하시겠습니까?
            <br />
            가족 구성원으로 연결된 교인은 먼저 관계를 정리해야 삭제할 수 있습니다.
          </DialogContentText>
        </DialogContent>
        <DialogActions>
          <Button onClick={closeDelete} disabled={deletingNow}>
            취소
          </Button>
          <Button variant="contained" color="error" onClick={() => void confirmDelete()} disabled={deletingNow}>
            삭제
          </Button>
        </DialogActions>
      </Dialog>

      {notice}
    </Box>
  );
}
