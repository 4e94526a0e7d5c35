// The wizard's date tools on plain ISO dates with a fixed today, so the rules'
// tests read the same on any day. Only for tests.
import type { DateTools } from "../wizard";

export function isoAddDays(date: string, days: number): string {
  const d = new Date(`${date}T00:00:00Z`);
  d.setUTCDate(d.getUTCDate() + days);
  return d.toISOString().slice(0, 10);
}

export const dates: DateTools = {
  today: "2026-12-17",
  addDays: isoAddDays,
  isIsoDate: (text) => /^\d{4}-\d{2}-\d{2}$/.test(text) && isoAddDays(text, 0) === text,
  yearStart: (date, start) => `${date.slice(0, 4)}-${start}`,
};
