// Days in lists (money movements, import previews, the work queue), written as every
// other screen writes them.
import { dayAndMonth, DEFAULT_LOCALE, isIsoDay } from "./format";

export { dayFormatter } from "./format";

/** A "YYYY-MM-DD" text as a short day; anything else is shown as it came. */
export function formatDayText(text: string, locale = DEFAULT_LOCALE, withYear = true): string {
  return dayAndMonth(text, locale, withYear);
}

/** A sentence with "YYYY-MM-DD" days in it (an engine's description), its days written as the screens write them. */
export function formatDaysInText(text: string, locale = DEFAULT_LOCALE): string {
  return text.replace(/\b\d{4}-\d{2}-\d{2}\b/g, (day) => (isIsoDay(day) ? formatDayText(day, locale, true) : day));
}

export function formatDayRange(from: string, to: string, locale = DEFAULT_LOCALE): string {
  if (from === to) return formatDayText(from, locale, true);
  return `${formatDayText(from, locale, false)} – ${formatDayText(to, locale, true)}`;
}

/** How a stored instant reads in the book's zone: its day ("YYYY-MM-DD") and time of day ("HH:MM"). */
export interface StampClock {
  day(at: string): string;
  time(at: string): string;
}

const ZONED_STAMP = /^\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})$/i;
// KRA's control unit writes its own wall clock, without a zone: as ISO text or as
// fourteen digits.
const WALL_STAMP = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}):(\d{2})(?::\d{2}(?:\.\d+)?)?$/;
const KRA_STAMP = /^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})\d{2}$/;

/**
 * A stored time as a person reads it, "31 Dec 2026, 11:14": an instant with its zone
 * in the book's clock, a wall-clock time as it stands. Anything else as it came.
 */
export function formatStampText(text: string, clock: StampClock, locale = "en-KE"): string {
  const stamp = text.trim();
  let day: string | null = null;
  let time = "";
  if (ZONED_STAMP.test(stamp)) {
    day = clock.day(stamp);
    time = clock.time(stamp);
  } else {
    const wall = WALL_STAMP.exec(stamp);
    const kra = KRA_STAMP.exec(stamp);
    if (wall) [day, time] = [wall[1]!, `${wall[2]}:${wall[3]}`];
    else if (kra) [day, time] = [`${kra[1]}-${kra[2]}-${kra[3]}`, `${kra[4]}:${kra[5]}`];
  }
  if (day === null || !isIsoDay(day) || !/^([01]\d|2[0-3]):[0-5]\d$/.test(time)) return text;
  return `${formatDayText(day, locale)}, ${time}`;
}
