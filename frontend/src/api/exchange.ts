// Backup, restore, reset, the version 3.1 import, test data, saving workbooks,
// and the desktop commands (open a folder, pick and read a file).
import { ApiClient, invokeCommand, type UploadFilePayload } from '../lib/api';

/** The database file's size, its last change and the backups folder. */
export interface BackupInfo {
  size_mb?: number | string;
  last_modified?: string;
  backup_directory?: string;
}

/** The reply of a backup: where the copy went. */
export interface BackupResult {
  saved_path?: string;
  backup_directory?: string;
}

export async function backupInfo(): Promise<BackupInfo> {
  return (await ApiClient.get<BackupInfo>('/api/backup/info')).data;
}

/** Copies the database into the backups folder. */
export async function saveBackup(): Promise<BackupResult> {
  return (await ApiClient.post<BackupResult>('/api/backup/save')).data;
}

/** Replaces the books with the uploaded database file (sent as the request's one file). */
export async function restoreBackup(file: UploadFilePayload): Promise<void> {
  await invokeCommand('api_request', {
    request: { method: 'POST', path: '/api/backup/restore', params: {}, body: {}, files: [file] },
  });
}

/** Imports the version 3.1 database in the form's "file" field; the reply carries counts and the data period. */
export async function importVersion31(upload: FormData): Promise<unknown> {
  return (await ApiClient.post('/api/backup/import-v31', upload)).data;
}

/** Empties members, records, books, budgets and receipts. */
export async function resetBooks(): Promise<unknown> {
  return (await ApiClient.post('/api/backup/reset-clean')).data;
}

/** Adds the test member. */
export async function addTestData(): Promise<unknown> {
  return (await ApiClient.post('/api/settings/generate-dummy-data')).data;
}

/** Saves a workbook into the Downloads (else exports) folder; the reply names the file. */
export async function saveWorkbook(filename: string, contentBase64: string): Promise<{ path?: string }> {
  return (await ApiClient.post<{ path?: string }>('/api/export/excel', { filename, content_base64: contentBase64 })).data;
}

/** Opens the folder in the file manager. */
export async function revealFolder(path: string): Promise<void> {
  await invokeCommand('open_folder', { path });
}

/** The file the user picked in the open dialog, starting in `defaultDir`; null when cancelled. */
export async function pickRestoreFile(defaultDir: string): Promise<string | null> {
  return invokeCommand<string | null>('pick_restore_file', { defaultDir });
}

/** A file's name and its content as base64. */
export async function readFileAsBase64(path: string): Promise<[string, string]> {
  return invokeCommand<[string, string]>('read_file_as_base64', { path });
}
