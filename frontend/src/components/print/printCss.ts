// Style sheets of the print machinery.

const PRINT_FONT = "'Malgun Gothic', '맑은 고딕', Arial, sans-serif";

/**
 * The height of a printed sheet's box: a pixel short of A4's 297 mm. WebKitGTK
 * cuts the paper into whole CSS pixels (1122 of A4's 1122.5), so a box of the
 * full 297 mm spills a sliver onto a blank sheet after every page.
 */
export const A4_PAGE_HEIGHT = 'calc(297mm - 1px)';

/**
 * The geometry of the A4 page series, on screen as on paper: the off-screen copy
 * a print button lays out is measured to cut the pages, so it must have the
 * paper's boxes and fonts. Scoped to the document; rules are forced where the
 * report sheet sets the cells and tables of every print root.
 */
export const A4_DOCUMENT_CSS = `
.a4-print-doc {
  display: block !important; width: 210mm !important; margin: 0 !important; padding: 0 !important;
  background: #fff !important; overflow: visible !important; color: #111 !important;
  font-family: ${PRINT_FONT}; text-rendering: geometricPrecision; letter-spacing: normal;
}
.a4-print-doc, .a4-print-doc * { box-sizing: border-box !important; }
.a4-print-doc .a4-page {
  position: relative !important;
  width: 210mm !important; min-width: 210mm !important; max-width: 210mm !important;
  height: ${A4_PAGE_HEIGHT} !important; min-height: ${A4_PAGE_HEIGHT} !important; max-height: ${A4_PAGE_HEIGHT} !important;
  padding: 13mm 12mm 22mm 12mm !important; background: #fff !important; overflow: hidden !important;
  display: flex !important; flex-direction: column !important; flex: 0 0 auto !important; color: #111 !important;
  break-after: page !important; page-break-after: always !important;
  break-inside: avoid !important; page-break-inside: avoid !important;
}
.a4-print-doc .a4-page + .a4-page { break-before: page !important; page-break-before: always !important; }
.a4-print-doc .a4-page:last-child { break-after: auto !important; page-break-after: auto !important; }
.a4-print-doc .a4-page-header { flex: 0 0 auto !important; padding-bottom: 3mm !important; }
.a4-print-doc .a4-title { text-align: center !important; font-size: 15pt !important; line-height: 1.25 !important; font-weight: 800 !important; margin: 0 !important; }
.a4-print-doc .a4-subtitle { text-align: center !important; font-size: 9pt !important; line-height: 1.38 !important; margin-top: 1mm !important; color: #333 !important; }
.a4-print-doc .a4-summary {
  margin-top: 3mm !important; padding: 2mm 3mm !important; border: 1px solid #bdbdbd !important;
  background: #f8fafc !important; font-size: 9pt !important; line-height: 1.38 !important;
}
/* Rows are cut into pages by height; should one still overrun, it shows over the bottom margin rather than vanish. */
.a4-print-doc .a4-page .a4-table-wrap {
  flex: 1 1 auto !important; min-height: 0 !important; height: auto !important; overflow: visible !important;
  box-shadow: none !important; border-radius: 0 !important; border: 0 !important; margin: 0 0 3mm 0 !important; padding: 0 !important;
}
.a4-print-doc .a4-table { table-layout: fixed !important; width: 100% !important; border-collapse: collapse !important; margin: 0 !important; }
.a4-print-doc .a4-table tr { height: 7.8mm !important; min-height: 7.8mm !important; }
.a4-print-doc .a4-table th, .a4-print-doc .a4-table td {
  border: 1px solid #333 !important; padding: 1.65mm 1.7mm !important; font-size: 8.2pt !important;
  line-height: 1.38 !important; vertical-align: middle !important; word-break: keep-all !important;
  overflow-wrap: anywhere !important; color: #111 !important;
}
.a4-print-doc .a4-table th { background: #e5e7eb !important; font-weight: 800 !important; text-align: center !important; }
.a4-print-doc .a4-closing { flex: 0 0 auto !important; }
.a4-print-doc .a4-page-footer {
  position: absolute !important; left: 12mm !important; right: 12mm !important; bottom: 6mm !important;
  height: 6mm !important; border-top: 1px solid #999 !important; padding-top: 1.5mm !important;
  display: grid !important; grid-template-columns: 1fr auto 1fr !important; column-gap: 4mm !important;
  font-size: 7.8pt !important; color: #444 !important;
}
.a4-print-doc .a4-page-footer > :nth-child(2) { text-align: center !important; }
.a4-print-doc .a4-page-footer > :last-child { text-align: right !important; }

.a4-print-doc .settlement-row-summary td, .a4-print-doc .settlement-row-summary th,
.a4-print-doc .settlement-row-subtotal td, .a4-print-doc .settlement-row-subtotal th { background: #eef2ff !important; font-weight: 800 !important; }
.a4-print-doc .print-signatures {
  display: grid !important; grid-template-columns: 1fr 1fr !important; gap: 12mm !important;
  margin-top: 8mm !important; font-size: 10pt !important; line-height: 1.38 !important;
}
.a4-print-doc .settlement-signatures { margin-top: 6mm !important; }
.a4-print-doc .print-signature-line { border-top: 1px solid #222 !important; padding-top: 3mm !important; text-align: center !important; }
`;

/** Added once: hides the print root on screen and everything else in print, and lays out A4 documents. */
export const PRINT_RUNTIME_CSS = `
#print-root-live { display: none; }
${A4_DOCUMENT_CSS}
@media print {
  body.printing-from-button {
    margin: 0 !important; padding: 0 !important; width: 210mm !important;
    height: auto !important; min-height: 0 !important; max-height: none !important;
    overflow: visible !important; background: #fff !important;
  }
  body.printing-from-button > *:not(#print-root-live) { display: none !important; }
  body.printing-from-button > #print-root-live {
    display: block !important; position: static !important; width: 210mm !important;
    height: auto !important; min-height: 0 !important; max-height: none !important;
    margin: 0 !important; padding: 0 !important; background: #fff !important; overflow: visible !important;
  }
}
`;

/** The printed geometry of reports, injected while a print runs. */
export const REPORT_PRINT_CSS = `
@page {
  size: A4;
  margin: 0;
  @bottom-center {
    content: counter(page) " / " counter(pages);
    font-size: 8pt;
    font-family: ${PRINT_FONT};
    color: #555;
  }
}
@media print {
  html, body {
    margin: 0 !important; padding: 0 !important; width: 210mm !important;
    height: auto !important; min-height: 0 !important; max-height: none !important;
    overflow: visible !important; background: #fff !important; color: #111 !important;
    -webkit-print-color-adjust: exact !important; print-color-adjust: exact !important;
  }
  #root { height: auto !important; min-height: 0 !important; max-height: none !important; overflow: visible !important; }
  body { font-family: ${PRINT_FONT}; text-rendering: geometricPrecision; }
  * { box-sizing: border-box !important; -webkit-print-color-adjust: exact !important; print-color-adjust: exact !important; }
  img, svg, canvas { max-width: 100% !important; break-inside: avoid !important; page-break-inside: avoid !important; }

  .print-root {
    box-sizing: border-box; width: auto; min-height: auto; padding: 0;
    background: #fff !important; color: #111 !important;
  }
  .print-sheet, .print-root .MuiPaper-root, .print-root .MuiCard-root { box-shadow: none !important; border-radius: 0 !important; }
  .print-sheet, .print-root .MuiPaper-root, .print-root .MuiTableContainer-root {
    height: auto !important; max-height: none !important; overflow: visible !important;
    break-inside: auto !important; page-break-inside: auto !important;
  }
  .print-root table {
    width: 100% !important; border-collapse: collapse !important;
    break-inside: auto !important; page-break-inside: auto !important;
  }
  .print-root thead { display: table-header-group !important; }
  .print-root tr, .print-root .MuiCard-root { break-inside: avoid !important; page-break-inside: avoid !important; }
  .print-hidden, .no-print { display: none !important; }

  .print-root th, .print-root td, .print-sheet th, .print-sheet td {
    padding: 1.65mm 1.7mm !important; font-size: 8.2pt !important; line-height: 1.38 !important;
  }
  .print-root th, .print-sheet th { font-size: 8.5pt !important; font-weight: 700 !important; }
  .print-root hr, .print-root .MuiDivider-root, .print-sheet hr, .print-sheet .MuiDivider-root {
    margin-top: 1.5mm !important; margin-bottom: 1.5mm !important;
  }
  .print-sheet { padding: 5mm !important; }
  .print-sheet .MuiTypography-h5 { font-size: 14pt !important; margin-bottom: 1mm !important; }
  .print-sheet .MuiTypography-h6 { font-size: 10pt !important; margin-bottom: 1mm !important; }
  .print-sheet .MuiTypography-subtitle1 { font-size: 8pt !important; }
  .print-sheet .MuiTypography-body2 { font-size: 8pt !important; }

  .print-footer {
    margin-top: 6mm; padding-top: 2mm; border-top: 1px solid #d0d0d0;
    display: flex; justify-content: space-between; gap: 8mm; font-size: 8pt; color: #444;
    break-before: avoid !important; page-break-before: avoid !important;
  }
  .print-signatures { display: grid; grid-template-columns: 1fr 1fr; gap: 12mm; margin-top: 8mm; font-size: 10pt; }
  .print-signature-line { border-top: 1px solid #222; padding-top: 3mm; text-align: center; }
  .print-summary-row {
    display: flex !important; justify-content: space-evenly; margin-bottom: 3mm; padding: 1.5mm 3mm;
    border: 1px solid #ccc; font-size: 9pt; break-inside: avoid; page-break-inside: avoid;
  }
  .no-print-charts { display: none !important; }
}
`;
