// How long a server asked us to wait, from its `retry-after` header: whole
// seconds or an HTTP date, clamped to an hour and rounded up to a whole second.

export const MAX_RETRY_AFTER_SECONDS = 3_600;

// The three date forms HTTP allows all start with a day name; anything else
// that Date.parse happens to accept ("1.5", "2024") is not a date here.
const HTTP_DATE = /^(Mon|Tue|Wed|Thu|Fri|Sat|Sun)[a-z]*,? /;

/** Whole seconds to wait, or undefined when the header is missing or unreadable. */
export function parseRetryAfter(header: string | null | undefined, nowMs: number = Date.now()): number | undefined {
  if (header === null || header === undefined) return undefined;
  const value = header.trim();
  let seconds: number;
  if (/^\d+$/.test(value)) {
    seconds = Number(value);
  } else if (HTTP_DATE.test(value)) {
    const at = Date.parse(value);
    if (Number.isNaN(at)) return undefined;
    seconds = (at - nowMs) / 1000;
  } else {
    return undefined;
  }
  return Math.min(MAX_RETRY_AFTER_SECONDS, Math.max(0, Math.ceil(seconds)));
}

export function retryAfterOf(response: Response, nowMs?: number): number | undefined {
  return parseRetryAfter(response.headers.get("retry-after"), nowMs);
}
