// The leave screens on a scripted engine that answers as its replies are shaped: HR
// records leave after seeing the count and its warning, with the note it needs; waiting
// leave leads to the approvals inbox and approved leave needs a note to be cancelled;
// leave types are seeded and one below its floor asks for a note; a holiday's recount
// is told; refused opening balance rows are listed; and the employee asks for leave in
// /me, seeing the warning before sending, and cancels a waiting one.
import { configure, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createRoute } from "@tanstack/react-router";
import { queryClient } from "@/engine/query-client";
import { setWindowWidth } from "@/kit/test/setup";
import { openPages, testFrame } from "@/page/test/screens";
import { noSearch, search } from "@/page/search";
import type { LeaveBalance, LeavePreview, LeaveRequest, LeaveType } from "./leave-types";

configure({ asyncUtilTimeout: 5_000 });
vi.setConfig({ testTimeout: 30_000 });

const engine = vi.hoisted(() => ({ db: {} as Record<string, ReturnType<typeof vi.fn>>, toasts: [] as string[] }));
vi.mock("@/wasm/core", () => import("@/kit/test/fake-core"));
vi.mock("@/engine/client", () => ({ db: new Proxy({}, { get: (_, method: string) => engine.db[method] ?? (async () => null) }) }));
vi.mock("@/notify/notify", () => ({
  toast: {
    success: (title: string) => void engine.toasts.push(title),
    warning: (title: string) => void engine.toasts.push(`warning: ${title}`),
    error: (title: string) => void engine.toasts.push(`error: ${title}`),
  },
}));

const { LeavePage } = await import("./leave-page");
const { MyLeavePage } = await import("./my-leave-page");

const TODAY = "2026-03-02";

function open(path: string) {
  const frame = testFrame(TODAY, () => true);
  return openPages(frame, path, (root) => [
    createRoute({ getParentRoute: () => root, path: "/people/leave", validateSearch: search.leave, component: LeavePage }),
    createRoute({ getParentRoute: () => root, path: "/me", validateSearch: noSearch, component: MyLeavePage }),
    createRoute({ getParentRoute: () => root, path: "/approvals", validateSearch: noSearch, component: () => <h1>Approvals</h1> }),
  ]);
}

const person = (id: string, name: string) => ({ id, name, staffNumber: null, jobTitle: null, dims: {}, managerId: null, active: true, workEmail: null, workPhone: null, startDate: "2025-01-06" });

const ANNUAL: LeaveType = {
  id: "lt:ke.annual", packKey: "ke.annual", name: "Annual leave", unit: "working_days", entitlementMilli: 21_000, accrual: "monthly", payTiers: [], eligibleAfterMonths: 0,
  carryOverMaxMilli: null, expiryMonths: 6, requiresDocument: false, minNoticeDays: 0, statutoryMinMilli: 21_000, healthClass: false, pausesAccrual: false, showTypeToTeam: false, archived: false,
};

const WARNED: LeavePreview = {
  daysMilli: 5_000,
  split: [{ leaveYear: "2026", daysMilli: 5_000, payBps: 10_000 }],
  balanceAfterMilli: -1_500,
  warnings: [{ code: "leave_balance_negative", text: "Available 3.500, requesting 5.000.", law: null, overridable: true }],
};

function request(id: string, status: LeaveRequest["status"], employeeId = "e1"): LeaveRequest {
  return {
    id,
    input: { employeeId, typeId: ANNUAL.id!, startDate: "2026-03-09", endDate: "2026-03-13", halfStart: false, halfEnd: false, reason: "", attachmentId: null, expectedReturnDate: null, overrideNote: null },
    actualEndDate: null,
    preview: { ...WARNED, warnings: [] },
    status,
    requesterId: "device-owner",
    typeLabel: employeeId === "e2" ? "Leave" : "Annual leave",
    attachmentPresent: false,
  };
}

const BALANCE: LeaveBalance = { typeId: ANNUAL.id!, accruedMilli: 3_500, takenMilli: 0, adjustedMilli: 0, lapsedMilli: 0, availableMilli: 3_500, expiring: [["2027-06-30", 3_500]], lapses: [] };

beforeEach(() => {
  setWindowWidth(1280);
  queryClient.clear();
  engine.toasts = [];
  engine.db = {
    employeeDirectory: vi.fn(async () => [person("e1", "Achieng Otieno"), person("e2", "Kamau Njoroge")]),
    leaveTypes: vi.fn(async () => [ANNUAL]),
    leaveRequests: vi.fn(async (query: { status?: string } | null) => [request("r2", "submitted", "e2"), request("r1", "approved")].filter((row) => !query?.status || row.status === query.status)),
    previewLeave: vi.fn(async () => WARNED),
    previewMyLeave: vi.fn(async () => WARNED),
    recordLeave: vi.fn(async () => request("r3", "approved")),
    cancelLeave: vi.fn(async () => request("r1", "cancelled")),
    myLeave: vi.fn(async () => ({ balances: [BALANCE], requests: [request("r4", "submitted")], types: [ANNUAL], warnings: [] })),
    requestLeave: vi.fn(async () => request("r5", "submitted")),
    cancelMyLeave: vi.fn(async () => request("r4", "cancelled")),
  };
});

async function chooseOption(user: ReturnType<typeof userEvent.setup>, dialog: HTMLElement, label: string, option: string) {
  await user.click(within(dialog).getByRole("combobox", { name: label }));
  await user.click(await screen.findByRole("option", { name: option }));
}

it("records leave after showing its count and warning, and asks the note the warning needs", async () => {
  const user = userEvent.setup();
  open("/people/leave");
  const waiting = await screen.findByRole("listitem", { name: "Kamau Njoroge, Leave" });
  expect(within(waiting).getByRole("link", { name: "Decide in Approvals" })).toHaveAttribute("href", "/approvals");
  expect(engine.db.leaveRequests).toHaveBeenCalledWith({ status: "submitted" });

  await user.click(screen.getByRole("button", { name: "Record leave" }));
  const dialog = await screen.findByRole("dialog", { name: "Record leave" });
  await chooseOption(user, dialog, "Employee", "Achieng Otieno");
  await chooseOption(user, dialog, "Leave type", "Annual leave");
  await within(dialog).findByText("Takes 5 days · Leaves -1.5 days");
  within(dialog).getByText("Available 3.500, requesting 5.000.");
  expect(engine.db.previewLeave).toHaveBeenLastCalledWith(expect.objectContaining({ employeeId: "e1", typeId: ANNUAL.id, startDate: TODAY, endDate: TODAY }));

  await user.click(within(dialog).getByRole("button", { name: "Record" }));
  await within(dialog).findByText("Add a note to go ahead.");
  expect(engine.db.recordLeave).not.toHaveBeenCalled();
  await user.type(within(dialog).getByLabelText("Note to go ahead"), "Agreed to borrow ahead");
  await user.click(within(dialog).getByRole("button", { name: "Record" }));
  await waitFor(() => expect(engine.db.recordLeave).toHaveBeenCalledWith(expect.objectContaining({ employeeId: "e1", overrideNote: "Agreed to borrow ahead" })));
  expect(engine.toasts).toContain("Leave recorded for Achieng Otieno");
});

it("shows what the carry-over cap stopped on the balance and in the ledger, so both add up", async () => {
  const capped: LeaveBalance = { ...BALANCE, accruedMilli: 42_000, lapsedMilli: 16_000, availableMilli: 26_000, expiring: [], lapses: [["2025-12-31", 16_000]] };
  engine.db.leaveBalances = vi.fn(async () => [capped]);
  engine.db.leaveLedger = vi.fn(async () => []);
  open("/people/leave?tab=balances&employee=e1");
  const row = await screen.findByRole("row", { name: /Annual leave/ });
  expect(within(row).getAllByRole("cell").map((cell) => cell.textContent)).toEqual(["Annual leave", "42", "0", "0", "16", "26 days"]);
  const ledger = await screen.findByRole("list", { name: "Leave ledger" });
  within(ledger).getByText("Lapsed at the carry-over cap · Annual leave");
  within(ledger).getByText("-16 days");
});

it("shows a health leave's ledger row kept back from the reader without its type or figure", async () => {
  engine.db.leaveLedger = vi.fn(async () => [
    { id: "g1", employeeId: "e1", typeId: "", kind: "taken", daysMilli: null, effectiveDate: "2026-01-12", leaveYear: "2026", sourceId: "r9", reversesId: null, note: "", actorId: "m1", createdAt: "2026-01-12T08:00:00Z", expiresOn: null },
  ]);
  open("/people/leave?tab=balances&employee=e1");
  const ledger = await screen.findByRole("list", { name: "Leave ledger" });
  const row = within(ledger).getAllByRole("listitem").find((item) => item.textContent?.includes("12 Jan 2026"));
  expect(row).toBeDefined();
  expect(row!.textContent).not.toMatch(/\d+ days?|month/);
});

it("cancels approved leave only with a note", async () => {
  const user = userEvent.setup();
  open("/people/leave?status=approved");
  const row = await screen.findByRole("listitem", { name: "Achieng Otieno, Annual leave" });
  await user.click(within(row).getByRole("button", { name: "Cancel leave" }));
  const confirm = await screen.findByRole("dialog", { name: "Cancel Achieng Otieno's leave?" });
  await user.click(within(confirm).getByRole("button", { name: "Cancel leave" }));
  await within(confirm).findByText("Add a note to cancel approved leave.");
  await user.type(within(confirm).getByLabelText("Note"), "Plans changed");
  await user.click(within(confirm).getByRole("button", { name: "Cancel leave" }));
  await waitFor(() => expect(engine.db.cancelLeave).toHaveBeenCalledWith({ id: "r1", note: "Plans changed" }));
});

it("seeds the country's types, and asks a note before saving one below its floor", async () => {
  const user = userEvent.setup();
  engine.db.leaveTypes = vi.fn().mockResolvedValueOnce([]).mockResolvedValue([ANNUAL]);
  engine.db.seedLeaveTypes = vi.fn(async () => [ANNUAL]);
  engine.db.saveLeaveType = vi.fn(async (type: LeaveType) => type);
  open("/people/leave?tab=types");
  await user.click(await screen.findByRole("button", { name: "Add the country's leave types" }));
  const annual = await screen.findByRole("listitem", { name: "Annual leave" });
  within(annual).getByText(/21 days a year · Earned monthly/);

  await user.click(within(annual).getByRole("button", { name: "Edit" }));
  const dialog = await screen.findByRole("dialog", { name: "Edit Annual leave" });
  const entitlement = within(dialog).getByLabelText("Entitlement a year");
  await user.clear(entitlement);
  await user.type(entitlement, "14");
  await user.click(within(dialog).getByRole("button", { name: "Add a pay tier" }));
  await user.type(within(dialog).getByLabelText("Tier 1 days"), "14");
  await user.click(within(dialog).getByRole("button", { name: "Save" }));
  await within(dialog).findByText("Add a note to go ahead.");
  await user.type(within(dialog).getByLabelText("Why it is below the statutory minimum"), "Part-time contract");
  await user.click(within(dialog).getByRole("button", { name: "Save" }));
  await waitFor(() => expect(engine.db.saveLeaveType).toHaveBeenCalledWith({ ...ANNUAL, entitlementMilli: 14_000, payTiers: [{ daysMilli: 14_000, payBps: 10_000 }], overrideNote: "Part-time contract" }));
});

it("tells how many approved requests a new holiday counted again", async () => {
  const user = userEvent.setup();
  engine.db.holidays = vi.fn(async () => [{ date: "2026-01-01", name: "New Year's Day", source: "pack", archived: false }]);
  engine.db.saveHoliday = vi.fn(async (holiday: object) => ({ holiday, adjustedRequests: 1, warnings: [] }));
  open("/people/leave?tab=holidays");
  await screen.findByRole("listitem", { name: "New Year's Day" });
  expect(engine.db.holidays).toHaveBeenCalledWith({ startDate: "2026-01-01", endDate: "2026-12-31" });
  await user.click(screen.getByRole("button", { name: "Add a holiday" }));
  const dialog = await screen.findByRole("dialog", { name: "Add a holiday" });
  await user.type(within(dialog).getByLabelText("Name"), "Staff day");
  await user.click(within(dialog).getByRole("button", { name: "Add" }));
  await waitFor(() => expect(engine.db.saveHoliday).toHaveBeenCalledWith({ date: TODAY, name: "Staff day", source: "company", archived: false }));
  expect(engine.toasts).toEqual(["Staff day added", "1 approved leave request counted again"]);
});

it("lists the opening balance rows the engine refused and keeps the import open", async () => {
  const user = userEvent.setup();
  engine.db.importOpeningLeaveCsv = vi.fn(async () => ({ imported: 1, errors: [{ row: 3, code: "unknown_employee", text: "No employee has this staff number" }] }));
  open("/people/leave?tab=balances");
  await user.click(await screen.findByRole("button", { name: "Import opening balances" }));
  const dialog = await screen.findByRole("dialog", { name: "Import opening balances" });
  await user.type(within(dialog).getByLabelText("Opening balances"), "staff number,type,days{enter}S1,ke.annual,4{enter}S9,ke.annual,2");
  await user.click(within(dialog).getByRole("button", { name: "Import" }));
  await within(dialog).findByText("Row 3: No employee has this staff number");
  expect(engine.db.importOpeningLeaveCsv).toHaveBeenCalledWith({ text: "staff number,type,days\nS1,ke.annual,4\nS9,ke.annual,2" });
  expect(engine.toasts).toEqual(["1 balance imported"]);
});

it("shows the employee's own balance and requests, cancels one, and sends a request with the note its warning needs", async () => {
  const user = userEvent.setup();
  open("/me");
  const balances = await screen.findByRole("table", { name: "Balances" });
  within(balances).getByText("3.5 days");
  within(balances).getByText(/3.5 days expire on/);
  const mine = within(await screen.findByRole("list", { name: "Your requests" }));
  mine.getByText("Waiting");
  await user.click(mine.getByRole("button", { name: "Cancel" }));
  await user.click(within(await screen.findByRole("dialog", { name: "Cancel this leave request?" })).getByRole("button", { name: "Cancel leave" }));
  await waitFor(() => expect(engine.db.cancelMyLeave).toHaveBeenCalledWith({ id: "r4" }));

  await user.click(screen.getByRole("button", { name: "Request leave" }));
  const dialog = await screen.findByRole("dialog", { name: "Request leave" });
  expect(within(dialog).queryByRole("combobox", { name: "Employee" })).toBeNull();
  await chooseOption(user, dialog, "Leave type", "Annual leave");
  await within(dialog).findByText("Available 3.500, requesting 5.000.");
  await user.type(within(dialog).getByLabelText("Note to go ahead"), "Family wedding");
  await user.click(within(dialog).getByRole("button", { name: "Send request" }));
  await waitFor(() => expect(engine.db.requestLeave).toHaveBeenCalledWith(expect.objectContaining({ typeId: ANNUAL.id, overrideNote: "Family wedding" })));
  expect(engine.db.requestLeave!.mock.calls[0]![0]).not.toHaveProperty("employeeId");
  expect(engine.toasts).toContain("Leave request sent");
});

it.each([
  ["manager", "Your manager is asked to approve it."],
  ["hr", "HR is asked to approve it."],
  ["approvers", "It is sent for approval."],
  [null, "It needs no approval: it is approved as it is sent."],
] as const)("tells the employee who is asked when the engine routes their request to %s", async (decidedBy, words) => {
  engine.db.previewMyLeave = vi.fn(async () => ({ ...WARNED, decidedBy }));
  const user = userEvent.setup();
  open("/me");
  await user.click(await screen.findByRole("button", { name: "Request leave" }));
  const dialog = await screen.findByRole("dialog", { name: "Request leave" });
  const hint = () => dialog.querySelector("[data-slot=leave-hint]")?.textContent;
  expect(hint()).toBe("It is sent for approval.");
  await chooseOption(user, dialog, "Leave type", "Annual leave");
  await waitFor(() => expect(hint()).toBe(words));
});
