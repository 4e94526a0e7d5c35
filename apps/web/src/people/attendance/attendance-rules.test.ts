// The day sheet's draft: who gets a blank line, which marks are sent, and how typed hours
// and rates read.
import { hoursMilliOf, markBlanksPresent, monthOfDay, pagedCsv, rateBpsOf, sheetInput, sheetLines } from "./attendance-rules";
import type { AttendanceDay } from "./attendance-types";

const person = (id: string, name: string, branch?: string, startDate = "2025-01-06") => ({ id, name, staffNumber: null, jobTitle: null, dims: branch ? { branch } : {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate });

const day = (employee: ReturnType<typeof person>, status: AttendanceDay["status"], saved: boolean, hoursMilli: number | null = null): AttendanceDay => ({
  id: `d-${employee.id}`,
  employee,
  date: "2026-03-02",
  status,
  hoursMilli,
  source: "sheet",
  note: "",
  recordedBy: saved ? "owner" : "",
  updatedAt: saved ? "2026-03-02T06:00:00Z" : "",
});

it.each([
  ["8", 8_000],
  ["7.5", 7_500],
  [".25", 250],
  ["24", 24_000],
  ["", null],
  ["24.001", undefined],
  ["8,5", undefined],
  ["8.1234", undefined],
  ["-1", undefined],
])("reads hours %j as %j thousandths", (text, milli) => {
  expect(hoursMilliOf(text)).toBe(milli);
});

it.each([
  ["1.5", 15_000],
  ["2", 20_000],
  ["5", 50_000],
  ["", null],
  ["0.9", undefined],
  ["5.5", undefined],
])("reads the rate %j as %j basis points", (text, bps) => {
  expect(rateBpsOf(text)).toBe(bps);
});

it("adds a blank line for each person employed that day in the branch, in name order", () => {
  const wanjiru = person("e1", "Wanjiru", "b1");
  const days = [day(wanjiru, "leave", false)];
  const people = [wanjiru, person("e2", "achieng", "b1"), person("e3", "Kamau", "b2"), person("e4", "Otieno", "b1", "2026-03-03")];
  expect(sheetLines(days, people, "2026-03-02", "b1").map((line) => [line.employee.name, line.status])).toEqual([
    ["achieng", ""],
    ["Wanjiru", "leave"],
  ]);
  expect(sheetLines(days, people, "2026-03-02", null)).toHaveLength(3);
});

it("sends only the marks made or changed, and names the people whose hours do not read", () => {
  const kept = person("e1", "Kept");
  const suggested = person("e2", "Suggested");
  const blank = person("e3", "Blank");
  const lines = sheetLines([day(kept, "present", true, 8_000), day(suggested, "rest", false)], [kept, suggested, blank], "2026-03-02", null);
  expect(sheetInput("2026-03-02", lines)).toEqual({ nothing: true });

  const marked = markBlanksPresent(lines).map((line) => (line.employee.id === "e1" ? { ...line, hours: "9.5" } : line.employee.id === "e3" ? { ...line, hours: "25" } : line));
  expect(sheetInput("2026-03-02", marked)).toEqual({ badHours: ["e3"] });
  const fixed = marked.map((line) => (line.employee.id === "e3" ? { ...line, hours: "4" } : line));
  const confirmed = fixed.map((line) => (line.employee.id === "e2" ? { ...line, status: "present" as const } : line));
  expect(sheetInput("2026-03-02", confirmed)).toMatchObject({ input: { rows: [{ employeeId: "e3", status: "present", hoursMilli: 4_000 }, { employeeId: "e1", hoursMilli: 9_500 }, { employeeId: "e2", status: "present" }] } });
});

it("asks for the export page after page until the engine says there is no more, and joins them", async () => {
  const pages: Record<number, { text: string; nextRow: number | null }> = { 0: { text: "header\r\na\r\n", nextRow: 1 }, 1: { text: "b\r\n", nextRow: 2 }, 2: { text: "c\r\n", nextRow: null } };
  const asked: number[] = [];
  const text = await pagedCsv(async (fromRow) => {
    asked.push(fromRow);
    return pages[fromRow]!;
  });
  expect(text).toBe("header\r\na\r\nb\r\nc\r\n");
  expect(asked).toEqual([0, 1, 2]);
  expect([monthOfDay("2028-02-10"), monthOfDay("2026-12-31")]).toEqual([{ startDate: "2028-02-01", endDate: "2028-02-29" }, { startDate: "2026-12-01", endDate: "2026-12-31" }]);
});
