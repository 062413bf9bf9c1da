// Members: the register's rows, their saving and their photos.
import { ApiClient } from '../lib/api';
import { listOf, type SaveResult } from './replies';

/** A member as the register lists it. */
export interface MemberRow {
  id: number;
  member_code: string;
  name: string;
  phone: string;
  address: string;
  family_count: number;
  family_head_id: number | null;
  family_head_name: string | null;
  family_relation: string | null;
  birth_date: string | null;
  baptism_date: string | null;
  registration_date: string | null;
  notes: string | null;
  photo_path: string | null;
  resident_number: string | null;
}

/** The body of a member's registration or change. */
export interface MemberSaveRequest {
  name: string;
  phone: string;
  address: string;
  family_relation: string | null;
  family_head_id: number | null;
  birth_date: string | null;
  baptism_date: string | null;
  registration_date: string | null;
  notes: string | null;
  resident_number: string | null;
}

/** Every member of the register. */
export async function listMembers(): Promise<MemberRow[]> {
  return listOf<MemberRow>(await ApiClient.get('/api/members/'));
}

/** Registers a member; the reply names the new id. */
export async function addMember(body: unknown): Promise<SaveResult> {
  return (await ApiClient.post<SaveResult>('/api/members/', body)).data;
}

/** Changes a member. */
export async function updateMember(id: number, body: MemberSaveRequest): Promise<void> {
  await ApiClient.put(`/api/members/${id}`, body);
}

/** Deletes (deactivates) a member. */
export async function deleteMember(id: number): Promise<void> {
  await ApiClient.delete(`/api/members/${id}`);
}

/** The member's photo. */
export async function memberPhoto(id: number): Promise<Blob> {
  return (await ApiClient.get(`/api/members/${id}/photo`, { responseType: 'blob' })).data;
}

/** Stores the photo in the form's "file" field as the member's. */
export async function saveMemberPhoto(id: number, upload: FormData): Promise<void> {
  await ApiClient.post(`/api/members/${id}/photo`, upload);
}

/** Removes the member's photo. */
export async function deleteMemberPhoto(id: number): Promise<void> {
  await ApiClient.delete(`/api/members/${id}/photo`);
}
