// The church profile and its seal image.
import { ApiClient } from '../lib/api';

/** The legal basis of the donation deduction for religious bodies, printed on the receipts. */
export const DEFAULT_LEGAL_BASIS = '「법인세법 시행령」 제39조제1항제1호마목';

/** The church's profile as stored. */
export interface ChurchProfile {
  name: string;
  pastor: string;
  phone: string;
  address: string;
  registration_number: string;
  legal_basis: string;
  fiscal_year: number;
}

/** The stored profile; any field may be missing. */
export async function fetchChurchProfile(): Promise<Partial<ChurchProfile>> {
  return (await ApiClient.get<Partial<ChurchProfile>>('/api/settings/church')).data;
}

/** Stores the profile. */
export async function saveChurchProfile(profile: ChurchProfile): Promise<void> {
  await ApiClient.put('/api/settings/church', profile);
}

/** The seal image (empty when none is stored). */
export async function fetchChurchSeal(): Promise<Blob> {
  return (await ApiClient.get('/api/settings/church-seal', { responseType: 'blob' })).data;
}

/** Stores the image in the form's "file" field as the seal. */
export async function saveChurchSeal(upload: FormData): Promise<void> {
  await ApiClient.post('/api/settings/church-seal', upload);
}
