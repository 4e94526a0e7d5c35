// The day sheet as a draft: every person employed that day in the branch, with what the
// engine holds or suggests for them, a blank for the rest; only the marks the user made or
// changed are sent. Hours are typed as a decimal and stored in thousandths.
import type { DirectoryEmployee } from "../people-types";
import type { AttendanceDay, AttendanceRow, AttendanceSheetInput, AttendanceStatus, ClockEvent } from "./attendance-types";

export interface SheetLine {
  employee: DirectoryEmployee;
  /** What the engine holds, or suggests when `saved` is false; null for a blank line. */
  day: AttendanceDay | null;
  status: AttendanceStatus | "";
  hours: string;
  note: string;
}

const HOURS = /^(\d{1,2})(?:\.(\d{1,3}))?$|^\.(\d{1,3})$/;
export const MAX_HOURS_MILLI = 24_000;

/** Typed hours in thousandths: null for a blank, undefined for text that is not hours of a day. */
export function hoursMilliOf(text: string): number | null | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const match = HOURS.exec(trimmed);
  if (!match) return undefined;
  const whole = Number(match[1] ?? "0");
  const fraction = Number((match[2] ?? match[3] ?? "").padEnd(3, "0"));
  const milli = whole * 1000 + fraction;
  return milli > MAX_HOURS_MILLI ? undefined : milli;
}

/** Thousandths of an hour as the sheet shows them: 7500 is "7.5", 8000 is "8". */
export function hoursText(milli: number | null): string {
  if (milli === null) return "";
  return String(milli / 1000);
}

export const isSaved = (day: AttendanceDay | null) => day !== null && day.updatedAt !== "";

/** The people of the sheet: those the engine lists, then a blank line for each other person employed that day. */
export function sheetLines(days: readonly AttendanceDay[], people: readonly DirectoryEmployee[], date: string, branch: string | null): SheetLine[] {
  const listed = new Map(days.map((day) => [day.employee.id, day]));
  const lines: SheetLine[] = days.map((day) => ({ employee: day.employee, day, status: day.status, hours: hoursText(day.hoursMilli), note: day.note }));
  for (const person of people) {
    if (listed.has(person.id) || !person.active || person.startDate > date) continue;
    if (branch !== null && (person.dims.branch ?? null) !== branch) continue;
    lines.push({ employee: person, day: null, status: "", hours: "", note: "" });
  }
  return lines.sort((a, b) => a.employee.name.localeCompare(b.employee.name, "en", { sensitivity: "base" }) || a.employee.id.localeCompare(b.employee.id));
}

// A suggestion left as it is stays unsaved: the engine suggests it again while the leave,
// holiday or rest day holds, and a stored copy would outlive a cancelled leave.
function changed(line: SheetLine): boolean {
  if (line.status === "") return false;
  const { day } = line;
  if (!day) return true;
  return day.status !== line.status || hoursText(day.hoursMilli) !== line.hours.trim() || day.note !== line.note;
}

export type SheetCheck = { input: AttendanceSheetInput } | { badHours: string[] } | { nothing: true };

/** The marks to send, or the people whose hours do not read, or nothing to send. */
export function sheetInput(date: string, lines: readonly SheetLine[]): SheetCheck {
  const rows: AttendanceRow[] = [];
  const badHours: string[] = [];
  for (const line of lines) {
    if (!changed(line) || line.status === "") continue;
    const hoursMilli = hoursMilliOf(line.hours);
    if (hoursMilli === undefined) badHours.push(line.employee.id);
    else rows.push({ employeeId: line.employee.id, status: line.status, hoursMilli, note: line.note });
  }
  if (badHours.length > 0) return { badHours };
  return rows.length === 0 ? { nothing: true } : { input: { date, rows } };
}

/** Blank lines marked present, the others left as they are. */
export const markBlanksPresent = (lines: readonly SheetLine[]) => lines.map((line) => (line.status === "" ? { ...line, status: "present" as const } : line));

/** Whether the employee is clocked in: their latest punch is an `in`. */
export const clockedIn = (last: ClockEvent | null | undefined) => last?.kind === "in";

const RATE = /^([1-5])(?:\.(\d{1,4}))?$/;

/** A typed rate, times the ordinary hourly pay, in basis points: null for a blank, undefined outside 1× to 5×. */
export function rateBpsOf(text: string): number | null | undefined {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const match = RATE.exec(trimmed);
  if (!match) return undefined;
  const bps = Number(match[1]) * 10_000 + Number((match[2] ?? "").padEnd(4, "0"));
  return bps > 50_000 ? undefined : bps;
}

/** A page of the attendance export: its text and the row the next page starts at. */
export interface CsvPage {
  text: string;
  nextRow: number | null;
}

/** The whole export, asked for page after page so no reply passes the engine's size limit. */
export async function pagedCsv(page: (fromRow: number) => Promise<CsvPage>): Promise<string> {
  const parts: string[] = [];
  let next: number | null = 0;
  while (next !== null) {
    const got: CsvPage = await page(next);
    parts.push(got.text);
    next = got.nextRow;
  }
  return parts.join("");
}

/** The first and last day of the month of a day, "YYYY-MM-DD". */
export function monthOfDay(day: string): { startDate: string; endDate: string } {
  const [year, month] = day.split("-").map(Number) as [number, number];
  const last = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return { startDate: `${day.slice(0, 7)}-01`, endDate: `${day.slice(0, 7)}-${String(last).padStart(2, "0")}` };
}
