/** The legal basis of the donation deduction for religious bodies, printed on the receipts. */
export const DEFAULT_LEGAL_BASIS = '「법인세법 시행령」 제39조제1항제1호마목';
