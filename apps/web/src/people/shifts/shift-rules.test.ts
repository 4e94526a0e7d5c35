// The rota's arithmetic: the Monday of a week, hours as the engine writes them, and a
// person's line of the grid with their shifts and marked days.
import { minutesAsHours, rotaLines, shiftStarted, weekStartOf } from "./shift-rules";
import type { Rota, Shift } from "./shift-types";

it.each([
  ["2026-03-02", "2026-03-02"],
  ["2026-03-08", "2026-03-02"],
  ["2026-03-04", "2026-03-02"],
  ["2027-01-01", "2026-12-28"],
])("the week of %s starts on %s", (date, monday) => {
  expect(weekStartOf(date)).toBe(monday);
});

it.each([
  [480, "8h"],
  [425, "7h05"],
  [0, "0h"],
  [2_700, "45h"],
])("writes %i minutes as %s", (minutes, text) => {
  expect(minutesAsHours(minutes)).toBe(text);
});

it.each([
  ["2026-05-20", "07:00", "08:00", true],
  ["2026-05-20", "08:00", "08:00", true],
  ["2026-05-20", "08:01", "08:00", false],
  ["2026-05-19", "23:00", "08:00", true],
  ["2026-05-21", "06:00", "08:00", false],
])("a shift on %s at %s has begun at %s on 2026-05-20: %s", (date, start, now, begun) => {
  expect(shiftStarted({ date, start }, "2026-05-20", now)).toBe(begun);
});

const shift = (id: string, date: string, state: Shift["state"] = "active"): Shift => ({
  id, employeeId: "e1", employeeName: "Achieng", date, start: "08:00", end: "17:00", breakMinutes: 60, overnight: false, paidMinutes: 480, templateId: null,
  label: "", colour: "blue", branchId: null, note: "", state, published: false, changedAfterPublish: false, changedAt: null, updatedAt: "",
});

it("puts each active shift on its day and marks leave, rest days and holidays", () => {
  const days = ["2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"];
  const rota = {
    weekStart: "2026-03-02", days, branchId: null,
    employees: [{ id: "e1", name: "Achieng", staffNumber: null, jobTitle: null, dims: {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate: "2025-01-06" }],
    shifts: [shift("s1", "2026-03-02"), shift("s2", "2026-03-03", "removed")],
    leave: [{ employeeId: "e1", date: "2026-03-04" }], restDays: [{ employeeId: "e1", date: "2026-03-08" }], holidays: ["2026-03-06"],
    conflicts: [{ employeeId: "e1", date: "2026-03-02", shiftIds: [], code: "shift_weekly_hours", text: "Planned 50h this week, over the 45h limit." }],
    hours: [{ employeeId: "e1", plannedMinutes: 480, overLimit: true }], maxWeeklyMinutes: 2_700, publishedAt: null, changedSincePublish: 0,
  } satisfies Rota;
  const [line] = rotaLines(rota);
  expect(line!.cells.map((cell) => [cell.shifts.map((s) => s.id).join(), cell.leave, cell.rest, cell.holiday])).toEqual([
    ["s1", false, false, false],
    ["", false, false, false],
    ["", true, false, false],
    ["", false, false, false],
    ["", false, false, true],
    ["", false, false, false],
    ["", false, true, false],
  ]);
  expect(line).toMatchObject({ plannedMinutes: 480, overLimit: true, conflicts: [{ code: "shift_weekly_hours" }] });
});
