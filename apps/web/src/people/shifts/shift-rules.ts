// The rota's arithmetic: weeks start on a Monday, each person's row holds a cell a day with
// their shifts and whether the day is leave, a rest day or a holiday, and planned minutes
// read as hours the way the engine writes them (8h, 7h05).
import type { Rota, RotaConflict, Shift } from "./shift-types";

const DAY_MS = 86_400_000;

const dayNumber = (date: string) => Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10))) / DAY_MS;
const dateOf = (day: number) => new Date(day * DAY_MS).toISOString().slice(0, 10);

export const addDays = (date: string, days: number) => dateOf(dayNumber(date) + days);

/** The Monday on or before the date. */
export function weekStartOf(date: string): string {
  const weekday = (new Date(dayNumber(date) * DAY_MS).getUTCDay() + 6) % 7;
  return addDays(date, -weekday);
}

export function minutesAsHours(minutes: number): string {
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? `${hours}h` : `${hours}h${String(rest).padStart(2, "0")}`;
}

export interface RotaCell {
  date: string;
  shifts: Shift[];
  leave: boolean;
  rest: boolean;
  holiday: boolean;
}

export interface RotaLine {
  employeeId: string;
  name: string;
  cells: RotaCell[];
  plannedMinutes: number;
  overLimit: boolean;
  conflicts: RotaConflict[];
}

const key = (employeeId: string, date: string) => `${employeeId}|${date}`;

/** One line per person in view, in the engine's order, with the week's active shifts by day. */
export function rotaLines(rota: Rota): RotaLine[] {
  const shifts = new Map<string, Shift[]>();
  for (const shift of rota.shifts) {
    if (shift.state !== "active") continue;
    const at = key(shift.employeeId, shift.date);
    shifts.set(at, [...(shifts.get(at) ?? []), shift]);
  }
  const leave = new Set(rota.leave.map((day) => key(day.employeeId, day.date)));
  const rest = new Set(rota.restDays.map((day) => key(day.employeeId, day.date)));
  const holidays = new Set(rota.holidays);
  const hours = new Map(rota.hours.map((row) => [row.employeeId, row]));
  return rota.employees.map((employee) => ({
    employeeId: employee.id,
    name: employee.name,
    cells: rota.days.map((date) => ({
      date,
      shifts: shifts.get(key(employee.id, date)) ?? [],
      leave: leave.has(key(employee.id, date)),
      rest: rest.has(key(employee.id, date)),
      holiday: holidays.has(date),
    })),
    plannedMinutes: hours.get(employee.id)?.plannedMinutes ?? 0,
    overLimit: hours.get(employee.id)?.overLimit ?? false,
    conflicts: rota.conflicts.filter((conflict) => conflict.employeeId === employee.id),
  }));
}

/** The shift ids that some conflict of the week names. */
export const conflictedShifts = (conflicts: readonly RotaConflict[]) => new Set(conflicts.flatMap((conflict) => conflict.shiftIds));

/** The people on shift in the week and the shifts planned, removed ones left out. */
export function weekCounts(rota: Rota): { shifts: number; people: number } {
  const active = rota.shifts.filter((shift) => shift.state === "active");
  return { shifts: active.length, people: new Set(active.map((shift) => shift.employeeId)).size };
}

/** A day of the week as the grid heads it: "Mon 2 Mar". */
export const shortDay = (date: string) => new Date(`${date}T00:00:00Z`).toLocaleDateString("en-GB", { weekday: "short", day: "numeric", month: "short", timeZone: "UTC" });

/** Whether a shift has begun by the book's today and time of day (HH:MM): it can no longer be swapped. */
export const shiftStarted = (shift: Pick<Shift, "date" | "start">, today: string, time: string) => shift.date < today || (shift.date === today && shift.start <= time);
