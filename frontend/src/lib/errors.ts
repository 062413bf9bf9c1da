// The texts of failures: the one place that reads the detail a rejected
// request carries (see ApiError) and the message of anything else thrown.

/** The detail text a rejected request carries; '' when the failure carries none. */
export function replyDetail(error: unknown): string {
  const detail = (error as { response?: { data?: { detail?: unknown } } } | null | undefined)?.response?.data?.detail;
  return typeof detail === 'string' ? detail : '';
}

/** The failure's own message when it has a text one; '' otherwise. */
export function errorMessage(error: unknown): string {
  const message = (error as { message?: unknown } | null | undefined)?.message;
  return typeof message === 'string' ? message : '';
}

/** The text of a failure, whatever shape it arrived in: a bare text, the message, else its string form. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message?: unknown }).message;
    if (typeof message === 'string') return message;
  }
  return String(error);
}

/** What screens show for a failed call: the request's detail, else the failure's text. */
export function errorDetail(error: unknown): string {
  return replyDetail(error) || errorText(error);
}
