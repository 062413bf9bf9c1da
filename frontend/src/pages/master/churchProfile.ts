// The church profile form: its defaults and how a stored profile fills it.
import { DEFAULT_LEGAL_BASIS, type ChurchProfile } from '../../api/church';

export const CURRENT_YEAR = new Date().getFullYear();

/** Ten years, from two before the current year to seven after it. */
export function fiscalYearOptions(year: number = CURRENT_YEAR): number[] {
  return Array.from({ length: 10 }, (_, k) => year - 2 + k);
}

export const FISCAL_YEAR_OPTIONS = fiscalYearOptions();

export const EMPTY_CHURCH_PROFILE: ChurchProfile = {
  name: '',
  pastor: '',
  phone: '',
  address: '',
  registration_number: '',
  legal_basis: DEFAULT_LEGAL_BASIS,
  fiscal_year: CURRENT_YEAR,
};

const text = (value: unknown) => (typeof value === 'string' ? value : value === null || value === undefined ? '' : String(value));

/** The form filled from the profile reply. */
export function profileFromReply(reply: Partial<Record<keyof ChurchProfile, unknown>> | null | undefined, year = CURRENT_YEAR): ChurchProfile {
  const data = reply ?? {};
  const fiscal = Number(data.fiscal_year);
  return {
    name: text(data.name),
    pastor: text(data.pastor),
    phone: text(data.phone),
    address: text(data.address),
    registration_number: text(data.registration_number),
    legal_basis: text(data.legal_basis) || DEFAULT_LEGAL_BASIS,
    fiscal_year: Number.isInteger(fiscal) && fiscal !== 0 ? fiscal : year,
  };
}
