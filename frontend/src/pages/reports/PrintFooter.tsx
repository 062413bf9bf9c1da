import Box from '@mui/material/Box';

/** The last line of a printed report: the day it was printed and the program's name. */
export default function PrintFooter() {
  return (
    <Box
      className="print-footer"
      sx={{ display: 'flex', justifyContent: 'space-between', mt: 3, color: 'text.secondary', fontSize: '0.8rem' }}
    >
      <span>출력일: {new Date().toLocaleDateString('ko-KR')}</span>
      <span>셀바네(Selvane) 교회재정 프로그램</span>
    </Box>
  );
}
