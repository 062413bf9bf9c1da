// The small replies that changing routes of every subsystem send.

/** The reply of a saved record: its id and a message. */
export interface SaveResult {
  id: number;
  message?: string;
}

/** The rows of a list reply: its data when that is an array, else none. */
export function listOf<T>(reply: { data: unknown }): T[] {
  return Array.isArray(reply.data) ? (reply.data as T[]) : [];
}
