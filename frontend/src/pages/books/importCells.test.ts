// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { importAmount } from './importCells';

describe('import amount', () => {
  it.each([
    // Number cells, and what a formula left stored, as they are.
    [12000, 12000],
    [2500.5, 2500.5],
    [-300, -300],
    [Number.NaN, null],
    // Texts read whole: separators between groups of three and 원 fall away.
    ['1,500', 1500],
    ['3000원', 3000],
    [' 42.5 ', 42.5],
    ['1250000.5', 1250000.5],
    ['1,250,000', 1250000],
    ['1,250,000원', 1250000],
    ['1,250,000 원', 1250000],
    ['1 250 000', 1250000],
    ['1\u00a0250\u00a0000', 1250000],
    ['1\u202f250\u202f000원', 1250000],
    ['\t1 250 000\u00a0', 1250000],
    ['1,250,000.50', 1250000.5],
    ['-5,000', -5000],
    ['007', 7],
    // Anything else left over refuses the row.
    ['', null],
    ['   ', null],
    [undefined, null],
    [null, null],
    [true, null],
    ['abc', null],
    ['12만원', null],
    ['12만', null],
    ['5천원', null],
    ['1.250.000', null],
    ['1.250', null],
    ['12.500원', null],
    ['1,25', null],
    ['12,50,000', null],
    ['1250,000', null],
    ['1,250,', null],
    [',250', null],
    ['1  250', null],
    ['1e3', null],
    ['₩1,000', null],
    ['1,000원정', null],
    ['- 5000', null],
    ['원', null],
    ['-', null],
    ['.', null],
    ['Infinity', null],
    ['0x10', null],
  ])('%j reads as %j', (cell, amount) => {
    expect(importAmount(cell)).toBe(amount);
  });
});
