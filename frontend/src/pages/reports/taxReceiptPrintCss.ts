// Geometry of the donation receipt form, on screen and on one A4 sheet.
// Fixed heights: 6 + 16 + 6 + 23 + 27 + 18 + 45 + 3 gaps of 1 + 51 + 72 + 4 = 271 of the 279 mm
// inside the page padding. Print rules carry !important where the shared report sheet
// sets cells and tables of every print root.
import { A4_PAGE_HEIGHT } from '../../components/print/printCss';

export const TAX_RECEIPT_PRINT_CSS = `
@page { size: A4; margin: 0; }
.tax-receipt-print-root { display: flex; justify-content: center; background: #f5f5f5; padding: 8mm 0; }
.tax-receipt-page {
  box-sizing: border-box; width: 210mm; min-height: 297mm; padding: 10mm 15mm 8mm 15mm;
  background: #fff; color: #111; font-family: "Malgun Gothic", "맑은 고딕", Arial, sans-serif;
  font-size: 8.5pt; line-height: 1.25; box-shadow: 0 2px 10px rgba(0, 0, 0, 0.12);
}
.tax-receipt-page *, .tax-receipt-page *::before, .tax-receipt-page *::after { box-sizing: border-box; }
.tax-receipt-page .receipt-law { height: 6mm; font-size: 8pt; }
.tax-receipt-page .receipt-title-row {
  display: grid; grid-template-columns: 50mm 1fr; column-gap: 7mm; align-items: center; height: 16mm;
}
.tax-receipt-page .receipt-serial {
  display: grid; grid-template-columns: 20mm 30mm; width: 50mm; height: 10mm; border: 1px solid #000;
}
.tax-receipt-page .receipt-serial > span { display: flex; align-items: center; justify-content: center; font-size: 8.5pt; }
.tax-receipt-page .receipt-serial > span + span { font-weight: 700; border-left: 1px solid #000; }
.tax-receipt-page .receipt-title {
  height: 14mm; display: flex; align-items: center; justify-content: center; margin: 0;
  font-size: 18pt; font-weight: 800; word-spacing: 6mm; white-space: nowrap;
}
.tax-receipt-page .receipt-help { height: 6mm; font-size: 8pt; }
.tax-receipt-page .receipt-section {
  display: flex; flex-direction: column; border-top: 2px solid #000; border-bottom: 2px solid #000;
}
.tax-receipt-page .receipt-section + .receipt-section { margin-top: 1mm; }
.tax-receipt-page .receipt-section-title {
  height: 6mm; flex: 0 0 6mm; display: flex; align-items: center; padding: 0 2mm; font-size: 9.5pt; font-weight: 800;
}
/* Rows share their section's height, but never below what their text needs. */
.tax-receipt-page .receipt-row { flex: 1 1 0; min-height: min-content; display: grid; grid-template-columns: 1fr; border-top: 1px solid #000; }
.tax-receipt-page .receipt-row.two-col { grid-template-columns: 1fr 1fr; }
.tax-receipt-page .receipt-row.two-col > .receipt-info-cell + .receipt-info-cell { border-left: 1px solid #000; }
.tax-receipt-page .receipt-row.tall > .receipt-info-cell { align-items: start; }
.tax-receipt-page .receipt-row.compact > .receipt-info-cell { padding-top: 0.5mm; padding-bottom: 0.5mm; }
.tax-receipt-page .receipt-info-cell {
  display: grid; grid-template-columns: 31mm minmax(0, 1fr); column-gap: 1mm; align-items: center;
  padding: 1mm 2mm; min-width: 0;
}
.tax-receipt-page .receipt-info-label { font-size: 8pt; white-space: pre-line; }
/* A value is never cut: a long church name or address wraps at its spaces, a word longer than the cell inside it. */
.tax-receipt-page .receipt-info-value {
  font-size: 8.5pt; font-weight: 500; min-width: 0; white-space: normal; word-break: keep-all; overflow-wrap: anywhere;
}
.tax-receipt-page .receipt-info-value.strong { font-weight: 800; text-align: center; }
.tax-receipt-page .receipt-donation-table {
  width: 100%; flex: 1 1 0; border-collapse: collapse; table-layout: fixed; font-size: 8pt;
}
.tax-receipt-page .receipt-donation-table th, .tax-receipt-page .receipt-donation-table td,
.tax-receipt-page .receipt-code-table th, .tax-receipt-page .receipt-code-table td {
  border: 1px solid #000; padding: 0.8mm 1mm; text-align: center; word-break: keep-all;
}
.tax-receipt-page .receipt-donation-table th { font-weight: 800; }
.tax-receipt-page .receipt-donation-table td.amount { text-align: right; font-weight: 700; }
.tax-receipt-page .receipt-donation-table td.total-label, .tax-receipt-page .receipt-donation-table td.total-amount { font-weight: 800; }
.tax-receipt-page .receipt-donation-table td.total-label { text-align: center; }
.tax-receipt-page .receipt-donation-table tr.blank-row td { height: 7mm; }
.tax-receipt-page .receipt-statement { height: 51mm; padding: 2mm 3mm 0 3mm; font-size: 9pt; }
.tax-receipt-page .receipt-statement p { margin: 0 0 1.4mm 0; }
.tax-receipt-page .receipt-signature { text-align: right; margin: 1mm 0 2mm 0; line-height: 1.4; }
.tax-receipt-page .receipt-signature-row {
  display: flex; justify-content: flex-end; align-items: center; gap: 1mm; white-space: nowrap;
}
.tax-receipt-page .receipt-seal-area { position: relative; display: inline-block; width: 24mm; height: 8mm; }
.tax-receipt-page .receipt-seal-text {
  position: absolute; left: 0; right: 0; bottom: 0; text-align: center; font-size: 9pt; color: #333; z-index: 1;
}
.tax-receipt-page .receipt-seal-img {
  position: absolute; left: 50%; bottom: -5.8mm; width: 16mm; height: 16mm; transform: translateX(-50%);
  object-fit: contain; mix-blend-mode: multiply; opacity: 0.86; z-index: 2;
}
.tax-receipt-page .receipt-divider { border: 0; border-top: 1px solid #000; margin: 3mm 0; }
.tax-receipt-page .receipt-instructions {
  height: 72mm; border-top: 2px solid #000; overflow: hidden; font-size: 7.2pt; line-height: 1.18;
}
.tax-receipt-page .receipt-instructions p { margin: 1mm 1.5mm; }
.tax-receipt-page .receipt-instruction-title {
  height: 6mm; display: flex; align-items: center; justify-content: center; background: #dedede;
  font-size: 9pt; font-weight: 800; border-bottom: 1px solid #000;
}
.tax-receipt-page .receipt-code-table {
  width: calc(100% - 15mm); margin: 1mm 5mm 1mm 10mm; border-collapse: collapse; font-size: 7pt;
}
.tax-receipt-page .receipt-code-table th, .tax-receipt-page .receipt-code-table td { padding: 0.4mm 1mm; }
.tax-receipt-page .receipt-code-table td:first-child { text-align: left; }
.tax-receipt-page .receipt-paper-size { height: 4mm; text-align: right; font-size: 7.5pt; }
@media print {
  .print-root .tax-receipt-print-root, .tax-receipt-print-root {
    display: block !important; width: 210mm !important; height: ${A4_PAGE_HEIGHT} !important; padding: 0 !important;
    background: #fff !important; overflow: hidden !important;
  }
  .print-root .tax-receipt-page, .tax-receipt-page {
    height: ${A4_PAGE_HEIGHT} !important; min-height: ${A4_PAGE_HEIGHT} !important; max-height: ${A4_PAGE_HEIGHT} !important;
    box-shadow: none !important; overflow: hidden !important; break-inside: avoid !important;
  }
  .print-root .tax-receipt-page .receipt-donation-table {
    width: 100% !important; table-layout: fixed !important; font-size: 8pt !important;
  }
  .print-root .tax-receipt-page .receipt-code-table { width: calc(100% - 15mm) !important; font-size: 7pt !important; }
  .print-root .tax-receipt-page .receipt-donation-table th, .print-root .tax-receipt-page .receipt-donation-table td {
    padding: 0.8mm 1mm !important; font-size: 8pt !important; line-height: 1.25 !important;
  }
  .print-root .tax-receipt-page .receipt-donation-table th { font-weight: 800 !important; }
  .print-root .tax-receipt-page .receipt-code-table th, .print-root .tax-receipt-page .receipt-code-table td {
    padding: 0.4mm 1mm !important; font-size: 7pt !important; line-height: 1.18 !important;
  }
  .print-root .tax-receipt-page .receipt-code-table th { font-weight: 700 !important; }
}
`;
