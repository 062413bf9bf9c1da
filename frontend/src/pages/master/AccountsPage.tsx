import { useEffect, useState } from 'react';
import Alert from '@mui/material/Alert';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import Chip from '@mui/material/Chip';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import Divider from '@mui/material/Divider';
import IconButton from '@mui/material/IconButton';
import List from '@mui/material/List';
import ListItem from '@mui/material/ListItem';
import MenuItem from '@mui/material/MenuItem';
import Tab from '@mui/material/Tab';
import Tabs from '@mui/material/Tabs';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import AddIcon from '@mui/icons-material/Add';
import DeleteIcon from '@mui/icons-material/Delete';
import EditIcon from '@mui/icons-material/Edit';
import ExcelExportButton from '../../components/excel/ExcelExportButton';
import ExcelImportDialog from '../../components/excel/ExcelImportDialog';
import { useNotice, useStandingNotice } from '../../components/Notice';
import { useCutSeriesNotice } from '../../components/useCutSeriesNotice';
import { importPlan } from '../../lib/writeSeries';
import { noRowsText } from '../../components/loadingTexts';
import {
  ACCOUNT_IMPORT_COLUMNS,
  ACCOUNT_TABS,
  EMPTY_ACCOUNT_FORM,
  EXPORT_COLUMNS,
  LEVELS,
  accountCountsText,
  buildAccountTree,
  exportNames,
  exportRows,
  importAccounts,
  parentOptions,
  sortOrderValue,
  type AccountForm,
} from './accountTree';
import { addAccount, deleteAccount, listAccounts, nextAccountCode, updateAccount, type AccountRow, type AccountType } from '../../api/accounts';
import type { SheetRow } from '../../components/excel/readSheetRows';
import { replyDetail } from '../../lib/errors';
import { confirmed } from '../../lib/gestures';
import { useAction, useFormSubmit } from '../../lib/useAction';
import { useLoad } from '../../lib/useLoad';

const NO_ACCOUNTS: AccountRow[] = [];

async function readAccounts(type: AccountType): Promise<AccountRow[]> {
  const data = await listAccounts(type);
  return Array.isArray(data) ? data : [];
}

export default function AccountsPage() {
  const [accountType, setAccountType] = useState<AccountType>('income');
  const [dialogOpen, setDialogOpen] = useState(false);
  const [editMode, setEditMode] = useState(false);
  const [editing, setEditing] = useState<AccountRow | null>(null);
  const [form, setForm] = useState<AccountForm>(EMPTY_ACCOUNT_FORM);
  const [proposedCode, setProposedCode] = useState('');
  // Counts refused adds: each asks for a fresh proposal, as the code it used may have been taken meanwhile.
  const [refusedAdds, setRefusedAdds] = useState(0);
  const bar = useNotice({ autoHideMs: 3000 });
  const { notify, notice } = bar;
  // The dialog's save runs on to the reload, so 수정 never opens on an account from before it.
  const { busy: saving, sending, submit } = useFormSubmit(dialogOpen);
  // The deletes of the tree: one at a time, apart from the dialog's save.
  const { busy: removing, guard: guardDelete } = useAction();
  const closeDialog = () => {
    if (!sending) setDialogOpen(false);
  };

  // The tab's accounts only: a slow answer for the other tab is dropped, and none are shown while they load.
  const listing = useLoad(accountType, readAccounts, NO_ACCOUNTS, '관항목 데이터 로드 실패:');
  const { data: accounts, reload: load } = listing;
  useStandingNotice(bar, listing.error ? '관항목 데이터 로드 실패' : '', 'error');
  useCutSeriesNotice(bar, 'accounts');

  // Proposes the next code while adding; a later answer never overwrites a newer request's.
  useEffect(() => {
    if (!dialogOpen || editMode) return undefined;
    let live = true;
    const params: Record<string, unknown> = { account_type: accountType, level: form.level };
    if (form.parent_id !== null) params.parent_id = form.parent_id;
    nextAccountCode(params)
      .then((data) => {
        if (!live) return;
        setProposedCode(data.next_code);
        setForm((current) => ({ ...current, account_code: data.next_code }));
      })
      .catch((error) => {
        if (!live) return;
        console.error('다음 코드 생성 실패:', error);
        // No code is kept from an earlier level or parent: it would belong to another account.
        setProposedCode('');
        setForm((current) => ({ ...current, account_code: '' }));
      });
    return () => {
      live = false;
    };
  }, [dialogOpen, editMode, accountType, form.level, form.parent_id, refusedAdds]);

  const openAdd = () => {
    setEditMode(false);
    setEditing(null);
    setForm(EMPTY_ACCOUNT_FORM);
    setProposedCode('');
    setDialogOpen(true);
  };

  const openEdit = (account: AccountRow) => {
    setEditMode(true);
    setEditing(account);
    setForm({
      level: account.level,
      parent_id: account.parent_id,
      account_code: account.account_code ?? '',
      account_name: account.account_name ?? '',
      description: account.description ?? '',
      sort_order: account.sort_order ?? 0,
    });
    setDialogOpen(true);
  };

  const save = submit(async () => {
    if (!form.account_name.trim()) {
      notify('항목명을 입력하세요', 'warning');
      return false;
    }
    try {
      if (editMode && editing) {
        await updateAccount(editing.id, {
          account_code: form.account_code,
          account_name: form.account_name,
          sort_order: form.sort_order,
          description: form.description,
        });
        notify('관항목이 수정되었습니다', 'success');
      } else {
        await addAccount({
          account_code: form.account_code,
          account_name: form.account_name,
          account_type: accountType,
          level: form.level,
          parent_id: form.parent_id,
          sort_order: form.sort_order,
          description: form.description,
        });
        notify('관항목이 추가되었습니다', 'success');
      }
    } catch (error) {
      notify(replyDetail(error) || '저장 실패', 'error');
      if (!editMode) setRefusedAdds((n) => n + 1);
      return false;
    }
    setDialogOpen(false);
    await load();
    return true;
  });

  const remove = guardDelete(async (account: AccountRow) => {
    if (!confirmed(`"${account.account_name}" 항목을 삭제하시겠습니까?`)) return false;
    try {
      const data = await deleteAccount(account.id);
      // Removed or made inactive, the account leaves the tree at once, before the reload draws.
      listing.patch((shown) => shown.filter((other) => other.id !== account.id));
      notify(
        data?.status === 'deactivated'
          ? '사용 중인 기록이 있어 관항목을 비활성화했습니다'
          : '관항목이 삭제되었습니다',
        'success',
      );
      void load();
    } catch (error) {
      notify(replyDetail(error) || '삭제 실패', 'error');
    }
  });

  const upload = async (rows: SheetRow[], file: string) => {
    try {
      const { success, failed } = await importAccounts(importPlan('accounts', file), rows, accountType, addAccount);
      notify(`업로드 완료: 성공 ${success}개, 실패 ${failed}개`, 'success');
      await load();
    } catch {
      notify('Excel 업로드 실패', 'error');
    }
  };

  const actions = (account: AccountRow, color: string) => (
    <Box sx={{ display: 'flex', flexShrink: 0 }}>
      <IconButton size="small" aria-label="수정" title="수정" sx={{ color }} disabled={sending} onClick={() => openEdit(account)}>
        <EditIcon fontSize="small" />
      </IconButton>
      <IconButton size="small" aria-label="삭제" title="삭제" sx={{ color }} disabled={removing} onClick={() => void remove(account)}>
        <DeleteIcon fontSize="small" />
      </IconButton>
    </Box>
  );

  const tree = buildAccountTree(accounts);
  const names = exportNames(accountType);
  const parents = parentOptions(accounts, form.level);

  return (
    <Box>
      <Typography variant="h4" sx={{ fontWeight: 'bold', mb: 3 }}>
        📂 관항목 관리
      </Typography>

      <Card sx={{ mb: 2 }}>
        <Tabs value={accountType} onChange={(_, value: AccountType) => setAccountType(value)}>
          {ACCOUNT_TABS.map((tab) => (
            <Tab key={tab.type} value={tab.type} label={tab.label} />
          ))}
        </Tabs>
        <Divider />
      </Card>

      <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 1, justifyContent: 'space-between', alignItems: 'center', mb: 2 }}>
        <Typography color="text.secondary">{accountCountsText(accounts)}</Typography>
        <Box sx={{ display: 'flex', flexWrap: 'wrap', gap: 1 }}>
          <Button variant="contained" startIcon={<AddIcon />} onClick={openAdd}>
            추가
          </Button>
          <ExcelExportButton
            data={exportRows(accounts)}
            columns={EXPORT_COLUMNS}
            filename={names.filename}
            title={names.title}
            subtitle={names.subtitle}
            loading={listing.loading}
          />
          <ExcelImportDialog title="Excel 업로드" acceptedColumns={ACCOUNT_IMPORT_COLUMNS} onUpload={upload} />
        </Box>
      </Box>

      {accounts.length === 0 ? (
        <Card>
          <CardContent>
            <Typography align="center" color="text.secondary">
              {noRowsText(listing.loading, '등록된 관항목이 없습니다. 추가 버튼을 눌러 새 항목을 등록하세요.')}
            </Typography>
          </CardContent>
        </Card>
      ) : (
        tree.map(({ account: gwan, hangs }) => (
          <Card key={gwan.id} sx={{ mb: 2 }} data-testid="gwan-card">
            <Box sx={{ bgcolor: '#1976d2', color: 'white', px: 2, py: 1.5, display: 'flex', alignItems: 'center', gap: 1.5 }}>
              <Chip label="관" size="small" sx={{ bgcolor: 'white', color: '#1976d2', fontWeight: 'bold' }} />
              <Typography variant="body2">{gwan.account_code}</Typography>
              <Typography variant="h6" sx={{ fontWeight: 'bold', flexGrow: 1 }}>
                {gwan.account_name}
              </Typography>
              {actions(gwan, 'white')}
            </Box>
            {hangs.map(({ account: hang, moks }) => (
              <Box key={hang.id}>
                <Box sx={{ bgcolor: '#e3f2fd', pl: 4, pr: 2, py: 1, display: 'flex', alignItems: 'center', gap: 1.5 }}>
                  <Chip label="항" size="small" color="secondary" />
                  <Typography variant="body2">{hang.account_code}</Typography>
                  <Typography sx={{ fontWeight: 'bold', flexGrow: 1 }}>{hang.account_name}</Typography>
                  {actions(hang, 'inherit')}
                </Box>
                {moks.length > 0 && (
                  <List disablePadding sx={{ pl: 8 }}>
                    {moks.map((mok) => (
                      <ListItem
                        key={mok.id}
                        sx={{ borderBottom: '1px solid #eee', gap: 1.5, pr: 2 }}
                        secondaryAction={actions(mok, 'inherit')}
                      >
                        <Chip label="목" size="small" color="warning" />
                        <Typography variant="body2" color="text.secondary">
                          {mok.account_code}
                        </Typography>
                        <Typography>{mok.account_name}</Typography>
                      </ListItem>
                    ))}
                  </List>
                )}
              </Box>
            ))}
          </Card>
        ))
      )}

      <Dialog open={dialogOpen} onClose={closeDialog} maxWidth="sm" fullWidth>
        <DialogTitle>{editMode ? '관항목 수정' : '관항목 추가'}</DialogTitle>
        <DialogContent>
          <Box sx={{ display: 'flex', flexDirection: 'column', gap: 2, pt: 1 }}>
            {!editMode && (
              <TextField
                select
                fullWidth
                label="레벨"
                value={form.level}
                onChange={(event) => setForm((current) => ({ ...current, level: Number(event.target.value), parent_id: null }))}
              >
                {LEVELS.map((level) => (
                  <MenuItem key={level.value} value={level.value}>
                    {level.label}
                  </MenuItem>
                ))}
              </TextField>
            )}
            {!editMode && form.level > 1 && (
              <TextField
                select
                fullWidth
                label="부모 항목"
                value={form.parent_id ?? ''}
                onChange={(event) =>
                  setForm((current) => ({
                    ...current,
                    parent_id: event.target.value === '' ? null : Number(event.target.value),
                  }))
                }
              >
                {parents.map((parent) => (
                  <MenuItem key={parent.id} value={parent.id}>
                    {`${parent.account_code} - ${parent.account_name}`}
                  </MenuItem>
                ))}
              </TextField>
            )}
            {!editMode && proposedCode && (
              <Alert severity="info">
                자동 생성 코드: <strong>{proposedCode}</strong>
              </Alert>
            )}
            <TextField
              fullWidth
              label="계정 코드"
              value={form.account_code}
              disabled={!editMode}
              helperText={editMode ? '코드 수정 시 주의하세요' : '자동 생성됩니다'}
              onChange={(event) => setForm((current) => ({ ...current, account_code: event.target.value }))}
            />
            <TextField
              fullWidth
              required
              label="항목명"
              value={form.account_name}
              onChange={(event) => setForm((current) => ({ ...current, account_name: event.target.value }))}
            />
            <TextField
              fullWidth
              type="number"
              label="정렬 순서"
              value={form.sort_order}
              onChange={(event) => setForm((current) => ({ ...current, sort_order: sortOrderValue(event.target.value) }))}
            />
            <TextField
              fullWidth
              multiline
              rows={3}
              label="설명"
              value={form.description}
              onChange={(event) => setForm((current) => ({ ...current, description: event.target.value }))}
            />
          </Box>
        </DialogContent>
        <DialogActions>
          <Button onClick={closeDialog} disabled={saving}>
            취소
          </Button>
          <Button variant="contained" onClick={() => void save()} disabled={saving}>
            {editMode ? '수정' : '추가'}
          </Button>
        </DialogActions>
      </Dialog>

      {notice}
    </Box>
  );
}
