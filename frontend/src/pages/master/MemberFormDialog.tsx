import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import Alert from '@mui/material/Alert';
import Avatar from '@mui/material/Avatar';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Dialog from '@mui/material/Dialog';
import DialogActions from '@mui/material/DialogActions';
import DialogContent from '@mui/material/DialogContent';
import DialogTitle from '@mui/material/DialogTitle';
import Grid from '@mui/material/Grid';
import MenuItem from '@mui/material/MenuItem';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import PhotoCameraIcon from '@mui/icons-material/PhotoCamera';
import DeleteIcon from '@mui/icons-material/Delete';
import { errorDetail } from '../../lib/errors';
import { useFormSubmit } from '../../lib/useAction';
import {
  DEPENDENT_RELATIONS,
  EMPTY_MEMBER,
  FAMILY_RELATIONS,
  familyCountPreview,
  formFromMember,
  headOptions,
  isDependent,
  memberFormError,
  memberSaveRequest,
  type MemberForm,
} from './memberForm';
import { addMember, deleteMemberPhoto, memberPhoto, saveMemberPhoto, updateMember, type MemberRow } from '../../api/members';

export interface MemberFormDialogProps {
  open: boolean;
  member: MemberRow | null;
  members: readonly MemberRow[];
  /** Called when the dialog closes; `changed` when a save wrote to the register before it failed. */
  onClose: (changed: boolean) => void;
  /** Called after a successful save; the dialog closes itself afterwards. */
  onSaved: (wasEdit: boolean) => unknown;
}

const dateField = { inputLabel: { shrink: true }, htmlInput: { placeholder: 'YYYY-MM-DD' } };

export default function MemberFormDialog({ open, member, members, onClose, onSaved }: MemberFormDialogProps) {
  const [form, setForm] = useState<MemberForm>(EMPTY_MEMBER);
  const [preview, setPreview] = useState<string | null>(null);
  const [pendingFile, setPendingFile] = useState<File | null>(null);
  const [removePhoto, setRemovePhoto] = useState(false);
  const [error, setError] = useState('');
  const { busy: saving, sending, submit } = useFormSubmit(open);
  const fileInput = useRef<HTMLInputElement>(null);
  // A new member already created by a save whose photo upload failed: a retry changes it instead of
  // registering it a second time.
  const created = useRef<number | null>(null);
  // Whether a save of this opening wrote the member (a later photo step may still have failed).
  const written = useRef(false);
  const editing = member;

  // Object URLs are ours to release once they are no longer shown.
  useEffect(() => {
    if (!preview) return undefined;
    return () => URL.revokeObjectURL(preview);
  }, [preview]);

  useEffect(() => {
    if (!open) return undefined;
    let live = true;
    setForm(member ? formFromMember(member) : EMPTY_MEMBER);
    setPreview(null);
    setPendingFile(null);
    setRemovePhoto(false);
    setError('');
    created.current = null;
    written.current = false;
    if (member?.photo_path) {
      memberPhoto(member.id)
        .then((data) => {
          if (live) setPreview(URL.createObjectURL(data));
        })
        .catch(() => undefined);
    }
    return () => {
      live = false;
    };
  }, [open, member]);

  const reset = () => {
    created.current = null;
    setForm(EMPTY_MEMBER);
    setPreview(null);
    setPendingFile(null);
    setRemovePhoto(false);
    setError('');
  };

  const close = () => {
    if (sending) return;
    const changed = written.current;
    written.current = false;
    reset();
    onClose(changed);
  };

  const change = (key: keyof MemberForm) => (event: ChangeEvent<HTMLInputElement>) => {
    const value = event.target.value;
    setError('');
    setForm((current) => {
      const next = { ...current, [key]: value };
      if (key === 'family_relation' && !DEPENDENT_RELATIONS.includes(value)) next.family_head_id = '';
      return next;
    });
  };

  const choosePhoto = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (file) {
      setPendingFile(file);
      setPreview(URL.createObjectURL(file));
      setRemovePhoto(false);
    }
    event.target.value = '';
  };

  const dropPhoto = () => {
    setPendingFile(null);
    setPreview(null);
    setRemovePhoto(true);
  };

  const save = submit(async () => {
    const problem = memberFormError(form);
    if (problem) {
      setError(problem);
      return false;
    }
    try {
      const body = memberSaveRequest(form, editing);
      let id: number;
      if (editing) {
        await updateMember(editing.id, body);
        id = editing.id;
        written.current = true;
      } else if (created.current !== null) {
        id = created.current;
        await updateMember(id, body);
      } else {
        id = (await addMember(body)).id;
        created.current = id;
        written.current = true;
      }
      if (pendingFile) {
        const upload = new FormData();
        upload.append('file', pendingFile);
        await saveMemberPhoto(id, upload);
      } else if (removePhoto && editing?.photo_path) {
        await deleteMemberPhoto(id);
      }
    } catch (failure) {
      setError(`처리 중 오류가 발생했습니다: ${errorDetail(failure)}`);
      return false;
    }
    written.current = false;
    await onSaved(Boolean(editing));
    reset();
    onClose(false);
    return true;
  });

  const dependent = isDependent(form.family_relation);
  const showCode = Boolean(editing?.member_code);
  const heads = headOptions(members, editing);

  return (
    <Dialog open={open} onClose={close} maxWidth="sm" fullWidth>
      <DialogTitle>{editing ? '교인 수정' : '교인 등록'}</DialogTitle>
      <DialogContent>
        {error && (
          <Alert severity="error" sx={{ mb: 2 }}>
            {error}
          </Alert>
        )}
        <Grid container spacing={2} sx={{ mt: 0.5 }}>
          {showCode && (
            <Grid size={{ xs: 12, sm: 6 }}>
              <TextField fullWidth size="small" label="교인코드" value={editing?.member_code ?? ''} disabled />
            </Grid>
          )}
          <Grid size={{ xs: 12, sm: showCode ? 6 : 12 }}>
            <TextField fullWidth required label="이름" value={form.name} onChange={change('name')} />
          </Grid>
          <Grid size={{ xs: 12, sm: 6 }}>
            <TextField
              fullWidth
              label="전화번호"
              placeholder="010-1234-5678"
              value={form.phone}
              onChange={change('phone')}
            />
          </Grid>
          <Grid size={{ xs: 12, sm: 6 }}>
            <TextField
              fullWidth
              label="주민등록번호 / 사업자등록번호"
              placeholder="000000-0000000 또는 000-00-00000"
              helperText="기부금영수증의 주민등록번호(사업자등록번호) 칸에 출력됩니다"
              value={form.resident_number}
              onChange={change('resident_number')}
            />
          </Grid>
          <Grid size={{ xs: 12, sm: 6 }}>
            <TextField
              fullWidth
              select
              label="가족 관계"
              value={form.family_relation}
              onChange={change('family_relation')}
              slotProps={{ select: { displayEmpty: true }, inputLabel: { shrink: true } }}
            >
              {FAMILY_RELATIONS.map((relation) => (
                <MenuItem key={relation.value || 'none'} value={relation.value}>
                  {relation.label}
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          <Grid size={12}>
            <TextField fullWidth label="주소" value={form.address} onChange={change('address')} />
          </Grid>
          <Grid size={{ xs: 12, sm: 4 }}>
            <TextField fullWidth type="date" label="생년월일" value={form.birth_date} onChange={change('birth_date')} slotProps={dateField} />
          </Grid>
          <Grid size={{ xs: 12, sm: 4 }}>
            <TextField fullWidth type="date" label="세례일" value={form.baptism_date} onChange={change('baptism_date')} slotProps={dateField} />
          </Grid>
          <Grid size={{ xs: 12, sm: 4 }}>
            <TextField
              fullWidth
              type="date"
              label="등록일"
              value={form.registration_date}
              onChange={change('registration_date')}
              slotProps={dateField}
            />
          </Grid>
          <Grid size={12}>
            <TextField
              fullWidth
              select
              label="세대주"
              disabled={!dependent}
              value={dependent ? form.family_head_id : ''}
              onChange={change('family_head_id')}
              helperText={
                dependent
                  ? '같은 가족으로 묶을 세대주를 선택하세요.'
                  : '가장 또는 미지정 관계에서는 세대주를 선택하지 않습니다.'
              }
              slotProps={{ select: { displayEmpty: true }, inputLabel: { shrink: true } }}
            >
              <MenuItem value="">세대주 선택</MenuItem>
              {heads.map((head) => (
                <MenuItem key={head.id} value={String(head.id)}>
                  {`${head.name} (${head.member_code})`}
                </MenuItem>
              ))}
            </TextField>
          </Grid>
          <Grid size={12}>
            <TextField
              fullWidth
              type="number"
              label="가족 수"
              disabled
              value={familyCountPreview(form, members, editing)}
              helperText="저장 후 가족 관계 기준으로 자동 계산됩니다."
              slotProps={{ htmlInput: { min: 1 } }}
            />
          </Grid>
          <Grid size={12}>
            <TextField fullWidth multiline rows={2} label="비고" value={form.notes} onChange={change('notes')} />
          </Grid>
          <Grid size={12}>
            <Box sx={{ border: '1px solid', borderColor: 'divider', borderRadius: 1, p: 2 }}>
              <Typography variant="subtitle2" sx={{ mb: 1 }}>
                사진
              </Typography>
              <Box sx={{ display: 'flex', alignItems: 'center', gap: 2, flexWrap: 'wrap' }}>
                {preview ? (
                  <Box component="img" src={preview} alt="교인 사진" sx={{ width: 80, height: 80, objectFit: 'cover', borderRadius: 1 }} />
                ) : (
                  <Avatar variant="rounded" sx={{ width: 80, height: 80, bgcolor: 'grey.200' }}>
                    <PhotoCameraIcon sx={{ color: 'grey.500' }} />
                  </Avatar>
                )}
                <Button variant="contained" size="small" startIcon={<PhotoCameraIcon />} onClick={() => fileInput.current?.click()}>
                  사진 선택
                </Button>
                {preview && (
                  <Button variant="contained" size="small" color="error" startIcon={<DeleteIcon />} onClick={dropPhoto}>
                    사진 제거
                  </Button>
                )}
                <input ref={fileInput} type="file" accept="image/*" hidden onChange={choosePhoto} data-testid="member-photo-input" />
              </Box>
            </Box>
          </Grid>
        </Grid>
      </DialogContent>
      <DialogActions>
        <Button onClick={close}>취소</Button>
        <Button variant="contained" color="primary" onClick={() => void save()} disabled={saving}>
          {editing ? '수정' : '등록'}
        </Button>
      </DialogActions>
    </Dialog>
  );
}
