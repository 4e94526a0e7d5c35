// Cached day formatters for long lists (money movements, import previews), where a new
// formatter per row would be the cost of the screen.
const cache = new Map<string, Intl.DateTimeFormat>();

export function dayFormatter(locale = "en-KE", withYear = true): Intl.DateTimeFormat {
  const key = `${locale}|${withYear ? "y" : "n"}`;
  let format = cache.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, {
      day: "numeric",
      month: "short",
      ...(withYear ? { year: "numeric" } : {}),
      timeZone: "UTC",
    });
    cache.set(key, format);
  }
  return format;
}

function readDay(text: string): Date | null {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return null;
  const date = new Date(`${text}T00:00:00Z`);
  return !Number.isNaN(date.getTime()) && date.toISOString().startsWith(text) ? date : null;
}

/** A "YYYY-MM-DD" text as a short day; anything else is shown as it came. */
export function formatDayText(text: string, locale = "en-KE", withYear = true): string {
  const date = readDay(text);
  return date ? dayFormatter(locale, withYear).format(date) : text;
}

export function formatDayRange(from: string, to: string, locale = "en-KE"): string {
  if (from === to) return formatDayText(from, locale, true);
  return `${formatDayText(from, locale, false)} – ${formatDayText(to, locale, true)}`;
}
