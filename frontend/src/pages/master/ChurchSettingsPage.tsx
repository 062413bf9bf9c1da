import { useEffect, useRef, useState, type ChangeEvent } from 'react';
import Box from '@mui/material/Box';
import Button from '@mui/material/Button';
import Card from '@mui/material/Card';
import CardContent from '@mui/material/CardContent';
import CircularProgress from '@mui/material/CircularProgress';
import Divider from '@mui/material/Divider';
import Grid from '@mui/material/Grid';
import MenuItem from '@mui/material/MenuItem';
import TextField from '@mui/material/TextField';
import Typography from '@mui/material/Typography';
import DeleteIcon from '@mui/icons-material/Delete';
import PhotoCameraIcon from '@mui/icons-material/PhotoCamera';
import SaveIcon from '@mui/icons-material/Save';
import { errorDetail } from '../../lib/errors';
import { useAction } from '../../lib/useAction';
import { EMPTY_CHURCH_PROFILE, FISCAL_YEAR_OPTIONS, profileFromReply } from './churchProfile';
import { fetchChurchProfile, fetchChurchSeal, saveChurchProfile, saveChurchSeal, type ChurchProfile } from '../../api/church';
import { useNotice } from '../../components/Notice';

const heading = { fontWeight: 'bold', color: '#1976d2' } as const;

export default function ChurchSettingsPage() {
  const [form, setForm] = useState<ChurchProfile>(EMPTY_CHURCH_PROFILE);
  const [sealPreview, setSealPreview] = useState<string | null>(null);
  const [sealFile, setSealFile] = useState<File | null>(null);
  const { busy: saving, guard } = useAction();
  // Until the stored profile arrives the form stays closed, so nothing typed
  // is overwritten by it and nothing empty is saved over it.
  const [loaded, setLoaded] = useState(false);
  // The result comes in the bar at the bottom, seen wherever the form is scrolled to, and moves nothing under the hand.
  const { notify, notice } = useNotice();
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!sealPreview) return undefined;
    return () => URL.revokeObjectURL(sealPreview);
  }, [sealPreview]);

  useEffect(() => {
    let live = true;
    fetchChurchProfile()
      .then((data) => {
        if (live) setForm(profileFromReply(data));
      })
      .catch((error) => console.error('교회 설정 로드 실패:', error))
      .finally(() => {
        if (live) setLoaded(true);
      });
    fetchChurchSeal()
      .then((data) => {
        if (live) setSealPreview(URL.createObjectURL(data));
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, []);

  const change = (key: keyof ChurchProfile) => (event: ChangeEvent<HTMLInputElement>) => {
    const value = key === 'fiscal_year' ? Number(event.target.value) : event.target.value;
    setForm((current) => ({ ...current, [key]: value }));
  };

  const chooseSeal = (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    if (file) {
      setSealFile(file);
      setSealPreview(URL.createObjectURL(file));
    }
    event.target.value = '';
  };

  const dropSeal = () => {
    setSealFile(null);
    setSealPreview(null);
  };

  const save = guard(async () => {
    if (!form.name.trim()) {
      notify('교회명을 입력해 주세요.', 'error');
      return false;
    }
    try {
      await saveChurchProfile({ ...form, fiscal_year: Number(form.fiscal_year) });
      if (sealFile) {
        const upload = new FormData();
        upload.append('file', sealFile);
        await saveChurchSeal(upload);
        setSealFile(null);
      }
      notify('교회 정보가 저장됐습니다.', 'success');
    } catch (error) {
      notify(`저장 실패: ${errorDetail(error)}`, 'error');
    }
  });

  return (
    <Box>
      <Typography variant="h4" sx={{ fontWeight: 'bold', mb: 3 }}>
        교회 설정
      </Typography>

      <Card>
        <CardContent sx={{ p: 3 }}>
          <Typography variant="h6" sx={heading}>
            기본 정보
          </Typography>
          <Typography variant="body2" color="text.secondary" sx={{ mb: 2 }}>
            기부금영수증 출력에 사용됩니다. 교회명, 사업자번호(고유번호), 담당자명을 정확히 입력하세요.
          </Typography>

          <Box component="fieldset" disabled={!loaded} sx={{ border: 0, p: 0, m: 0, minWidth: 0 }}>
            <Grid container spacing={2}>
              <Grid size={{ xs: 12, md: 6 }}>
                <TextField fullWidth required label="교회명" value={form.name} onChange={change('name')} />
              </Grid>
              <Grid size={{ xs: 12, md: 6 }}>
                <TextField
                  fullWidth
                  label="담임목사 / 기부금 수령인"
                  helperText="기부금영수증 수령인란에 출력됩니다"
                  value={form.pastor}
                  onChange={change('pastor')}
                />
              </Grid>
              <Grid size={{ xs: 12, md: 6 }}>
                <TextField fullWidth label="전화번호" placeholder="033-1234-5678" value={form.phone} onChange={change('phone')} />
              </Grid>
              <Grid size={{ xs: 12, md: 6 }}>
                <TextField
                  fullWidth
                  label="사업자등록번호 (고유번호)"
                  placeholder="123-56-789"
                  helperText="기부금영수증 고유번호란에 출력됩니다"
                  value={form.registration_number}
                  onChange={change('registration_number')}
                />
              </Grid>
              <Grid size={12}>
                <TextField fullWidth label="주소" value={form.address} onChange={change('address')} />
              </Grid>
              <Grid size={12}>
                <TextField
                  fullWidth
                  label="기부금공제대상 공익법인등 근거법령"
                  helperText="종교단체 기본값: 「법인세법 시행령」 제39조제1항제1호마목"
                  value={form.legal_basis}
                  onChange={change('legal_basis')}
                />
              </Grid>
              <Grid size={{ xs: 12, md: 4 }}>
                <TextField
                  fullWidth
                  select
                  label="회계연도"
                  value={FISCAL_YEAR_OPTIONS.includes(form.fiscal_year) ? form.fiscal_year : ''}
                  onChange={change('fiscal_year')}
                >
                  {FISCAL_YEAR_OPTIONS.map((year) => (
                    <MenuItem key={year} value={year}>
                      {`${year}년`}
                    </MenuItem>
                  ))}
                </TextField>
              </Grid>
            </Grid>
          </Box>

          <Divider sx={{ my: 3 }} />

          <Typography variant="h6" sx={heading}>
            교회 도장 (서명 이미지)
          </Typography>
          <Typography variant="body2" color="text.secondary" sx={{ mb: 2 }}>
            기부금영수증 출력 시 사용할 도장 또는 서명 이미지입니다. (PNG, JPG 권장)
          </Typography>

          <Box sx={{ display: 'flex', alignItems: 'center', gap: 2, flexWrap: 'wrap' }}>
            <Box
              sx={{
                width: 120,
                height: 80,
                border: '1px dashed #aaa',
                bgcolor: '#fafafa',
                borderRadius: 1,
                display: 'flex',
                alignItems: 'center',
                justifyContent: 'center',
                overflow: 'hidden',
              }}
            >
              {sealPreview ? (
                <Box component="img" src={sealPreview} alt="교회 도장" sx={{ maxWidth: '100%', maxHeight: '100%', objectFit: 'contain' }} />
              ) : (
                <PhotoCameraIcon sx={{ color: 'grey.500' }} />
              )}
            </Box>
            <Button variant="outlined" size="small" startIcon={<PhotoCameraIcon />} onClick={() => fileInput.current?.click()}>
              찾아보기
            </Button>
            {sealPreview && (
              <Button variant="outlined" size="small" color="error" startIcon={<DeleteIcon />} onClick={dropSeal}>
                제거
              </Button>
            )}
            <input ref={fileInput} type="file" accept="image/*" hidden onChange={chooseSeal} data-testid="seal-input" />
          </Box>

          <Box sx={{ display: 'flex', justifyContent: 'flex-end', mt: 3 }}>
            <Button
              variant="contained"
              size="large"
              disabled={saving || !loaded}
              startIcon={saving ? <CircularProgress size={18} /> : <SaveIcon />}
              onClick={() => void save()}
            >
              저장
            </Button>
          </Box>
        </CardContent>
      </Card>
      {notice}
    </Box>
  );
}
