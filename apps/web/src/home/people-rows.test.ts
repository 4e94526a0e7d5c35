import { describe, expect, it, vi } from "vitest";
import { comingUp } from "./home-model";
import { servedComingUp, servedQueue, type ServedReads } from "./queue";
import { stableId } from "@/kit/stable-id";
import type { HrTaskRow, PeopleReminder } from "./people-rows";

vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));

const today = "2026-12-14";
const directory = [
  { id: "e1", name: "Achieng", dims: { branch: "nbo" } },
  { id: "e2", name: "Kamau", dims: { branch: "msa" } },
  { id: "e3", name: "Wanjiru", dims: {} },
];
const reminder = (code: string, employeeId: string | null, date: string): PeopleReminder => ({ code, employeeId, dueOn: "2026-10-01", text: `Due on ${date}.` });
// The engine derives an exit task's id from its exit and key, as the stable ids are.
const exitTask = (employeeId: string, key: string, status = "open"): HrTaskRow => ({ id: stableId(`exit-task|x-${employeeId}|${key}`), employeeId, source: "exit", sourceId: `x-${employeeId}`, status });
const rows = (reads: Partial<ServedReads>) => servedQueue({ today, ...reads }).map((item) => [item.kind, item.urgency, item.text, item.to, item.search]);
const employees = { tab: "employees" };

describe("people rows of the queue", () => {
  it.each([
    ["one leave request", { people: { reminders: [], approvalsWaiting: 4 }, leaveWaiting: 1 }, [["leaveRequests", 1, "1 leave request waiting", "/payroll", employees]]],
    ["several leave requests", { people: { reminders: [], approvalsWaiting: 3 }, leaveWaiting: 3 }, [["leaveRequests", 1, "3 leave requests waiting", "/payroll", employees]]],
    ["overtime and requests waiting are not leave", { people: { reminders: [], approvalsWaiting: 2 }, leaveWaiting: 0 }, []],
    ["one leaver, two of their tasks open", { hrTasks: [exitTask("e1", "login_read_only"), exitTask("e1", "certificate")] }, [["leavers", 1, "1 leaver still has team access", "/people/exits", undefined]]],
    [
      "leavers counted once each, by the task that takes their login off",
      { hrTasks: [exitTask("e1", "login_read_only"), exitTask("e2", "end_login"), exitTask("e3", "suspend_login"), { ...exitTask("e3", "login_read_only"), source: "offboarding" }] },
      [["leavers", 1, "2 leavers still have team access", "/people/exits", undefined]],
    ],
    ["nothing waiting, no access left", { people: { reminders: [], approvalsWaiting: 0 }, directory, hrTasks: [exitTask("e1", "login_read_only", "done")] }, []],
  ])("%s", (_case, reads, expected) => {
    expect(rows(reads)).toEqual(expected);
  });

  it("shows the first three dated alerts, late, this week or later, under each listed code", () => {
    const reminders = [
      reminder("training_expiring", "e3", "2027-02-01"),
      reminder("document_expiring", "e1", "2026-12-10"),
      reminder("probation_ending", "e2", "2026-12-21"),
      reminder("contract_ending", "e3", "2027-01-05"),
      reminder("retirement_due", "e1", "2026-12-15"),
      reminder("wiba_missing", null, "2026-12-15"),
    ];
    expect(rows({ people: { reminders, approvalsWaiting: 0 }, directory })).toEqual([
      ["peopleDated", 0, "Achieng: Document expires 10 Dec", "/payroll", employees],
      ["peopleDated", 2, "Kamau: Probation ends 21 Dec", "/payroll", employees],
      ["peopleDated", 3, "Wanjiru: Contract ends 5 Jan", "/payroll", employees],
    ]);
    // Without the directory there is no one to name.
    expect(rows({ people: { reminders, approvalsWaiting: 0 } })).toEqual([]);
  });
});

describe("people in Coming up", () => {
  const reminders = [
    reminder("work_permit_expiring", "e1", "2026-12-20"),
    { ...reminder("training_expiring", "e2", "2026-12-20"), text: "Kamau's First aid 2024-01-01 certificate expires on 2026-12-20." },
    reminder("contract_ending", "e3", "2026-12-28"),
    reminder("document_expiring", "e1", "2026-12-13"),
    reminder("probation_ending", "e2", "2026-12-29"),
    reminder("contract_unsigned", "e3", "2026-12-15"),
  ];
  const people = { reminders, approvalsWaiting: 4 };

  it.each([
    [null, [["2026-12-20", "Document expires · Achieng"], ["2026-12-20", "Certificate expires · Kamau"], ["2026-12-28", "Contract ends · Wanjiru"]]],
    ["msa", [["2026-12-20", "Certificate expires · Kamau"]]],
  ])("dates the alerts within 14 days, the branch %s keeping its own people", (branch, expected) => {
    expect(servedComingUp({ today, people, directory, branch }).map((item) => [item.date, item.text])).toEqual(expected);
  });

  it("comes after the other kinds of the same day and opens the employees", () => {
    const items = servedComingUp({ today, people, directory, billsDue: [{ dueDate: "2026-12-20", count: 1, outstandingAsAt: 500 }] });
    expect(comingUp(items, false).map((item) => [item.kind, item.text, item.to, item.search])).toEqual([
      ["bills", "Bills due · 1", "/bills", undefined],
      ["people", "Document expires · Achieng", "/payroll", employees],
      ["people", "Certificate expires · Kamau", "/payroll", employees],
      ["people", "Contract ends · Wanjiru", "/payroll", employees],
    ]);
  });
});
